#include "editargs.h"

#include <QRegularExpression>

#include <cmath>

namespace relayargs {

namespace {

constexpr int kArgumentCount = 15;  // a 16th carries the watermark text
const char kPictureSuffix[] = ".png";

enum Position {
    FileOption, Media, Left, Top, Right, Bottom, Saturation, Brightness, Contrast,
    Start, End, Fixed20, Page, Picture, FixedMinus1, Watermark,
};

bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

bool parseArguments(const QStringList& args, EditRequest& request, QString& error)
{
    request = EditRequest{};
    if (args.size() != kArgumentCount && args.size() != kArgumentCount + 1) {
        error = QStringLiteral("expected %1 or %2 arguments, got %3")
                    .arg(kArgumentCount).arg(kArgumentCount + 1).arg(args.size());
        return false;
    }
    if (args.at(FileOption) != QLatin1String(EditReply::kFileOption)) {
        error = QStringLiteral("the first argument must be %1").arg(QLatin1String(EditReply::kFileOption));
        return false;
    }
    request.media = args.at(Media);
    if (request.media.isEmpty()) {
        error = QStringLiteral("no media file given");
        return false;
    }

    int* const crop[] = {&request.left, &request.top, &request.right, &request.bottom};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        *crop[i] = args.at(Left + i).toInt(&ok);
        if (!ok || *crop[i] < 0) {
            error = QStringLiteral("crop value \"%1\" is not a whole number of 0 or more")
                        .arg(args.at(Left + i));
            return false;
        }
    }
    int* const effects[] = {&request.saturation, &request.brightness, &request.contrast};
    for (int i = 0; i < 3; ++i) {
        double percent = 0;
        if (!readNumber(args.at(Saturation + i), percent)) {
            error = QStringLiteral("effect value \"%1\" is not a number").arg(args.at(Saturation + i));
            return false;
        }
        *effects[i] = int(std::lround(std::clamp<double>(percent, -kMaxPercent, kMaxPercent)));
    }
    double start = 0, end = 0;
    if (!readNumber(args.at(Start), start) || start < 0) {
        error = QStringLiteral("trim start \"%1\" is not a time of 0 or more").arg(args.at(Start));
        return false;
    }
    if (!readNumber(args.at(End), end)) {
        error = QStringLiteral("trim end \"%1\" is not a time").arg(args.at(End));
        return false;
    }
    request.start = int(std::lround(std::min(start, 1e9)));
    request.end = end <= start ? -1 : int(std::lround(std::min(end, 1e9)));

    bool ok = false;
    request.page = args.at(Page).toInt(&ok);
    if (!ok || request.page < 0 || request.page > 2) {
        error = QStringLiteral("page \"%1\" is not 0, 1 or 2").arg(args.at(Page));
        return false;
    }
    request.picturePath = args.at(Picture);
    if (!request.picturePath.endsWith(QLatin1String(kPictureSuffix))) {
        error = QStringLiteral("the watermark picture \"%1\" must end in %2")
                    .arg(request.picturePath, QLatin1String(kPictureSuffix));
        return false;
    }
    if (args.size() > Watermark) {
        const QString text = args.at(Watermark);
        const QString tag = QLatin1String(EditReply::kWatermarkTag);
        if (text != tag && !text.startsWith(tag + QLatin1Char(' '))) {
            error = QStringLiteral("the watermark argument must begin with \"%1 \"").arg(tag);
            return false;
        }
        request.watermark = text.mid(tag.size() + 1);
    }
    return true;
}

int trimLength(int start, int end, double lengthSeconds)
{
    const bool toTheEnd = end < 0 || end <= start
                          || (lengthSeconds > 0 && end >= std::floor(lengthSeconds));
    return toTheEnd ? 0 : end - start;
}

EditResult givenResult(const EditRequest& r, double lengthSeconds)
{
    EditResult result;
    result.start = r.start;
    result.length = trimLength(r.start, r.end, lengthSeconds);
    result.left = r.left;
    result.top = r.top;
    result.right = r.right;
    result.bottom = r.bottom;
    result.saturation = r.saturation;
    result.brightness = r.brightness;
    result.contrast = r.contrast;
    result.watermark = r.watermark;
    return result;
}

QByteArray resultLine(const EditResult& r)
{
    // The watermark is the reply's last field and runs to its end: one line of text.
    const QString watermark = r.watermark.simplified();
    QString line = QLatin1String(EditReply::kResultTag)
                   + QStringLiteral(" -ss %1 -t %2 -cropleft %3 -croptop %4 -cropright %5 "
                                    "-cropbottom %6 -saturation %7 -brightness %8 -contrast %9 "
                                    "-drop 0 ")
                         .arg(r.start).arg(r.length).arg(r.left).arg(r.top).arg(r.right)
                       .arg(r.bottom).arg(r.saturation).arg(r.brightness).arg(r.contrast);
    line += QLatin1String(EditReply::kWatermarkTag);
    if (!watermark.isEmpty())
        line += QLatin1Char(' ') + watermark;
    return line.toLocal8Bit() + '\n';
}

QString timeText(int seconds)
{
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int readTime(const QString& text)
{
    static const QRegularExpression clock(
        QStringLiteral("^\\s*(?:(\\d+):)?(\\d+):(\\d+(?:\\.\\d*)?)\\s*$"));
    static const QRegularExpression seconds(QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?)\\s*$"));
    double value = -1;
    if (const QRegularExpressionMatch m = clock.match(text); m.hasMatch())
        value = m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60
                + m.captured(3).toDouble();
    else if (const QRegularExpressionMatch m = seconds.match(text); m.hasMatch())
        value = m.captured(1).toDouble();
    return value < 0 || value > 1e9 ? -1 : int(std::lround(value));
}

}  // namespace relayargs
