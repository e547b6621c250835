#include "conversion/runrules.h"


#include "conversion/runprogress.h"
#include "platform/suspendlist.h"
#include "profiles/encoderargs.h"

namespace RunRules {

namespace {

constexpr char kXvid[] = "libxvid";
constexpr char kXvidAspect[] = "4:3";
const char* const kCropOptions[] = {"-cropleft", "-croptop", "-cropright", "-cropbottom"};

// An element other than the first.
bool holdsAfterFirst(const QStringList& args, const QString& word)
{
    return args.indexOf(word, 1) > 0;
}

// Removes the element after word and then word itself, at its first place.
void removePair(QStringList& args, const QString& word)
{
    const qsizetype at = args.indexOf(word);
    if (at < 0)
        return;
    if (at + 1 < args.size())
        args.removeAt(at + 1);
    args.removeAt(at);
}

int valueAfter(const QStringList& args, const QString& word)
{
    const qsizetype at = args.indexOf(word);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 0;
}

}  // namespace

QStringList startedArgs(QStringList args, const QStringList& editParams, qint64 watermarkBytes)
{
    if (holdsAfterFirst(args, kXvid) && !holdsAfterFirst(args, kXvidAspect))
        EncoderArgs::insertAfterY(args, QStringLiteral("-aspect"), kXvidAspect);

    const auto param = [&](int i) { return i < editParams.size() ? editParams.at(i) : QString(); };
    const bool edited = param(0).toDouble() != 1.0 || param(1).toDouble() != 0.0
                        || param(2).toDouble() != 1.0 || watermarkBytes > 0
                        || valueAfter(args, "-t") > 0 || valueAfter(args, "-ss") > 0;
    if (edited) {
        const qsizetype input = args.indexOf(QStringLiteral("-i"));
        if (input >= 0 && input + 1 < args.size())
            args[input + 1] = param(4);
        for (const char* crop : kCropOptions)
            removePair(args, crop);
    }
    removePair(args, QStringLiteral("-ss"));
    removePair(args, QStringLiteral("-t"));
    return args;
}

int totalPercent(int progressSeconds, int doneSeconds, int totalSeconds)
{
    if (totalSeconds <= 0)
        return 100;
    return int((qint64(progressSeconds) + doneSeconds) * 100 / totalSeconds);
}

QString progressText(int percent, qint64 elapsedMs, int doneSeconds, int totalSeconds)
{
    double remainingMs = 0;
    if (doneSeconds > 0 && totalSeconds > 0) {
        const double done = 100.0 * doneSeconds / totalSeconds;
        remainingMs = double(elapsedMs) * 100.0 / done - double(elapsedMs);
    }
    return QStringLiteral("Total progress:  %1%     Elapsed Time:  %2     Remaining Time:  %3")
        .arg(percent)
        .arg(secondsToTime(int(elapsedMs / 1000)))
        .arg(secondsToTime(int(remainingMs / 1000)));
}

bool isDiskFull(qint64 freeBytes)
{
    return freeBytes >= 0 && freeBytes < kDiskFullBytes;
}

Qt::CheckState checkAllState(int rows, int checkedRows)
{
    if (checkedRows == rows)
        return Qt::Checked;
    if (checkedRows == 0)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

bool inRowZone(int y, int rows)
{
    return rows > 0 && y < kMenuRowHeight * rows;
}

namespace {

// Reads one entry the way the pause code always has: the nine characters before
// the name at nameAt hold "PID" and the pid.
QString pidBefore(const QString& text, qsizetype nameAt, const QString& program)
{
    const qsizetype from = std::max<qsizetype>(0, nameAt - suspendlist::kWindowBeforeName);
    const QString window = text.mid(from, nameAt - from + program.size());
    const qsizetype tag = window.indexOf(QLatin1String("PID"));
    QString id = tag >= 0 ? window.mid(tag + 3) : window.mid(2);
    const qsizetype name = id.indexOf(program);
    if (name >= 0)
        id.truncate(name);
    return id.simplified();
}

}  // namespace

QString pidFromSuspendList(const QString& text, const QString& program)
{
    const qsizetype at = text.indexOf(program);
    return at < 0 ? QString() : pidBefore(text, at, program);
}

QString encoderPidFromSuspendList(const QString& text, const QString& program, qint64 ownPid)
{
    for (qsizetype at = text.indexOf(program); at >= 0; at = text.indexOf(program, at + 1)) {
        const QString id = pidBefore(text, at, program);
        if (ownPid <= 0 || (!id.isEmpty() && id == QString::number(ownPid)))
            return id;
    }
    return {};
}

QString rowStatusText(const QString& fileName, const QString& words)
{
    return fileName + QStringLiteral(": ") + words;
}

QString failureWords(const QString& encoderWords, bool startFailed, bool crashed, int exitCode)
{
    if (startFailed)
        return QStringLiteral("the encoder could not be started");
    if (crashed)
        return QStringLiteral("the encoder ended unexpectedly");
    if (!encoderWords.isEmpty())
        return encoderWords;
    return QStringLiteral("the conversion failed (exit status %1)").arg(exitCode);
}

QString noteWords(const QString& encoderWords)
{
    return QStringLiteral("converted, but ") + encoderWords;
}

}  // namespace RunRules
