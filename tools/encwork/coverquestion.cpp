#include "coverquestion.h"

#include "containerlook.h"
#include "jobplan.h"
#include "libav.h"
#include "probetext.h"

#include <algorithm>
#include <cstdlib>

namespace encwork {

namespace {

// Whether a file's only picture is a cover, from its header: its length then.
double libavCoverLength(const Libav& av, const std::string& path)
{
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return -1.0;
    bool cover = false, picture = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        picture = picture || (video && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC));
        cover = cover || video;
    }
    double seconds = -1.0;
    if (cover && !picture) {
        // Some formats tell their length only once packets are read (an MP3 without a header
        // frame).
        if (context->duration == AV_NOPTS_VALUE)
            av.findStreamInfo(context, nullptr);
        seconds = context->duration == AV_NOPTS_VALUE ? 0.0 : std::max(0.0, context->duration / double(AV_TIME_BASE));
    }
    av.closeInput(&context);
    return seconds;
}

}  // namespace

double coverLength(const std::string& media, const Lister& lister)
{
    if (!isRegularFile(media) || showsPictureOfItsOwn(media))
        return -1.0;
    if (const Libav* av = libav())
        return libavCoverLength(*av, media);
    return lister ? coverLengthOf(lister(coverFactsArgs(media))) : -1.0;
}

Args coverFactsArgs(const std::string& media)
{
    return {"ffprobe", "-v", "error", "-show_entries",
            "format=duration:stream=codec_type:stream_disposition=attached_pic", "-of", "default",
            fileArg(media)};
}

double coverLengthOf(const std::string& listing)
{
    const ProbeText text = readProbeText(listing);
    bool cover = false;
    for (const ProbeSection& stream : text.streams) {
        if (isPictureStream(stream))
            return -1.0;
        cover = cover || probeValue(stream, "codec_type") == "video";
    }
    if (!cover)
        return -1.0;
    const std::string duration = probeValue(text.format, "duration");
    return duration.empty() ? 0.0 : std::max(0.0, std::atof(duration.c_str()));
}

}  // namespace encwork
