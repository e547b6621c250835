#include "avsscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

#include "encoderargs.h"

namespace AvsScript {

namespace {

const char kNameStem[] = "avsifile";
// An input named like a VCD track is opened through the system's filters.
const char kDirectShowMark[] = ".dat";
// The channel line must exist for the settings patch; other texts count as stereo.
const char kFallbackChannels[] = "2";
// How often a first script's number is taken again after another writer took it.
constexpr int kClaimTries = 100;

int wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

QString folder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kFolderName);
}

Paths nextPaths(const QString& folder)
{
    auto pathFor = [&](int n, const char* extension) {
        return folder + QLatin1Char('/') + QLatin1String(kNameStem) + QString::number(n) +
               QLatin1String(extension);
    };
    int n = 0;
    while (QFileInfo::exists(pathFor(n, ".avs")))
        ++n;
    return {pathFor(n, ".avs"), pathFor(n, ".png")};
}

namespace {

// The display ratio as the probe gave it; the picture's own shape where it gave none that
// is a ratio at all.
QString displayRatio(const QString& aspect, int width, int height)
{
    bool ok = false;
    const double ratio = aspect.toDouble(&ok);
    if ((ok && std::isfinite(ratio) && ratio > 0.0) || width <= 0 || height <= 0)
        return aspect;
    return QString::number(double(width) / height, 'f', 3);
}

}  // namespace

QStringList firstScriptLines(const FirstScriptValues& v)
{
    const int x = v.sourceSize.indexOf(QLatin1Char('x'));
    const QString width = x < 0 ? v.sourceSize : v.sourceSize.left(x);
    const QString height = x < 0 ? v.sourceSize : v.sourceSize.mid(x + 1);
    QString channels = EncoderArgs::channelCount(v.channelText);
    if (channels.isEmpty())
        channels = QLatin1String(kFallbackChannels);
    const bool directShow = v.inputPath.contains(QLatin1String(kDirectShowMark));
    const QString source =
        directShow ? QStringLiteral("clip = DirectShowSource(\"%1\")").arg(v.inputPath)
                   : QStringLiteral("clip = FFmpegSource2(\"%1\",atrack = -1, seekmode = 1,"
                                    "colorspace = \"yv12\")")
                         .arg(v.inputPath);
    const QString audio =
        directShow
            ? QStringLiteral("audio = DirectShowSource(\"%1\").KillVideo()").arg(v.inputPath)
            : QStringLiteral("audio = FFmpegSource2(\"%1\", atrack = -1).KillVideo()")
                  .arg(v.inputPath);
    const long frames =
        static_cast<long>(std::trunc(v.durationTenths.toDouble() * kFrameRate));

    return {
        QStringLiteral("LoadPlugin(\"%1\")").arg(v.pluginPath),
        QStringLiteral("Import(\"%1\")").arg(v.importPath),
        QStringLiteral("Import(\"%1\")").arg(v.headerPath),
        QString(),
        QLatin1String(kUserParameters),
        QStringLiteral("OutputWidth = %1/4*4").arg(width),
        QStringLiteral("OutputHeight = %1/2*2").arg(height),
        QStringLiteral("OutputFrameRate = %1").arg(kFrameRate),
        QStringLiteral("OutputChannels = %1").arg(channels),
        QStringLiteral("OutputSamplesPerSec = %1").arg(v.sampleRate),
        QStringLiteral("OutputBitsPerSample = 16"),
        QString(),
        QStringLiteral("# Parse the media source"),
        source,
        QStringLiteral("clip = (clip.frameRate/OutputFrameRate >= 1.5) ? "
                       "clip.SWScale(colorspace=\"YUY2\").ConvertFPS(OutputFrameRate, zone=80)"
                       ".SWScale(colorspace=\"YV12\") : clip.ConvertFPS(OutputFrameRate)"),
        QStringLiteral("clip = clip.DelayAudio(0)"),
        QStringLiteral("clip = clip.DisplayRatio(%1)")
            .arg(displayRatio(v.displayAspect, wholeNumber(width), wholeNumber(height))),
        QStringLiteral("clip = clip.Crop(0, 0, %1, %2)")
            .arg(wholeNumber(width) / 4 * 4)
            .arg(wholeNumber(height) / 2 * 2),
        QStringLiteral("clip = clip.Tweak(0,1,0,1)"),
        audio,
        QStringLiteral("audio = audio.DelayAudio(0)"),
        QStringLiteral("clip = AudioDubEx(clip, audio).Trim(0, clip.FrameCount)"),
        QStringLiteral("clip = clip.ResizeLetterBox(OutputWidth, OutputHeight)"),
        QStringLiteral("clip = clip.Trim(0, %1)").arg(frames),
        QStringLiteral("return clip"),
    };
}

bool isQuotablePath(const QString& path)
{
    return !path.contains(QLatin1Char('"')) && !path.contains(QLatin1Char('\r')) &&
           !path.contains(QLatin1Char('\n'));
}

bool knowsPictureSize(const QString& sourceSize)
{
    if (sourceSize.isEmpty())
        return true;
    const qsizetype x = sourceSize.indexOf(QLatin1Char('x'));
    return x > 0 && wholeNumber(sourceSize.left(x)) > 0 && wholeNumber(sourceSize.mid(x + 1)) > 0;
}

bool writeFirstScript(const QString& scriptPath, const FirstScriptValues& values)
{
    if (!knowsPictureSize(values.sourceSize))
        return false;
    for (const QString& path :
         {values.pluginPath, values.importPath, values.headerPath, values.inputPath}) {
        if (!isQuotablePath(path))
            return false;
    }
    QDir().mkpath(QFileInfo(scriptPath).absolutePath());
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : firstScriptLines(values))
        out << line << '\n';
    out.flush();
    return file.error() == QFileDevice::NoError;
}

Paths claimFirstScript(const QString& folder, const FirstScriptValues& values)
{
    Paths paths = nextPaths(folder);
    // Each try lost to another writer leaves its script behind: the tries end.
    for (int tries = 1; tries < kClaimTries && !writeFirstScript(paths.script, values)
                        && QFileInfo::exists(paths.script);
         ++tries)
        paths = nextPaths(folder);
    return paths;
}

namespace {

// Lines after the marker that the patch rewrites.
enum { WidthLine = 1, HeightLine = 2, ChannelsLine = 4, SampleRateLine = 5 };

// The text as a positive whole number, or empty: nothing else may reach a script.
QString positiveNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const int value = digits.match(text).hasMatch() ? text.toInt(&ok) : 0;
    return ok && value > 0 ? QString::number(value) : QString();
}

void setLine(QStringList& lines, qsizetype at, const QString& format, const QString& value)
{
    if (at < lines.size() && !value.isEmpty())
        lines[at] = format.arg(value);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace

bool patchUserParameterLines(QStringList& lines, const UserParameters& values)
{
    const qsizetype marker = lines.indexOf(QLatin1String(kUserParameters));
    if (marker < 0)
        return false;
    QString width, height;
    const qsizetype x = values.outputSize.indexOf(QLatin1Char('x'));
    if (x >= 0) {
        width = positiveNumber(values.outputSize.left(x));
        height = positiveNumber(values.outputSize.mid(x + 1));
    }
    if (width.isEmpty() || height.isEmpty())
        width = height = QString();
    setLine(lines, marker + WidthLine, QStringLiteral("OutputWidth = %1/4*4"), width);
    setLine(lines, marker + HeightLine, QStringLiteral("OutputHeight = %1/2*2"), height);
    setLine(lines, marker + ChannelsLine, QStringLiteral("OutputChannels = %1"),
            EncoderArgs::channelCount(values.channelText));
    setLine(lines, marker + SampleRateLine, QStringLiteral("OutputSamplesPerSec = %1"),
            positiveNumber(values.sampleRate));
    return true;
}

bool patchUserParameters(const QString& scriptPath, const UserParameters& values,
                         QString* error)
{
    QFile in(scriptPath);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("script not found: %1").arg(scriptPath));
        return false;
    }
    QString text = QString::fromUtf8(in.readAll());
    in.close();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!patchUserParameterLines(lines, values)) {
        setError(error, QStringLiteral("script has no user parameters: %1").arg(scriptPath));
        return false;
    }
    // Marked read-only means left alone, also for a user the system lets write anyway.
    if (!(QFileInfo(scriptPath).permissions() & QFileDevice::WriteOwner)) {
        setError(error, QStringLiteral("script is read-only: %1").arg(scriptPath));
        return false;
    }
    // A save file keeps the old script whole when writing fails.
    QSaveFile out(scriptPath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (out.commit())
            return true;
    }
    setError(error, QStringLiteral("script not written: %1 (%2)").arg(scriptPath, out.errorString()));
    return false;
}

}  // namespace AvsScript

#include <QSaveFile>

namespace AvsScript {

QStringList editScriptLines(const EditScriptValues& v)
{
    const FirstScriptValues& base = v.base;
    const int x = base.sourceSize.indexOf(QLatin1Char('x'));
    const int width = x < 0 ? 0 : wholeNumber(base.sourceSize.left(x));
    const int height = x < 0 ? 0 : wholeNumber(base.sourceSize.mid(x + 1));

    QStringList lines = firstScriptLines(base);
    lines[5] = QStringLiteral("OutputWidth = %1/4*4").arg(width);
    lines[6] = QStringLiteral("OutputHeight = %1/2*2").arg(height);

    const int left = wholeNumber(v.cropLeft), top = wholeNumber(v.cropTop);
    const int right = wholeNumber(v.cropRight), bottom = wholeNumber(v.cropBottom);
    // Without a crop the full source size stays unrounded, unlike the first script.
    lines[17] = left == 0 && top == 0 && right == 0 && bottom == 0
        ? QStringLiteral("clip = clip.Crop(0, 0, %1, %2)").arg(width).arg(height)
        : QStringLiteral("clip = clip.Crop(%1, %2, %3, %4)")
              .arg(left / 2 * 2)
              .arg(top / 2 * 2)
              .arg((width - left - right) / 4 * 4)
              .arg((height - top - bottom) / 2 * 2);
    lines[18] = QStringLiteral("clip = clip.Tweak(0.0,%1,%2,%3)")
                    .arg(v.saturation, v.brightness, v.contrast);

    const int start = wholeNumber(v.trimStart), length = wholeNumber(v.trimLength);
    const QString trim =
        QStringLiteral("clip = clip.Trim(%1, %2)").arg(start * kFrameRate).arg((start + length) * kFrameRate);
    const qsizetype last = lines.size() - 1;  // "return clip"
    lines.insert(last, trim);
    if (!v.watermarkPicture.isEmpty())
        lines.insert(last, QStringLiteral("clip = clip.Logo2(\"%1\")").arg(v.watermarkPicture));
    return lines;
}

bool writeEditScript(const QString& scriptPath, const EditScriptValues& values)
{
    const FirstScriptValues& base = values.base;
    if (!knowsPictureSize(base.sourceSize))
        return false;
    for (const QString& path : {scriptPath, base.pluginPath, base.importPath, base.headerPath,
                                base.inputPath, values.watermarkPicture}) {
        if (!isQuotablePath(path))
            return false;
    }
    QSaveFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : editScriptLines(values))
        out << line << '\n';
    out.flush();
    return file.commit();
}

}  // namespace AvsScript
