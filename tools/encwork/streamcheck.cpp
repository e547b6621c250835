#include "streamcheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

#include "jobplan.h"
#include "mediacheck.h"
#include "probetext.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace encwork {

namespace {

// Names the library the check loads; a name that does not load turns the check to ffprobe.
constexpr char kLibraryVariable[] = "ENCWORK_LIBAVFORMAT";
constexpr char kLibraryName[] = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
// Packets of interleaved streams stand this far apart in a file at most, so reading stops
// this long after the span's end.
constexpr double kInterleaveSeconds = 10.0;
// Where a packet has no decoding time, its showing time may run this far ahead of packets
// that follow it, so reading a stream for a span goes on this long past the span's end.
constexpr double kReorderSeconds = 1.0;

// The libav calls the check makes, looked up in the library the headers belong to.
struct Libav
{
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_seek_frame) seekFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocDecoder = nullptr;
    decltype(&avcodec_parameters_to_context) takeParameters = nullptr;
    decltype(&avcodec_open2) openDecoder = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_free_context) freeDecoder = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::string libraryName()
{
    const char* named = std::getenv(kLibraryVariable);
    return named && *named ? named : kLibraryName;
}

// Null when the library cannot be loaded.
const Libav* loadLibav()
{
    // dlsym on this handle also searches libavcodec and libavutil, which it depends on.
    void* library = dlopen(libraryName().c_str(), RTLD_LAZY | RTLD_LOCAL);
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
        || !find(library, "av_frame_free", calls.frameFree))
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

StreamKinds kindOf(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    StreamKinds kind;
    kind.picture = type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
    kind.sound = type == AVMEDIA_TYPE_AUDIO;
    return kind;
}

void add(StreamKinds kind, StreamKinds& kinds)
{
    kinds.picture = kinds.picture || kind.picture;
    kinds.sound = kinds.sound || kind.sound;
}

bool covers(StreamKinds kinds, StreamKinds wanted)
{
    return (kinds.picture || !wanted.picture) && (kinds.sound || !wanted.sound);
}

AVFormatContext* openFile(const Libav& av, const std::string& path)
{
    AVFormatContext* context = nullptr;
    if (av.openInput(&context, ("file:" + path).c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // Containers without a header (transport and program streams) show their streams
    // only when read.
    if (context->nb_streams == 0 || (context->ctx_flags & AVFMTCTX_NOHEADER))
        av.findStreamInfo(context, nullptr);
    return context;
}

// Whether a file's only picture is a cover, from its header: its length then.
double libavCoverLength(const Libav& av, const std::string& path)
{
    AVFormatContext* context = openFile(av, path);
    if (!context)
        return -1.0;
    bool cover = false, picture = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        picture = picture || kindOf(stream).picture;
        cover = cover || stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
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

// The kinds of stream with a packet within the span of a source.
StreamKinds libavSourceKinds(const Libav& av, const std::string& path, Span span)
{
    StreamKinds carried, declared;
    AVFormatContext* context = openFile(av, path);
    if (!context)
        return carried;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(kindOf(context->streams[i]), declared);
    const double fileStart =
        context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
    if (span.start > 0.0) {
        const int64_t at = int64_t((fileStart + span.start) * AV_TIME_BASE);
        av.seekFrame(context, -1, at, AVSEEK_FLAG_BACKWARD);
    }
    AVPacket* packet = av.packetAlloc();
    while (packet && !covers(carried, declared) && av.readFrame(context, packet) >= 0) {
        const bool known = packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams;
        const AVStream* stream = known ? context->streams[packet->stream_index] : nullptr;
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        bool within = true, after = false;
        if (stream && stamp != AV_NOPTS_VALUE) {
            const double from = stamp * av_q2d(stream->time_base) - fileStart;
            within = inSpan(from, from + packet->duration * av_q2d(stream->time_base), span);
            after = span.length >= 0.0 && from > span.start + span.length + kInterleaveSeconds;
        }
        if (stream && within)
            add(kindOf(stream), carried);
        av.packetUnref(packet);
        if (after)
            break;
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return carried;
}

// The kinds of stream with at least one packet in a written file, read until those wanted
// are seen (a good file shows them in its first packets) or to its end.
StreamKinds libavKeptKinds(const Libav& av, const std::string& path, StreamKinds wanted)
{
    StreamKinds kept;
    AVFormatContext* context = openFile(av, path);
    if (!context)
        return kept;
    AVPacket* packet = av.packetAlloc();
    while (packet && !covers(kept, wanted) && av.readFrame(context, packet) >= 0) {
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams)
            add(kindOf(context->streams[packet->stream_index]), kept);
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return kept;
}

// The stream's packets within the span and how many of them decoded to nothing: a packet
// that fails gives no picture or sound. Packets and frames are placed by their start, so a
// frame falls on the same side of the span's edges as its packet. Decoding starts at the key
// frame before the span, as the job's did, so what the span's pictures refer to is there.
bool libavSpanDamage(const Libav& av, const std::string& path, Span span, StreamDamage& count)
{
    AVFormatContext* context = openFile(av, path);
    if (!context)
        return false;
    AVStream* stream = count.stream >= 0 && unsigned(count.stream) < context->nb_streams
        ? context->streams[count.stream]
        : nullptr;
    const AVCodec* codec = stream ? av.findDecoder(stream->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? av.allocDecoder(codec) : nullptr;
    AVPacket* packet = av.packetAlloc();
    AVFrame* frame = av.frameAlloc();
    bool ready = decoder && packet && frame && av.takeParameters(decoder, stream->codecpar) >= 0;
    if (ready) {
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 0;  // all cores: the job is done, and its span may be long
        ready = av.openDecoder(decoder, codec, nullptr) >= 0;
    }
    long long packets = 0, decoded = 0;
    if (ready) {
        for (unsigned i = 0; i < context->nb_streams; ++i)
            context->streams[i]->discard = int(i) == count.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const double fileStart =
            context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
        const double base = av_q2d(stream->time_base);
        auto within = [&](int64_t stamp) {
            const double at = stamp * base - fileStart;
            return stamp == AV_NOPTS_VALUE || inSpan(at, at, span);
        };
        auto drain = [&] {
            while (av.receiveFrame(decoder, frame) >= 0)
                decoded += within(frame->best_effort_timestamp);
        };
        if (span.start > 0.0)
            av.seekFrame(context, count.stream, int64_t((fileStart + span.start) / base), AVSEEK_FLAG_BACKWARD);
        while (av.readFrame(context, packet) >= 0) {
            if (packet->stream_index != count.stream) {
                av.packetUnref(packet);
                continue;
            }
            const int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (span.length >= 0.0 && order != AV_NOPTS_VALUE
                && order * base - fileStart > span.start + span.length + kReorderSeconds) {
                av.packetUnref(packet);
                break;
            }
            packets += within(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
            if (av.sendPacket(decoder, packet) == AVERROR(EAGAIN)) {
                drain();
                av.sendPacket(decoder, packet);
            }
            drain();
            av.packetUnref(packet);
        }
        av.sendPacket(decoder, nullptr);
        drain();
        count.packets = packets;
        count.lost = std::max(0LL, packets - decoded);
    }
    av.frameFree(&frame);
    av.packetFree(&packet);
    av.freeDecoder(&decoder);
    av.closeInput(&context);
    return ready;
}

// ffprobe reads the span from the key frame before it; "+A%+B" counts A from the file's
// start and reads B seconds from where it starts reading.
std::vector<std::string> spanIntervalArgs(Span span)
{
    if (span.start <= 0.0 && span.length < 0.0)
        return {};
    const std::string length = span.length >= 0.0 ? "+" + fixed(span.length + kInterleaveSeconds) : "";
    return {"-read_intervals", "+" + fixed(span.start) + "%" + length};
}

// The same from ffprobe's packet listing.
std::vector<std::string> packetListArgs(const std::string& path, Span span)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    const std::vector<std::string> interval = spanIntervalArgs(span);
    args.insert(args.end(), interval.begin(), interval.end());
    args.insert(args.end(), {"-show_entries",
                             "format=start_time:stream=index,codec_type:stream_disposition=attached_pic"
                             ":packet=stream_index,pts_time,dts_time,duration_time",
                             "-of", "default", fileArg(path)});
    return args;
}

StreamKinds probeKinds(const std::string& listing, Span span, bool whole)
{
    const ProbeText text = readProbeText(listing);
    std::vector<StreamKinds> streams;
    for (const ProbeSection& stream : text.streams) {
        const int index = std::atoi(probeValue(stream, "index").c_str());
        if (index < 0 || index > 4096)
            continue;
        if (streams.size() <= size_t(index))
            streams.resize(size_t(index) + 1);
        streams[size_t(index)] = {isPictureStream(stream), isSoundStream(stream)};
    }
    const std::string startText = probeValue(text.format, "start_time");
    const double fileStart = startText.empty() ? 0.0 : std::atof(startText.c_str());
    StreamKinds kinds;
    for (const ProbeSection& packet : text.packets) {
        const int index = std::atoi(probeValue(packet, "stream_index").c_str());
        if (index < 0 || size_t(index) >= streams.size())
            continue;
        std::string stamp = probeValue(packet, "pts_time");
        if (stamp.empty())
            stamp = probeValue(packet, "dts_time");
        const double from = std::atof(stamp.c_str()) - fileStart;
        const double to = from + std::atof(probeValue(packet, "duration_time").c_str());
        if (whole || stamp.empty() || inSpan(from, to, span))
            add(streams[size_t(index)], kinds);
    }
    return kinds;
}

// ffprobe's listing of one stream's packets and decoded frames over the span.
std::vector<std::string> spanDecodeArgs(const std::string& path, int stream, Span span)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", std::to_string(stream)};
    const std::vector<std::string> interval = spanIntervalArgs(span);
    args.insert(args.end(), interval.begin(), interval.end());
    args.insert(args.end(), {"-show_entries", "format=start_time:packet=pts_time,dts_time"
                             ":frame=best_effort_timestamp_time", "-of", "default", fileArg(path)});
    return args;
}

// The same count as libavSpanDamage from that listing.
bool probeSpanDamage(const std::string& listing, Span span, StreamDamage& count)
{
    const ProbeText text = readProbeText(listing);
    if (!text.hasFormat)
        return false;
    const std::string startText = probeValue(text.format, "start_time");
    const double fileStart = startText.empty() ? 0.0 : std::atof(startText.c_str());
    auto within = [&](const std::string& stamp) {
        const double at = std::atof(stamp.c_str()) - fileStart;
        return stamp.empty() || inSpan(at, at, span);
    };
    long long packets = 0, decoded = 0;
    for (const ProbeSection& packet : text.packets) {
        const std::string pts = probeValue(packet, "pts_time");
        packets += within(pts.empty() ? probeValue(packet, "dts_time") : pts);
    }
    for (const ProbeSection& frame : text.frames)
        decoded += within(probeValue(frame, "best_effort_timestamp_time"));
    count.packets = packets;
    count.lost = std::max(0LL, packets - decoded);
    return true;
}

}  // namespace

double coverLength(const std::string& media, const Lister& lister)
{
    if (!isRegularFile(media))
        return -1.0;
    if (const Libav* av = libav())
        return libavCoverLength(*av, media);
    return lister ? coverLengthOf(lister(coverFactsArgs(media))) : -1.0;
}

bool inSpan(double from, double to, Span span)
{
    const bool endsAfterStart = to > from ? to > span.start : from >= span.start;
    return endsAfterStart && (span.length < 0.0 || from < span.start + span.length);
}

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

void StreamCheck::readSources(const std::string& pictureSource, const std::string& soundSource, Span span)
{
    m_pictureSource = pictureSource;
    m_soundSource = soundSource;
    m_span = span;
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

StreamKinds StreamCheck::sourceKinds(const std::string& path)
{
    if (path.empty() || !isRegularFile(path))
        return {};
    if (const Libav* av = libav())
        return libavSourceKinds(*av, path, m_span);
    return probeKinds(m_lister(packetListArgs(path, m_span)), m_span, false);
}

StreamKinds StreamCheck::keptKinds(const std::string& path, StreamKinds wanted)
{
    if (const Libav* av = libav())
        return libavKeptKinds(*av, path, wanted);
    return probeKinds(m_lister(packetListArgs(path, {})), {}, true);
}

void StreamCheck::readSourcesNow()
{
    if (!libav()) {
        m_notice = "encwork: " + libraryName()
            + " cannot be loaded; the converted file is checked with ffprobe";
        if (!m_lister)
            return;
    }
    const StreamKinds picture = sourceKinds(m_pictureSource);
    const StreamKinds sound = m_soundSource == m_pictureSource ? picture : sourceKinds(m_soundSource);
    m_wanted = {picture.picture, sound.sound};
    m_read = true;
}

bool StreamCheck::countWithinSpan(const std::string& path, StreamDamage& count)
{
    if (!isRegularFile(path))
        return false;
    if (const Libav* av = libav())
        return libavSpanDamage(*av, path, m_span, count);
    return m_lister && probeSpanDamage(m_lister(spanDecodeArgs(path, count.stream, m_span)), m_span, count);
}

std::string StreamCheck::lacking(const std::string& written)
{
    if (m_reader.joinable())
        m_reader.join();
    else if (!m_read)
        readSourcesNow();
    if (!m_read)
        return {};
    return missingStreams(m_wanted, keptKinds(written, m_wanted));
}

}  // namespace encwork
