#include "mediacheck.h"

#include "jobplan.h"
#include "probetext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace encwork {

namespace {

// The seek lands a little before the key frame: a transport stream is searched by time
// stamps, and a key frame's packet shares its time with its neighbours' data.
constexpr double kSeekLead = 1.0;
// Time stamps are printed to the microsecond.
constexpr double kStampSlack = 0.001;

double number(const ProbeSection& section, const std::string& key, double fallback)
{
    const std::string text = probeValue(section, key);
    return text.empty() ? fallback : std::atof(text.c_str());
}

bool holds(const ProbeText& listing, bool (*kind)(const ProbeSection&), bool counted)
{
    for (const ProbeSection& stream : listing.streams) {
        if (kind(stream) && (!counted || std::atoll(probeValue(stream, "nb_read_packets").c_str()) > 0))
            return true;
    }
    return false;
}

}  // namespace

const std::vector<double>& keyFrameLookBacks()
{
    static const std::vector<double> steps = {10.0, 60.0, 600.0, -1.0};
    return steps;
}

Args keyFramePacketsArgs(const std::string& media, double at, double back)
{
    // "+A%+B" counts A from the file's start and reads B seconds from there.
    const std::string interval = back < 0.0 || back >= at
        ? "%+" + fixed(at + kStampSlack)
        : "+" + fixed(at - back) + "%+" + fixed(back + kStampSlack);
    return {"ffprobe", "-v", "error", "-select_streams", "V:0", "-read_intervals", interval,
            "-show_entries", "packet=pts_time,dts_time,flags:format=start_time", "-of", "default",
            fileArg(media)};
}

double seekBeforeKeyFrame(const std::string& listing, double at)
{
    const ProbeText text = readProbeText(listing);
    const double start = number(text.format, "start_time", 0.0);
    double found = -1.0;
    for (const ProbeSection& packet : text.packets) {
        if (probeValue(packet, "flags").find('K') == std::string::npos)
            continue;
        const double pts = number(packet, "pts_time", number(packet, "dts_time", -1.0));
        const double dts = number(packet, "dts_time", pts);
        if (pts < 0.0 || pts - start > at + kStampSlack)
            continue;
        // Packets come in file order; the last key frame before the time wins.
        found = std::max(0.0, dts - start - kSeekLead);
    }
    return found;
}

Args streamListArgs(const std::string& media)
{
    return {"ffprobe", "-v", "error", "-show_entries",
            "stream=codec_type:stream_disposition=attached_pic", "-of", "default", fileArg(media)};
}

Args packetCountArgs(const std::string& media)
{
    return {"ffprobe", "-v", "error", "-count_packets", "-show_entries",
            "stream=codec_type,nb_read_packets:stream_disposition=attached_pic", "-of", "default",
            fileArg(media)};
}

std::string missingStreams(const std::string& pictureSource, const std::string& soundSource,
                           const std::string& outputCounts)
{
    const ProbeText output = readProbeText(outputCounts);
    const bool wantsPicture = holds(readProbeText(pictureSource), isPictureStream, false);
    const bool wantsSound = holds(readProbeText(soundSource), isSoundStream, false);
    const bool lacksPicture = wantsPicture && !holds(output, isPictureStream, true);
    const bool lacksSound = wantsSound && !holds(output, isSoundStream, true);
    if (lacksPicture && lacksSound)
        return "the converted file holds neither picture nor sound, though the input has both";
    if (lacksPicture)
        return "the converted file holds no picture, though the input has one";
    if (lacksSound)
        return "the converted file holds no sound, though the input has some";
    return {};
}

}  // namespace encwork
