#include "streamcheck.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace encwork {

namespace {

// The libav calls the check makes, looked up in the library the headers belong to.
struct Libav
{
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Null when the library cannot be loaded; the check then lets every job pass, as it
// would with a source it cannot read.
const Libav* loadLibav()
{
    // dlsym on this handle also searches libavcodec and libavutil, which it depends on.
    void* library = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                           RTLD_LAZY | RTLD_LOCAL);
    static Libav calls;
    if (!library || !find(library, "avformat_open_input", calls.openInput)
        || !find(library, "avformat_find_stream_info", calls.findStreamInfo)
        || !find(library, "avformat_close_input", calls.closeInput)
        || !find(library, "av_read_frame", calls.readFrame)
        || !find(library, "av_packet_alloc", calls.packetAlloc)
        || !find(library, "av_packet_unref", calls.packetUnref)
        || !find(library, "av_packet_free", calls.packetFree)
        || !find(library, "av_log_set_level", calls.logSetLevel))
        return nullptr;
    // Whatever libav says would land among ffmpeg's messages the converter reads.
    calls.logSetLevel(AV_LOG_QUIET);
    return &calls;
}

const Libav* libav()
{
    static const Libav* const calls = loadLibav();
    return calls;
}

void add(const AVStream* stream, StreamKinds& kinds)
{
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        kinds.picture = true;
    else if (type == AVMEDIA_TYPE_AUDIO)
        kinds.sound = true;
}

bool covers(StreamKinds kinds, StreamKinds wanted)
{
    return (kinds.picture || !wanted.picture) && (kinds.sound || !wanted.sound);
}

// The kinds of stream a source holds; none when it cannot be read.
StreamKinds sourceKinds(const Libav& av, const std::string& path)
{
    StreamKinds kinds;
    AVFormatContext* context = nullptr;
    if (av.openInput(&context, ("file:" + path).c_str(), nullptr, nullptr) < 0)
        return kinds;
    // Containers without a header (transport and program streams) show their streams
    // only when read.
    if (context->nb_streams == 0 || (context->ctx_flags & AVFMTCTX_NOHEADER))
        av.findStreamInfo(context, nullptr);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(context->streams[i], kinds);
    av.closeInput(&context);
    return kinds;
}

// The kinds of stream with at least one packet in a written file, read until those wanted
// are seen (a good file shows them in its first packets) or to its end.
StreamKinds keptKinds(const Libav& av, const std::string& path, StreamKinds wanted)
{
    StreamKinds kept;
    AVFormatContext* context = nullptr;
    if (av.openInput(&context, ("file:" + path).c_str(), nullptr, nullptr) < 0)
        return kept;
    AVPacket* packet = av.packetAlloc();
    while (packet && !covers(kept, wanted) && av.readFrame(context, packet) >= 0) {
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams)
            add(context->streams[packet->stream_index], kept);
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return kept;
}

}  // namespace

std::string missingStreams(StreamKinds wanted, StreamKinds kept)
{
    const bool lacksPicture = wanted.picture && !kept.picture;
    const bool lacksSound = wanted.sound && !kept.sound;
    if (lacksPicture && lacksSound)
        return "the converted file holds neither picture nor sound, though the input has both";
    if (lacksPicture)
        return "the converted file holds no picture, though the input has one";
    if (lacksSound)
        return "the converted file holds no sound, though the input has some";
    return {};
}

StreamCheck::~StreamCheck()
{
    if (m_reader.joinable())
        m_reader.join();
}

void StreamCheck::readSources(const std::string& pictureSource, const std::string& soundSource)
{
    m_pictureSource = pictureSource;
    m_soundSource = soundSource;
    try {
        m_reader = std::thread([this] {
            // ffmpeg's own threads come first while they keep every core busy.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            readSourcesNow();
        });
    } catch (const std::system_error&) {
        // Read them when the job is done instead.
    }
}

void StreamCheck::readSourcesNow()
{
    const Libav* av = libav();
    if (!av)
        return;
    const StreamKinds picture = m_pictureSource.empty() ? StreamKinds() : sourceKinds(*av, m_pictureSource);
    const StreamKinds sound = m_soundSource.empty() ? StreamKinds()
        : m_soundSource == m_pictureSource      ? picture
                                                : sourceKinds(*av, m_soundSource);
    m_wanted = {picture.picture, sound.sound};
    m_read = true;
}

std::string StreamCheck::lacking(const std::string& written)
{
    if (m_reader.joinable())
        m_reader.join();
    else if (!m_read)
        readSourcesNow();
    // Sources are read only once libav has loaded.
    if (!m_read)
        return {};
    return missingStreams(m_wanted, keptKinds(*libav(), written, m_wanted));
}

}  // namespace encwork
