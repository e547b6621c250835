#include "coverquestion.h"

#include "containerlook.h"
#include "jobplan.h"
#include "libav.h"
#include "probetext.h"

#include <algorithm>
#include <cstdlib>

namespace encwork {

namespace {

LibavPictures picturesIn(const AVFormatContext* context)
{
    LibavPictures pictures;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            pictures.cover = true;
        else
            pictures.own = true;
    }
    return pictures;
}

// Whether a file's only picture is a cover, from its header: its length then.
double libavCoverLength(const Libav& av, const std::string& path)
{
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return -1.0;
    const LibavPictures pictures = picturesIn(context);
    double seconds = -1.0;
    if (pictures.cover && !pictures.own) {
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

LibavPictures libavPictures(const std::string& path)
{
    const Libav* av = libav();
    AVFormatContext* context = av ? openMedia(*av, path) : nullptr;
    if (!context)
        return {};
    const LibavPictures pictures = picturesIn(context);
    av->closeInput(&context);
    return pictures;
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
