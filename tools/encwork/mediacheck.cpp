#include "mediacheck.h"

#include "jobplan.h"
#include "probetext.h"
#include "sourcereading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <cstdlib>

namespace encwork {

namespace {

// In an MPEG stream without an index the seek lands a little before the key frame: such a
// stream is searched by time stamps, and a key frame's packet shares its time with its
// neighbours' data. A container with an index is sought to the key frame itself: any lead
// would land on the key frame before, and decoding that starts in damage there may never
// give a picture.
constexpr double kSeekLead = 1.0;
const char* const kSearchedByTimeStamps[] = {"mpegts", "mpeg"};
// Time stamps are printed to the microsecond.
constexpr double kStampSlack = 0.001;
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
// How far past a late picture's start the streams are looked for: as far as ffmpeg looks from
// an input's start by default.
constexpr double kLookPastPicture = 5.0;
// The most read while looking that far: the sound before a picture that starts minutes late,
// with room to spare. The time is what ends the look.
constexpr long long kLookBytes = 1LL << 30;

double number(const ProbeSection& section, const std::string& key, double fallback)
{
    const std::string text = probeValue(section, key);
    return text.empty() ? fallback : std::atof(text.c_str());
}

double seekLead(const ProbeSection& format)
{
    return namesOneOf(probeValue(format, "format_name"), kSearchedByTimeStamps) ? kSeekLead : 0.0;
}

}  // namespace

const std::vector<double>& keyFrameLookBacks()
{
    static const std::vector<double> steps = {10.0, 60.0, 600.0, -1.0};
    return steps;
}

Args keyFramePacketsArgs(const Source& media, double at, double back)
{
    // "+A%+B" counts A from the file's start and reads B seconds from there.
    const std::string interval = back < 0.0 || back >= at || !listingSeeks(media)
        ? "%+" + fixed(at + kStampSlack)
        : "+" + fixed(at - back) + "%+" + fixed(back + kStampSlack);
    Args args = {"ffprobe", "-v", "error", "-select_streams", "V:0", "-read_intervals", interval,
                 "-show_entries", "stream=index:packet=pts_time,dts_time,flags:format=start_time,format_name",
                 "-of", "default"};
    const Args input = inputArgs(media);
    args.insert(args.end(), input.begin(), input.end());
    return args;
}

double seekBeforeKeyFrame(const std::string& listing, double at)
{
    const ProbeText text = readProbeText(listing);
    const double start = number(text.format, "start_time", 0.0);
    const double lead = seekLead(text.format);
    double found = -1.0;
    bool anyBefore = false;
    bool anyTimed = false;
    for (const ProbeSection& packet : text.packets) {
        // A stream that starts just before the time stamps wrap has its first stamps, and its
        // start, below zero: they count like any other.
        const double pts = number(packet, "pts_time", number(packet, "dts_time", kMissing));
        const double dts = number(packet, "dts_time", pts);
        if (!std::isnan(pts) && pts - start > at + kStampSlack)
            continue;
        anyBefore = true;
        anyTimed = anyTimed || !std::isnan(pts);
        if (std::isnan(pts) || probeValue(packet, "flags").find('K') == std::string::npos)
            continue;
        // Packets come in file order; the last key frame before the time wins.
        found = std::max(0.0, dts - start - lead);
    }
    // Media without a picture is sought straight to the time: nothing to look for further back.
    if (text.hasFormat && text.streams.empty())
        return at;
    if (found < 0.0 && !anyBefore)
        return kPictureStartsLater;
    // A raw stream carries no times to seek by: ffmpeg's seek fails and it keeps nothing, so
    // it is read from its start and the span cut from the decoded pictures.
    if (found < 0.0 && !anyTimed)
        return 0.0;
    return found;
}

Args firstPictureArgs(const std::string& media, double seconds)
{
    return {"ffprobe", "-v", "error", "-select_streams", "V:0", "-read_intervals", "+" + fixed(seconds) + "%+#1",
            "-show_entries", "packet=pts_time,dts_time:format=start_time", "-of", "default", fileArg(media)};
}

double pictureStartIn(const std::string& listing)
{
    const ProbeText text = readProbeText(listing);
    const double start = number(text.format, "start_time", 0.0);
    for (const ProbeSection& packet : text.packets) {
        const double dts = number(packet, "dts_time", number(packet, "pts_time", kMissing));
        if (!std::isnan(dts))
            return std::max(0.0, dts - start);
    }
    return -1.0;
}

Args lookPastPictureArgs(double pictureStart)
{
    const auto micros = static_cast<long long>(std::ceil((std::max(0.0, pictureStart) + kLookPastPicture) * 1e6));
    return {"-analyzeduration", std::to_string(micros), "-probesize", std::to_string(kLookBytes)};
}

bool pictureSizeUnknown(const std::string& listing)
{
    for (const ProbeSection& stream : readProbeText(listing).streams) {
        if (isPictureStream(stream)
            && (number(stream, "width", 0.0) <= 0.0 || number(stream, "height", 0.0) <= 0.0))
            return true;
    }
    return false;
}

std::string listingPastLatePicture(const std::string& media, const Args& probeArgs, const std::string& first,
                                   const Lister& lister)
{
    if (probeArgs.empty() || !pictureSizeUnknown(first) || !isRegularFile(media))
        return first;
    const double start = pictureStartIn(lister(firstPictureArgs(media, 0.0)));
    if (start < 0.0)
        return first;
    Args again = probeArgs;
    const Args look = lookPastPictureArgs(start);
    // The look's options go before the input, whether it is named with "-i" or alone.
    auto input = again.end() - 1;
    if (input != again.begin() && *(input - 1) == "-i")
        --input;
    again.insert(input, look.begin(), look.end());
    const std::string further = lister(again);
    return further.empty() ? first : further;
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace encwork
