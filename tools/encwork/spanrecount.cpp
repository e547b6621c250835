#include "spanrecount.h"

#include "jobplan.h"
#include "libav.h"
#include "probetext.h"

#include <algorithm>
#include <cstdlib>

namespace encwork {

namespace {

// Where a packet has no decoding time, its showing time may run this far ahead of packets
// that follow it, so reading a stream for a span goes on this long past the span's end.
constexpr double kReorderSeconds = 1.0;

// Packet times come rounded to the microsecond (a file's start time, ffprobe's six decimals),
// so one that ends this little after a span's start ends at it.
constexpr double kStampSlack = 1e-5;

}  // namespace

bool inSpan(double from, double to, Span span)
{
    const bool endsAfterStart = to > from ? to > span.start + kStampSlack : from >= span.start;
    return endsAfterStart && (span.length < 0.0 || from < span.start + span.length);
}

// "+A%+B" counts A from the file's start and reads B seconds from where it starts reading.
std::vector<std::string> spanIntervalArgs(Span span, bool seeks)
{
    if (span.start <= 0.0 && span.length < 0.0)
        return {};
    if (!seeks) {
        if (span.length < 0.0)
            return {};
        return {"-read_intervals", "%+" + fixed(span.start + span.length + kInterleaveSeconds)};
    }
    const std::string length = span.length >= 0.0 ? "+" + fixed(span.length + kInterleaveSeconds) : "";
    // No seek for a span from the start: a seek to 0 follows the picture, which may start later.
    const std::string start = span.start > 0.0 ? "+" + fixed(span.start) : "";
    return {"-read_intervals", start + "%" + length};
}

// A packet that fails gives no picture or sound. Packets and frames are placed by their
// start, so a frame falls on the same side of the span's edges as its packet. Decoding
// starts at the key frame before the span, as the job's did, so what the span's pictures
// refer to is there.
bool libavSpanDamage(const Libav& av, const Source& source, Span span, StreamDamage& count)
{
    AVFormatContext* context = openMedia(av, source);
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
        // A seek in a movie lands inside its clip's packets, whose pieces then fail to decode
        // within the span: a movie is read from its start, as its listing is.
        if (span.start > 0.0 && listingSeeks(source))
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

std::vector<std::string> spanDecodeArgs(const Source& source, int stream, Span span)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", std::to_string(stream)};
    const std::vector<std::string> interval = spanIntervalArgs(span, listingSeeks(source));
    args.insert(args.end(), interval.begin(), interval.end());
    args.insert(args.end(), {"-show_entries", "format=start_time:packet=pts_time,dts_time"
                             ":frame=best_effort_timestamp_time", "-of", "default"});
    const Args input = inputArgs(source);
    args.insert(args.end(), input.begin(), input.end());
    return args;
}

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

}  // namespace encwork
