#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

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
    QSize sourceSize() const { return m_sourceSize; }  // as shown, upright
    double lengthSeconds() const { return m_length; }  // 0 when unknown

    // The first picture at or after seconds from the file's start, as ffmpeg's -ss picks it,
    // upright and scaled to fit bounds; null on failure. A file that would take longer than
    // the reading time gives the latest picture before it that it reached.
    PreviewFrame frameAt(double seconds, const QSize& bounds);

private:
    // What decoding after a seek reached: the time asked for (or the latest picture before
    // it, at the file's end or when time ran out), only pictures later than it, no key frame
    // at or before it, the end of the reading time without any picture, or nothing yet.
    enum class Reached { Time, Later, Missed, OutOfTime, More };
    bool seekTo(double seconds);
    void seekToFileStart();
    Reached decodeUntil(double seconds, bool fromFileStart, const QDeadlineTimer& deadline);
    Reached sendPacket(double seconds, bool& haveFrame);
    Reached drain(double seconds, bool& haveFrame, const QDeadlineTimer& deadline);
    Reached receiveFrames(double seconds, bool& haveFrame);
    PreviewFrame scaled(const QSize& bounds);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVFrame* m_frame = nullptr;     // the latest picture
    AVFrame* m_received = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    ConvertBuffer m_scaled;  // what m_scaler writes, copied into the PreviewFrame
    int m_stream = -1;
    int64_t m_startTs = 0;  // the file's time 0 in the stream's time base
    int m_turn = 0;  // clockwise, that shows the picture upright
    QSize m_sourceSize;
    double m_length = 0;
};

// The picture with the converter's eq effects (saturation and contrast as factors,
// brightness as the script's offset), as RGB.
QImage renderFrame(const PreviewFrame& frame, double saturation, double brightness,
                   double contrast);

}  // namespace relayargs
