#include "framereader.h"

#include "platform/displayrotation.h"
#include "platform/movieinput.h"
#include "player/streamrotation.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace relayargs {

namespace {

// The first step back when a seek misses the key frame; each further step doubles it.
constexpr double kFirstStepBack = 1.0;
// The first picture after a seek may stand this far past the time and still be its picture.
constexpr double kSamePicture = 0.02;
// A picture is decoded less than this before its own time, however far pictures are
// reordered: pictures further back are only decoded when later ones refer to them.
constexpr double kReorderSpan = 1.0;
// How long one picture may take; a file with far-apart key frames then shows the latest
// picture reached before the time.
constexpr int kReadingBudgetMs = 8000;

// The planes turned clockwise by quarter turns.
PreviewFrame turned(const PreviewFrame& stored, int clockwise)
{
    if (clockwise == 0 || stored.isNull())
        return stored;
    const int w = stored.width, h = stored.height;
    PreviewFrame out;
    const bool swaps = displayrotation::swapsSides(clockwise);
    out.width = swaps ? h : w;
    out.height = swaps ? w : h;
    QByteArray PreviewFrame::*const planes[] = {&PreviewFrame::y, &PreviewFrame::u, &PreviewFrame::v};
    for (const auto plane : planes) {
        const QByteArray& from = stored.*plane;
        QByteArray& to = out.*plane;
        to.resize(from.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Where the stored pixel (x, y) lands in the turned picture.
                const int tx = clockwise == 90 ? h - 1 - y : clockwise == 180 ? w - 1 - x : y;
                const int ty = clockwise == 90 ? x : clockwise == 180 ? h - 1 - y : w - 1 - x;
                to[ty * out.width + tx] = from[y * w + x];
            }
        }
    }
    return out;
}

}  // namespace

FrameReader::FrameReader(const QString& path)
{
    const QByteArray file = path.toLocal8Bit();
    // Camera clips joined end to end are one movie, as the preview and the job read them.
    if (movieinput::open(&m_format, file.toStdString()) < 0) {
        m_format = nullptr;
        return;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return;
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return;
    const AVStream* stream = m_format->streams[m_stream];
    AVCodecContext* video = avcodec_alloc_context3(codec);
    if (!video || avcodec_parameters_to_context(video, stream->codecpar) < 0) {
        avcodec_free_context(&video);
        return;
    }
    // One picture is wanted at a time: slice threads only, so that no extra frames
    // are held back and allocated per thread.
    video->thread_count = 0;
    video->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(video, codec, nullptr) < 0) {
        avcodec_free_context(&video);
        return;
    }
    m_video = video;
    m_frame = av_frame_alloc();
    m_received = av_frame_alloc();
    m_packet = av_packet_alloc();
    // Sizes and pictures are the picture as shown: a phone's portrait clip is stored on its side.
    m_turn = streamRotation(stream);
    // Times count from the file's start, as ffmpeg's -ss does: the sound may begin first.
    if (m_format->start_time != AV_NOPTS_VALUE)
        m_startTs = av_rescale_q(m_format->start_time, AV_TIME_BASE_Q, stream->time_base);
    else if (stream->start_time != AV_NOPTS_VALUE)
        m_startTs = stream->start_time;
    m_sourceSize = QSize(stream->codecpar->width, stream->codecpar->height);
    if (displayrotation::swapsSides(m_turn))
        m_sourceSize.transpose();
    if (m_format->duration > 0)
        m_length = double(m_format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        m_length = stream->duration * av_q2d(stream->time_base);
}

FrameReader::~FrameReader()
{
    sws_freeContext(m_scaler);
    av_packet_free(&m_packet);
    av_frame_free(&m_received);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_video);
    avformat_close_input(&m_format);
}

PreviewFrame FrameReader::frameAt(double seconds, const QSize& bounds)
{
    if (!isOpen())
        return {};
    // A seek may land behind the key frame that the picture needs: files without an index
    // are searched by time stamps, and a camera may write a key frame only now and then.
    // The reader steps back further each time, down to the file's start.
    const QDeadlineTimer deadline(kReadingBudgetMs);
    for (double back = 0;; back = back > 0 ? back * 2 : kFirstStepBack) {
        const bool fromFileStart = back >= seconds || !seekTo(seconds - back);
        if (fromFileStart)
            seekToFileStart();
        const Reached reached = decodeUntil(seconds, fromFileStart, deadline);
        if (reached == Reached::Time || (fromFileStart && reached == Reached::Later))
            return scaled(bounds);
        if (fromFileStart || reached == Reached::OutOfTime)
            return {};
    }
}

bool FrameReader::seekTo(double seconds)
{
    const double base = av_q2d(m_format->streams[m_stream]->time_base);
    const int64_t target = m_startTs + int64_t(seconds / base);
    if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_video);
    return true;
}

void FrameReader::seekToFileStart()
{
    // A search by decoding times, which come before the pictures' own when pictures are
    // reordered, lands past the first key frame when it is asked for the first picture's time.
    const double base = av_q2d(m_format->streams[m_stream]->time_base);
    const int64_t before = m_startTs - int64_t(kReorderSpan / base);
    if (av_seek_frame(m_format, m_stream, before, AVSEEK_FLAG_BACKWARD) < 0
        && av_seek_frame(m_format, m_stream, m_startTs, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BYTE);
    avcodec_flush_buffers(m_video);
}

FrameReader::Reached FrameReader::decodeUntil(double seconds, bool fromFileStart,
                                              const QDeadlineTimer& deadline)
{
    const double base = av_q2d(m_format->streams[m_stream]->time_base);
    const auto timeOf = [&](int64_t ts) { return (ts - m_startTs) * base; };
    // After a seek the decoder starts at a key frame: what comes before it cannot be decoded
    // right. At the file's start it takes everything, as a player does.
    bool keyed = fromFileStart;
    bool haveFrame = false;  // a picture before the time, kept when the file ends first
    for (;;) {
        if (deadline.hasExpired())
            return haveFrame ? Reached::Time : Reached::OutOfTime;
        const int read = av_read_frame(m_format, m_packet);
        if (read < 0)
            return keyed ? drain(seconds, haveFrame, deadline) : Reached::Missed;
        if (m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            continue;
        }
        const int64_t pts = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        const int64_t dts = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
        if (!keyed) {
            if (!(m_packet->flags & AV_PKT_FLAG_KEY)) {
                // Packets come in decoding order: a key frame after one past the time is later too.
                const bool past = dts != AV_NOPTS_VALUE && timeOf(dts) > seconds;
                av_packet_unref(m_packet);
                if (past)
                    return Reached::Missed;
                continue;
            }
            keyed = true;
            if (pts != AV_NOPTS_VALUE && timeOf(pts) > seconds + kSamePicture) {
                av_packet_unref(m_packet);
                return Reached::Missed;
            }
        }
        m_video->skip_frame = dts != AV_NOPTS_VALUE && timeOf(dts) < seconds - kReorderSpan
                                  ? AVDISCARD_NONREF
                                  : AVDISCARD_DEFAULT;
        const Reached reached = sendPacket(seconds, haveFrame);
        av_packet_unref(m_packet);
        if (reached != Reached::More)
            return reached;
    }
}

FrameReader::Reached FrameReader::sendPacket(double seconds, bool& haveFrame)
{
    // A decoder that holds pictures back takes the packet once they are received.
    if (avcodec_send_packet(m_video, m_packet) != AVERROR(EAGAIN))
        return receiveFrames(seconds, haveFrame);
    const Reached reached = receiveFrames(seconds, haveFrame);
    if (reached != Reached::More)
        return reached;
    avcodec_send_packet(m_video, m_packet);
    return receiveFrames(seconds, haveFrame);
}

FrameReader::Reached FrameReader::drain(double seconds, bool& haveFrame,
                                        const QDeadlineTimer& deadline)
{
    avcodec_send_packet(m_video, nullptr);
    for (;;) {
        const Reached reached = receiveFrames(seconds, haveFrame);
        if (reached != Reached::More)
            return reached;
        if (deadline.hasExpired())
            return haveFrame ? Reached::Time : Reached::OutOfTime;
    }
}

FrameReader::Reached FrameReader::receiveFrames(double seconds, bool& haveFrame)
{
    const double base = av_q2d(m_format->streams[m_stream]->time_base);
    for (;;) {
        // Received aside: a call that gets nothing clears the frame it is given.
        const int got = avcodec_receive_frame(m_video, m_received);
        if (got == AVERROR_EOF)
            return haveFrame ? Reached::Time : Reached::Missed;
        if (got < 0)
            return Reached::More;  // wants packets, or could not decode one: the next may
        av_frame_unref(m_frame);
        av_frame_move_ref(m_frame, m_received);
        const int64_t pts = m_frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return Reached::Time;
        // A tenth of a frame of slack: rounded time bases land just below the mark.
        const double at = (pts - m_startTs) * base;
        if (at >= seconds - 0.001)
            return haveFrame || at < seconds + kSamePicture ? Reached::Time : Reached::Later;
        haveFrame = true;
    }
}

PreviewFrame FrameReader::scaled(const QSize& bounds)
{
    // Scaled to fit as shown, converted as stored, then turned.
    const bool swaps = displayrotation::swapsSides(m_turn);
    QSize shown(m_frame->width, m_frame->height);
    if (swaps)
        shown.transpose();
    QSize size = shown.scaled(bounds, Qt::KeepAspectRatio);
    if (swaps)
        size.transpose();
    PreviewFrame out;
    out.width = std::max(2, size.width());
    out.height = std::max(2, size.height());
    m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height,
                                    AVPixelFormat(m_frame->format), out.width, out.height,
                                    AV_PIX_FMT_YUV444P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler || !m_scaled.fitPicture(AV_PIX_FMT_YUV444P, out.width, out.height))
        return {};
    sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, m_scaled.planes(),
              m_scaled.lineSizes());
    QByteArray* planes[3] = {&out.y, &out.u, &out.v};
    for (int p = 0; p < 3; ++p) {
        planes[p]->resize(out.width * out.height);
        av_image_copy_plane(reinterpret_cast<uint8_t*>(planes[p]->data()), out.width,
                            m_scaled.planes()[p], m_scaled.lineSizes()[p], out.width, out.height);
    }
    return turned(out, m_turn);
}

QImage renderFrame(const PreviewFrame& frame, double saturation, double brightness,
                   double contrast)
{
    if (frame.isNull())
        return {};
    // The converter's limits on the eq filter's options.
    saturation = std::clamp(saturation, 0.0, 3.0);
    const double offset = std::clamp(brightness / 255.0, -1.0, 1.0);
    contrast = std::clamp(contrast, -1000.0, 1000.0);
    uint8_t luma[256];
    for (int i = 0; i < 256; ++i) {
        const double v = contrast * (i / 255.0 - 0.5) + 0.5 + offset;
        luma[i] = uint8_t(std::clamp(std::lround(v * 256.0), 0L, 255L));
    }
    uint8_t chroma[256];
    for (int i = 0; i < 256; ++i)
        chroma[i] = uint8_t(std::clamp(std::lround((i - 128) * saturation + 128), 0L, 255L));

    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    const auto* y = reinterpret_cast<const uint8_t*>(frame.y.constData());
    const auto* u = reinterpret_cast<const uint8_t*>(frame.u.constData());
    const auto* v = reinterpret_cast<const uint8_t*>(frame.v.constData());
    for (int row = 0; row < frame.height; ++row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < frame.width; ++x) {
            const int i = row * frame.width + x;
            // BT.601, video range.
            const double c = 1.164 * (luma[y[i]] - 16);
            const double d = chroma[u[i]] - 128;
            const double e = chroma[v[i]] - 128;
            const auto clip = [](double value) { return int(std::clamp(value, 0.0, 255.0)); };
            out[x] = qRgb(clip(c + 1.596 * e), clip(c - 0.392 * d - 0.813 * e), clip(c + 2.017 * d));
        }
    }
    return image;
}

}  // namespace relayargs
