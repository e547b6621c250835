#include "framereader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace relayargs {

FrameReader::FrameReader(const QString& path)
{
    const QByteArray file = path.toLocal8Bit();
    if (avformat_open_input(&m_format, file.constData(), nullptr, nullptr) < 0) {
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
    m_packet = av_packet_alloc();
    m_sourceSize = QSize(stream->codecpar->width, stream->codecpar->height);
    if (m_format->duration > 0)
        m_length = double(m_format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        m_length = stream->duration * av_q2d(stream->time_base);
}

FrameReader::~FrameReader()
{
    sws_freeContext(m_scaler);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_video);
    avformat_close_input(&m_format);
}

PreviewFrame FrameReader::frameAt(double seconds, const QSize& bounds)
{
    if (!isOpen())
        return {};
    const AVStream* stream = m_format->streams[m_stream];
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = start + int64_t(seconds / av_q2d(stream->time_base));
    if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_format, m_stream, start, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_video);
    if (!decodeUntil(seconds))
        return {};
    return scaled(bounds);
}

bool FrameReader::decodeUntil(double seconds)
{
    const AVStream* stream = m_format->streams[m_stream];
    const double base = av_q2d(stream->time_base);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    bool haveFrame = false;  // the latest picture, kept when the file ends before seconds
    bool draining = false;
    for (;;) {
        if (!draining) {
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                draining = true;
                avcodec_send_packet(m_video, nullptr);
            } else {
                if (m_packet->stream_index == m_stream)
                    avcodec_send_packet(m_video, m_packet);
                av_packet_unref(m_packet);
            }
        }
        for (;;) {
            const int got = avcodec_receive_frame(m_video, m_frame);
            if (got == AVERROR(EAGAIN))
                break;
            if (got == AVERROR_EOF || got < 0)
                return haveFrame;
            haveFrame = true;
            const int64_t pts = m_frame->best_effort_timestamp;
            // A tenth of a frame of slack: rounded time bases land just below the mark.
            if (pts == AV_NOPTS_VALUE || (pts - start) * base >= seconds - 0.001)
                return true;
        }
    }
}

PreviewFrame FrameReader::scaled(const QSize& bounds)
{
    const QSize size = QSize(m_frame->width, m_frame->height).scaled(bounds, Qt::KeepAspectRatio);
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
    return out;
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
