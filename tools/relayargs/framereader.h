#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "player/convertbuffer.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace relayargs {

// One decoded picture at preview size, kept as full-resolution-chroma YUV so that the
// effects can be applied to it the way the converter's filter does.
struct PreviewFrame
{
    int width = 0, height = 0;
    QByteArray y, u, v;  // width × height bytes each, video range
    bool isNull() const { return width <= 0; }
};

// Pictures of one media file through the FFmpeg libraries. Not thread-safe: each
// thread that reads pictures opens a reader of its own.
class FrameReader
{
public:
    explicit FrameReader(const QString& path);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    bool isOpen() const { return m_video != nullptr; }
    QSize sourceSize() const { return m_sourceSize; }
    double lengthSeconds() const { return m_length; }  // 0 when unknown

    // The first picture at or after seconds, scaled to fit bounds; null on failure.
    PreviewFrame frameAt(double seconds, const QSize& bounds);

private:
    bool decodeUntil(double seconds);
    PreviewFrame scaled(const QSize& bounds);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    ConvertBuffer m_scaled;  // what m_scaler writes, copied into the PreviewFrame
    int m_stream = -1;
    QSize m_sourceSize;
    double m_length = 0;
};

// The picture with the converter's eq effects (saturation and contrast as factors,
// brightness as the script's offset), as RGB.
QImage renderFrame(const PreviewFrame& frame, double saturation, double brightness,
                   double contrast);

}  // namespace relayargs
