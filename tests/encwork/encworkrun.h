#pragma once

// Runs the staged encoder the way the converter does and reads what it says.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

#include "conversion/encoderoutput.h"

namespace encworktest {

QString encworkPath();

// One run of encwork, its stderr kept as the pieces the pipe delivered.
struct EncworkRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray stdoutBytes;
    std::vector<QByteArray> stderrPieces;
    QByteArray stderrAll() const;
};

// Starts encwork in its own process group (as the converter does) in folder, by default the
// run folder.
void startEncwork(QProcess& process, const QStringList& args, const QString& folder = {});
inline constexpr int kJobTimeoutMs = 120000;
EncworkRun runEncwork(const QStringList& args, int timeoutMs = kJobTimeoutMs, const QString& folder = {});

// What the converter reads of the run's error output, chunk by chunk.
QList<encoderoutput::ConversionChunk> chunksOf(const EncworkRun& run);

// Stream facts read back with ffprobe: keys like "video.codec_name", "audio.channels",
// "video.width", "video.avg_frame_rate", "format.duration".
QMap<QString, QString> probeFile(const QString& path);

// A picture for the watermark.
bool makePicture(const QString& path, int width, int height);

// Writes a script in the layout the converter writes; lines replace defaults by number.
QString scriptText(const QString& media, int width, int height, double seconds,
                   const QMap<int, QString>& replaced = {}, const QStringList& beforeReturn = {});
bool writeText(const QString& path, const QString& text);

}  // namespace encworktest
