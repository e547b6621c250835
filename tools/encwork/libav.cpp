#include "libav.h"

#include "sourcereading.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

#include <cstdlib>
#include <dlfcn.h>

namespace encwork {

namespace {

// Names the library to load; a name that does not load turns the checks to ffprobe.
constexpr char kLibraryVariable[] = "ENCWORK_LIBAVFORMAT";
constexpr char kLibraryName[] = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const Libav* loadLibav()
{
    // dlsym on this handle also searches libavcodec and libavutil, which it depends on.
    void* library = dlopen(libavLibraryName().c_str(), RTLD_LAZY | RTLD_LOCAL);
    static Libav calls;
    if (!library || !find(library, "avformat_open_input", calls.openInput)
        || !find(library, "avformat_find_stream_info", calls.findStreamInfo)
        || !find(library, "avformat_close_input", calls.closeInput)
        || !find(library, "av_read_frame", calls.readFrame)
        || !find(library, "av_seek_frame", calls.seekFrame)
        || !find(library, "av_packet_alloc", calls.packetAlloc)
        || !find(library, "av_packet_unref", calls.packetUnref)
        || !find(library, "av_packet_free", calls.packetFree)
        || !find(library, "av_log_set_level", calls.logSetLevel)
        || !find(library, "avcodec_find_decoder", calls.findDecoder)
        || !find(library, "avcodec_alloc_context3", calls.allocDecoder)
        || !find(library, "avcodec_parameters_to_context", calls.takeParameters)
        || !find(library, "avcodec_open2", calls.openDecoder)
        || !find(library, "avcodec_send_packet", calls.sendPacket)
        || !find(library, "avcodec_receive_frame", calls.receiveFrame)
        || !find(library, "avcodec_free_context", calls.freeDecoder)
        || !find(library, "av_frame_alloc", calls.frameAlloc)
        || !find(library, "av_frame_free", calls.frameFree)
        || !find(library, "av_find_input_format", calls.findInputFormat)
        || !find(library, "av_dict_set", calls.dictSet)
        || !find(library, "av_dict_free", calls.dictFree))
        return nullptr;
    // Whatever libav says would land among ffmpeg's messages the converter reads.
    calls.logSetLevel(AV_LOG_QUIET);
    return &calls;
}

}  // namespace

std::string libavLibraryName()
{
    const char* named = std::getenv(kLibraryVariable);
    return named && *named ? named : kLibraryName;
}

const Libav* libav()
{
    static const Libav* const calls = loadLibav();
    return calls;
}

AVFormatContext* openMedia(const Libav& av, const std::string& path)
{
    return openMedia(av, Source{path});
}

AVFormatContext* openMedia(const Libav& av, const Source& source)
{
    // The options come in pairs: "-name", value.
    const Args options = openArgs(source);
    const AVInputFormat* format = nullptr;
    AVDictionary* dictionary = nullptr;
    for (size_t i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == "-f")
            format = av.findInputFormat(options[i + 1].c_str());
        else
            av.dictSet(&dictionary, options[i].c_str() + 1, options[i + 1].c_str(), 0);
    }
    AVFormatContext* context = nullptr;
    const int opened = av.openInput(&context, inputName(source).c_str(), format, &dictionary);
    av.dictFree(&dictionary);
    if (opened < 0)
        return nullptr;
    if (context->nb_streams == 0 || (context->ctx_flags & AVFMTCTX_NOHEADER))
        av.findStreamInfo(context, nullptr);
    return context;
}

}  // namespace encwork
