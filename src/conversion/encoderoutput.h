#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct ProbeInfo;

// Reading the encoder's diagnostic text. The readers own the text that arrives
// in pieces; callers hand them each piece as the process delivers it.
namespace encoderoutput {

// Tokens and positions the probe reading relies on.
inline constexpr char kDurationToken[] = "Duration:";
inline constexpr int kDurationWindow = 20;      // "Duration: " and ten characters
inline constexpr int kDurationFieldLength = 10; // hh:mm:ss.t
// What the length columns show for a file whose length the encoder cannot tell (a raw
// camera stream prints "Duration: N/A"): the columns' own form, with no digits.
inline constexpr char kUnknownDuration[] = "--:--:--";
inline constexpr char kBitrateToken[] = "bitrate:";
inline constexpr int kBitrateWindow = 20;
inline constexpr char kKbitToken[] = "kb/s";
inline constexpr char kVideoToken[] = "Video:";
inline constexpr char kVideoCodecToken[] = "o:";
inline constexpr int kFrameRateWindow = 130;
inline constexpr char kFrameRateToken[] = "tbr";
inline constexpr int kFrameRateTail = 7;
inline constexpr int kFrameRateLength = 6;
inline constexpr char kAspectToken[] = "DAR";
inline constexpr char kAudioToken[] = "Audio:";
inline constexpr char kOverallBitrateToken[] = "bitrate: ";

// Tokens of a conversion.
inline constexpr char kTimeToken[] = "time=";
inline constexpr int kTimeWindow = 16;
inline constexpr int kTimeTail = 11;
inline constexpr char kDecodeErrorToken[] = "Error while decoding stream";
inline constexpr char kWriteFailureToken[] = "Operation not permitted";
inline constexpr char kOverheadToken[] = "overhead";
inline constexpr char kSummaryTokens[4][10] = {"overhead", "audio:", "headers:", "video:"};

// The facts one probe yields.
struct ProbeResult
{
    bool hasDuration = false;
    bool hasVideo = false;
    bool hasAudio = false;
    QString duration;          // hh:mm:ss
    QString durationSeconds;
    QString durationTenths;
    QString sourceBitrate;
    QString sourceFrameRate;
    QString sourceVideoCodec;
    QString sourceSize;
    QString displayAspect;
    QString sourceAudioCodec;
    QString sourceAudioBitrate;

    // Writes the probed fields; those a probe without them leaves alone stay.
    void writeTo(ProbeInfo& info) const;
};

// Parses a whole probe banner.
ProbeResult parseProbe(const QString& text);

// The bytes of one read: up to the first NUL, as 8-bit text.
QString decodeChunk(const QByteArray& bytes);

// Collects a probe's output; the verdict is taken from all of it at the end,
// whatever pieces the pipe cut it into.
class ProbeOutputReader
{
public:
    void append(const QByteArray& bytes);
    ProbeResult finish();
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// One piece of a conversion's output, classified.
struct ConversionChunk
{
    // The encoder's verdict lines come first: their words may hold any other kind's token.
    enum Kind { Progress, DecodeError, WriteFailure, SummaryOnly, Other, Failed, Note, WrittenAs };
    Kind kind = Other;
    int progressSeconds = 0;  // Progress: whole seconds of "time="
    bool jobEnded = false;    // Progress: the closing summary came with it
    QString text;
    QString detail;           // Failed, Note: the plain words; WrittenAs: the path
};

ConversionChunk classifyChunk(const QString& chunk);

// Whole seconds of the "time=" value at the last "time=" of the chunk.
int progressSeconds(const QString& chunk);

// Hands out the conversion output one line at a time, so a line the pipe splits
// is read whole and lines that one read joins are judged apart. A progress line
// and the summary that closes it stay one piece. Text after the last line end waits.
class ConversionOutputReader
{
public:
    QList<ConversionChunk> append(const QByteArray& bytes);
    // What is left when the encoder has ended.
    QList<ConversionChunk> finish();

private:
    QList<ConversionChunk> take(qsizetype end);

    QByteArray m_pending;
};

}  // namespace encoderoutput
