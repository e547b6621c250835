#include "dvdsubclip.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "support/testsupport.h"

namespace dvdsubclip {
namespace {

constexpr AVRational kMilliseconds{1, 1000};
constexpr int kPacketBytes = 64 * 1024;
// Palette index 1 of the bitmap: opaque white; index 0 is never used.
constexpr uint32_t kPalette[] = {0x00000000u, 0xffffffffu};
constexpr uint8_t kWhiteIndex = 1;

int64_t milliseconds(double seconds)
{
    return int64_t(seconds * 1000.0 + 0.5);
}

// Subtitle-only Matroska file of the boxes; errors come back as text.
QString writeSubtitles(const QByteArray& path, const std::vector<Box>& boxes)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    if (!codec)
        return "no DVD subtitle encoder";
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = kWidth;
    encoder->height = kHeight;
    encoder->time_base = kMilliseconds;
    AVFormatContext* output = nullptr;
    QString error;
    if (avcodec_open2(encoder, codec, nullptr) < 0)
        error = "cannot open the encoder";
    else if (avformat_alloc_output_context2(&output, nullptr, "matroska", path.constData()) < 0)
        error = "cannot make the container";
    if (error.isEmpty()) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_from_context(stream->codecpar, encoder);
        stream->time_base = kMilliseconds;
        if (avio_open(&output->pb, path.constData(), AVIO_FLAG_WRITE) < 0 ||
            avformat_write_header(output, nullptr) < 0)
            error = "cannot start the file";
        std::vector<uint8_t> buffer(kPacketBytes);
        for (const Box& box : boxes) {
            if (!error.isEmpty())
                break;
            std::vector<uint8_t> indices(size_t(box.w) * box.h, kWhiteIndex);
            AVSubtitleRect rect{};
            rect.x = box.x;
            rect.y = box.y;
            rect.w = box.w;
            rect.h = box.h;
            rect.nb_colors = 2;
            rect.type = SUBTITLE_BITMAP;
            rect.data[0] = indices.data();
            rect.linesize[0] = box.w;
            rect.data[1] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(kPalette));
            AVSubtitleRect* rects[] = {&rect};
            AVSubtitle subtitle{};
            subtitle.end_display_time = uint32_t(milliseconds(box.end - box.start));
            subtitle.num_rects = 1;
            subtitle.rects = rects;
            subtitle.pts = milliseconds(box.start) * (AV_TIME_BASE / 1000);
            const int size =
                avcodec_encode_subtitle(encoder, buffer.data(), int(buffer.size()), &subtitle);
            AVPacket* packet = av_packet_alloc();
            if (size <= 0 || av_new_packet(packet, size) < 0) {
                error = "cannot encode a subtitle";
            } else {
                std::copy_n(buffer.data(), size, packet->data);
                packet->pts = packet->dts =
                    av_rescale_q(milliseconds(box.start), kMilliseconds, stream->time_base);
                packet->duration = av_rescale_q(milliseconds(box.end - box.start), kMilliseconds,
                                                stream->time_base);
                if (av_interleaved_write_frame(output, packet) < 0)
                    error = "cannot write a subtitle";
            }
            av_packet_free(&packet);
        }
        if (error.isEmpty() && av_write_trailer(output) < 0)
            error = "cannot finish the file";
        avio_closep(&output->pb);
    }
    avformat_free_context(output);
    avcodec_free_context(&encoder);
    return error;
}

}  // namespace

bool make(const QString& path, const std::vector<Box>& boxes, QString* error)
{
    const QString subtitles = path + ".subs.mkv";
    *error = writeSubtitles(QFile::encodeName(subtitles), boxes);
    if (!error->isEmpty())
        return false;
    const QString size = QString("%1x%2").arg(kWidth).arg(kHeight);
    const QString length = QString::number(kSeconds);
    const QStringList args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", "color=c=gray:size=" + size + ":rate=25:duration=" + length,
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length,
        "-i", subtitles,
        "-map", "0:v", "-map", "1:a", "-map", "2:s",
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        "-c:a", "pcm_s16le", "-c:s", "copy", path,
    };
    QString output;
    if (testsupport::runCommand("ffmpeg", args, &output) != 0 || QFileInfo(path).size() <= 0) {
        *error = "ffmpeg: " + output;
        return false;
    }
    QFile::remove(subtitles);
    return true;
}

}  // namespace dvdsubclip
