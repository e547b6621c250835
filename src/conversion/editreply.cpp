#include "conversion/editreply.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

#include "conversion/effectvalues.h"
#include "conversion/runprogress.h"
#include "profiles/encoderargs.h"

namespace EditReply {

namespace {

const char* const kCropOptions[] = {"-cropleft", "-croptop", "-cropright", "-cropbottom"};
// The reply's tags in the order they must come; the value of the last is not read.
const char* const kTags[] = {"-ss",         "-t",          "-cropleft", "-croptop",
                             "-cropright",  "-cropbottom", "-saturation", "-brightness",
                             "-contrast",   "-drop"};
constexpr int kTagCount = int(std::size(kTags));

// Edit list entries.
enum Param { Saturation, Brightness, Contrast, Input, Script, Picture };

QString valueAfter(const QStringList& args, const QString& word)
{
    const int at = EncoderArgs::optionIndex(args, word);
    return at >= 0 ? args.value(at + 1) : QString();
}

bool isTag(const QString& token)
{
    for (const char* tag : kTags) {
        if (token == QLatin1String(tag))
            return true;
    }
    return token == QLatin1String(kWatermarkTag);
}

// A whole decimal number without sign; false for anything else or too large.
bool wholeNumber(const QString& text, int& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    value = text.toInt(&ok);
    return digits.match(text).hasMatch() && ok;
}

bool wholePercent(const QString& text, int& value)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    bool ok = false;
    value = text.toInt(&ok);
    return digits.match(text).hasMatch() && ok && value >= -kMaxPercent && value <= kMaxPercent;
}

// The last line that starts with the result tag and a blank, without its line end;
// empty when there is none.
QString resultLineOf(const QString& text)
{
    const QString tag = QLatin1String(kResultTag);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->size() > tag.size() && line->startsWith(tag) && line->at(tag.size()).isSpace())
            return line->endsWith(QLatin1Char('\r')) ? line->chopped(1) : *line;
    }
    return {};
}

// Checks the values once the layout is right; empty when they fit.
QString checkValues(const Values& v, const Limits& limits)
{
    int start = 0, length = 0, left = 0, top = 0, right = 0, bottom = 0;
    const std::pair<const QString*, int*> whole[] = {
        {&v.start, &start}, {&v.length, &length}, {&v.left, &left},
        {&v.top, &top},     {&v.right, &right},   {&v.bottom, &bottom},
    };
    for (int i = 0; i < int(std::size(whole)); ++i) {
        if (!wholeNumber(*whole[i].first, *whole[i].second))
            return QStringLiteral("The value of %1 is not a whole number of 0 or more: \"%2\".")
                .arg(QLatin1String(kTags[i]), *whole[i].first);
    }
    if (start > 0 && start >= limits.durationSeconds)
        return QStringLiteral("The trim start of %1 seconds is not within the file's length.")
            .arg(start);
    const qint64 keptWidth = qint64(limits.width) - left - right;
    const qint64 keptHeight = qint64(limits.height) - top - bottom;
    const bool noCrop = left == 0 && top == 0 && right == 0 && bottom == 0;
    if (!noCrop && (keptWidth < kMinKeptPixels || keptHeight < kMinKeptPixels))
        return QStringLiteral("The crop keeps less than %1×%1 pixels of the picture.")
            .arg(kMinKeptPixels);
    const std::pair<const QString*, const char*> effects[] = {
        {&v.saturation, "-saturation"}, {&v.brightness, "-brightness"}, {&v.contrast, "-contrast"}};
    for (const auto& [text, tag] : effects) {
        int percent = 0;
        if (!wholePercent(*text, percent))
            return QStringLiteral("The value of %1 is not a whole number from -100 to 100: \"%2\".")
                .arg(QLatin1String(tag), *text);
    }
    return {};
}

}  // namespace

QStringList helperArgs(const QStringList& encoderArgs, const QStringList& editParams,
                       const QString& watermark, const QString& page)
{
    QString media = valueAfter(encoderArgs, QStringLiteral("-i"));
    QStringList crop = {"0", "0", "0", "0"};
    for (int i = 0; i < 4; ++i) {
        if (EncoderArgs::optionIndex(encoderArgs, QLatin1String(kCropOptions[i])) >= 0)
            crop[i] = valueAfter(encoderArgs, QLatin1String(kCropOptions[i]));
    }
    QStringList effects = {"1", "2", "3"};
    if (!editParams.isEmpty()) {
        effects = {EffectValues::tweakFactorToPercent(editParams.value(Saturation)),
                   EffectValues::brightnessToPercent(editParams.value(Brightness)),
                   EffectValues::tweakFactorToPercent(editParams.value(Contrast))};
        media = editParams.value(Input);
    }
    QString start = QStringLiteral("0"), end = QStringLiteral("-1");
    if (EncoderArgs::optionIndex(encoderArgs, QStringLiteral("-ss")) >= 0) {
        start = valueAfter(encoderArgs, QStringLiteral("-ss"));
        const int length = valueAfter(encoderArgs, QStringLiteral("-t")).toInt();
        end = QString::number(start.toInt() + length);
    }
    QStringList args = {QLatin1String(kFileOption), media};
    args << crop << effects << start << end << QStringLiteral("20") << page
         << editParams.value(Picture) << QStringLiteral("-1");
    if (!watermark.isEmpty())
        args << watermark;
    return args;
}

QString decode(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLocal8Bit(nul < 0 ? bytes : bytes.left(nul));
}

Result parse(const QString& text, const Limits& limits)
{
    Result result;
    const QString line = resultLineOf(text);
    const qsizetype at = line.indexOf(QLatin1String("-ss"));
    if (at < 0) {
        result.why = QStringLiteral("The edit helper ended without a reply.");
        return result;
    }
    result.found = true;
    result.logText = line.mid(at);

    const QString reply = result.logText.simplified();
    const qsizetype mark = reply.indexOf(QLatin1String(kWatermarkTag));
    const QStringList tokens = reply.left(mark < 0 ? reply.size() : mark).split(
        QLatin1Char(' '), Qt::SkipEmptyParts);
    // Tag, value, tag, value ... up to "-drop"; after it nothing but its value.
    bool layoutFits = tokens.size() >= 2 * kTagCount - 1;
    for (int i = 0; layoutFits && i < kTagCount; ++i)
        layoutFits = tokens.at(2 * i) == QLatin1String(kTags[i]);
    for (int i = 1; layoutFits && i < tokens.size(); i += (i < 2 * kTagCount - 1 ? 2 : 1))
        layoutFits = !isTag(tokens.at(i));
    if (!layoutFits) {
        result.why = QStringLiteral("The reply of the edit helper does not hold its ten values "
                                    "in order: \"%1\".").arg(reply);
        return result;
    }
    Values& v = result.values;
    QString* const fields[] = {&v.start,      &v.length,     &v.left,     &v.top,
                               &v.right,      &v.bottom,     &v.saturation, &v.brightness,
                               &v.contrast};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = tokens.at(2 * i + 1);
    if (mark >= 0) {
        QString rest = reply.mid(mark + qsizetype(qstrlen(kWatermarkTag)));
        rest.remove(QLatin1Char('"'));
        rest = rest.simplified();
        v.watermarkTag = true;
        v.hasWatermark = !rest.isEmpty();
        v.watermark = v.hasWatermark ? QLatin1String(kWatermarkTag) + QLatin1Char(' ') + rest
                                     : QString();
    }
    result.why = checkValues(v, limits);
    result.valid = result.why.isEmpty();
    return result;
}

void applyToArgs(QStringList& args, const Values& values)
{
    const QString crop[] = {values.left, values.top, values.right, values.bottom};
    for (int i = 0; i < 4; ++i) {
        const QString word = QLatin1String(kCropOptions[i]);
        if (!EncoderArgs::replaceValue(args, word, crop[i])) {
            const qsizetype y = args.indexOf(QStringLiteral("-y"));
            args.insert(y < 0 ? args.size() : y, word);
            args.insert(args.indexOf(word) + 1, crop[i]);
        }
    }
    if (!EncoderArgs::replaceValue(args, QStringLiteral("-ss"), values.start)) {
        const qsizetype input = std::max<qsizetype>(0, args.indexOf(QStringLiteral("-i")));
        args.insert(input, values.start);
        args.insert(input, QStringLiteral("-ss"));
    }
    if (!EncoderArgs::replaceValue(args, QStringLiteral("-t"), values.length)) {
        const qsizetype ss = args.indexOf(QStringLiteral("-ss"));
        args.insert(ss + 2, values.length);
        args.insert(ss + 2, QStringLiteral("-t"));
    }
}

QStringList editedParams(QStringList params, const Values& values)
{
    while (params.size() <= Picture)
        params << QString();
    params[Saturation] = EffectValues::percentToTweakFactor(values.saturation);
    params[Brightness] = EffectValues::percentToBrightness(values.brightness);
    params[Contrast] = EffectValues::percentToTweakFactor(values.contrast);
    return params;
}

QString outputLength(const Values& values, int durationSeconds)
{
    const int length = values.length.toInt();
    return secondsToTime(length > 0 ? length : std::max(0, durationSeconds - values.start.toInt()));
}

}  // namespace EditReply
