#include "encworkrun.h"

#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace encworktest {

QString encworkPath()
{
    return testsupport::stageDir() + "/encwork";
}

QByteArray EncworkRun::stderrAll() const
{
    QByteArray all;
    for (const QByteArray& piece : stderrPieces)
        all += piece;
    return all;
}

void startEncwork(QProcess& process, const QStringList& args, const QString& folder)
{
    process.setWorkingDirectory(folder.isEmpty() ? testsupport::stageDir() : folder);
    process.setChildProcessModifier([] { setpgid(0, 0); });
    process.start(encworkPath(), args, QIODevice::ReadWrite);
}

EncworkRun runEncwork(const QStringList& args, int timeoutMs, const QString& folder)
{
    EncworkRun run;
    QProcess process;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        run.stderrPieces.push_back(process.readAllStandardError());
    });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        run.stdoutBytes += process.readAllStandardOutput();
    });
    startEncwork(process, args, folder);
    if (!process.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        process.waitForFinished(50);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QByteArray rest = process.readAllStandardError();
    if (!rest.isEmpty())
        run.stderrPieces.push_back(rest);
    run.stdoutBytes += process.readAllStandardOutput();
    run.exitCode = process.exitCode();
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    return run;
}

QList<encoderoutput::ConversionChunk> chunksOf(const EncworkRun& run)
{
    encoderoutput::ConversionOutputReader reader;
    QList<encoderoutput::ConversionChunk> chunks;
    for (const QByteArray& piece : run.stderrPieces)
        chunks += reader.append(piece);
    chunks += reader.finish();
    return chunks;
}

QMap<QString, QString> probeFile(const QString& path)
{
    QString text;
    testsupport::runCommand("ffprobe",
                            {"-v", "error", "-show_entries",
                             "stream=codec_type,codec_name,width,height,avg_frame_rate,channels,"
                             "sample_rate:format=duration",
                             "-of", "default", path},
                            &text);
    QMap<QString, QString> facts;
    QMap<QString, QString> section;
    for (const QString& line : text.split('\n')) {
        if (line == "[/STREAM]" || line == "[/FORMAT]") {
            const QString kind = line == "[/FORMAT]" ? "format" : section.value("codec_type");
            for (auto it = section.begin(); it != section.end(); ++it)
                if (!facts.contains(kind + "." + it.key()))
                    facts.insert(kind + "." + it.key(), it.value());
            section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            section.insert(line.left(eq), line.mid(eq + 1));
    }
    return facts;
}

bool makePicture(const QString& path, int width, int height)
{
    return testsupport::runCommand(
               "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          QString("color=c=red:size=%1x%2").arg(width).arg(height), "-frames:v",
                          "1", path})
        == 0;
}

QString scriptText(const QString& media, int width, int height, double seconds,
                   const QMap<int, QString>& replaced, const QStringList& beforeReturn)
{
    const QString stage = testsupport::stageDir();
    QStringList lines = {
        "LoadPlugin(\"" + stage + "/plugins/mediasource.plugin\")",
        "Import(\"" + stage + "/plugins/clipfuncs.avsi\")",
        "Import(\"" + stage + "/HEADER.avs\")",
        "",
        "#User parameters",
        QString("OutputWidth = %1/4*4").arg(width),
        QString("OutputHeight = %1/2*2").arg(height),
        "OutputFrameRate = 21",
        "OutputChannels = 2",
        "OutputSamplesPerSec = 44100",
        "OutputBitsPerSample = 16",
        "",
        "# Parse the media source",
        "clip = FFmpegSource2(\"" + media + "\",atrack = -1, seekmode = 1,colorspace = \"yv12\")",
        "clip = (clip.frameRate/OutputFrameRate >= 1.5) ? clip.SWScale(colorspace=\"YUY2\")"
        ".ConvertFPS(OutputFrameRate, zone=80).SWScale(colorspace=\"YV12\") : "
        "clip.ConvertFPS(OutputFrameRate)",
        "clip = clip.DelayAudio(0)",
        QString("clip = clip.DisplayRatio(%1)").arg(double(width) / height, 0, 'f', 3),
        QString("clip = clip.Crop(0, 0, %1, %2)").arg(width / 4 * 4).arg(height / 2 * 2),
        "clip = clip.Tweak(0,1,0,1)",
        "audio = FFmpegSource2(\"" + media + "\", atrack = -1).KillVideo()",
        "audio = audio.DelayAudio(0)",
        "clip = AudioDubEx(clip, audio).Trim(0, clip.FrameCount)",
        "clip = clip.ResizeLetterBox(OutputWidth, OutputHeight)",
        QString("clip = clip.Trim(0, %1)").arg(int(seconds * 21)),
    };
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        lines[it.key() - 1] = it.value();
    lines += beforeReturn;
    lines << "return clip";
    return lines.join("\r\n") + "\r\n";
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toLocal8Bit());
    return true;
}

}  // namespace encworktest
