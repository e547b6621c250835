#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The edit helper's command line and its reply, without any window.
namespace EditReply {

// The page the helper opens on.
inline constexpr char kCropPage[] = "0";
inline constexpr char kTrimPage[] = "1";
inline constexpr char kEffectPage[] = "2";
inline constexpr char kFileOption[] = "-fileNa";
inline constexpr char kWatermarkTag[] = "-watermark";
// The word that opens the helper's result line. Anything else the helper prints on
// standard error (the toolkit's warnings, a library's notes) is no reply, whatever it holds.
inline constexpr char kResultTag[] = "result";

// The helper's arguments for a row: its encoder list, edit list (saturation, brightness,
// contrast, input, script, watermark picture) and stored watermark text.
QStringList helperArgs(const QStringList& encoderArgs, const QStringList& editParams,
                       const QString& watermark, const QString& page);

// The helper's standard error as text: the bytes up to the first NUL, local 8-bit.
QString decode(const QByteArray& bytes);

// What the reply is checked against: the edited file's picture and length.
struct Limits
{
    int width = 0;  // 0 with height 0: the size is unknown and only no crop fits
    int height = 0;
    double durationSeconds = 0;
};

// Every crop keeps at least this many pixels each way.
inline constexpr int kMinKeptPixels = 16;
// Effects run from -kMaxPercent to kMaxPercent, 0 leaving the picture as it is.
inline constexpr int kMaxPercent = 100;

// A checked reply; values are the texts the helper sent.
struct Values
{
    QString start, length;
    QString left, top, right, bottom;
    QString saturation, brightness, contrast;
    bool watermarkTag = false;  // the reply holds "-watermark"
    bool hasWatermark = false;  // ... followed by some text
    QString watermark;          // from "-watermark" on, as the row keeps it
};

struct Result
{
    bool found = false;  // a result line holding "-ss" came
    QString logText;     // that line from its first "-ss" on, unchanged
    bool valid = false;
    QString why;         // for the user when found but not valid
    Values values;
};

// Finds and checks the reply in the helper's text: the last line that starts with the
// result tag. All or nothing: a reply with a tag missing, repeated or out of order, or a
// value out of range, is not valid.
Result parse(const QString& text, const Limits& limits);

// The row's list with the reply's trim block at its front and crop pairs before "-y".
void applyToArgs(QStringList& args, const Values& values);
// The row's edit list with the reply's effects in the script's units.
QStringList editedParams(QStringList params, const Values& values);
// The output length a trim gives: length 0 runs from the start to the file's end.
QString outputLength(const Values& values, int durationSeconds);

}  // namespace EditReply
