#include "conversion/filerow.h"

#include <QSize>
#include <QTreeWidgetItem>

#include "conversion/addingrules.h"
#include "conversion/fileitem.h"
#include "conversion/probeinfo.h"
#include "conversion/sizeestimate.h"
#include "profiles/encoderargs.h"

using namespace FileItemRoles;

namespace FileRow {

namespace {

constexpr double kBytesPerMB = 1048576.0;
constexpr char kAuto[] = "Auto";
constexpr char kAutoAudioKbps[] = "64";

void setFact(QTreeWidgetItem& row, int role, const QString& value)
{
    row.setData(OriginalColumn, role, value);
}

}  // namespace

void setFlags(QTreeWidgetItem& row)
{
    row.setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
}

void fillProbedRow(QTreeWidgetItem& row, ProbeInfo& probe, const RowChoices& choices,
                   qint64 fileBytes)
{
    const QString texts[] = {QString(),      probe.fileName, QStringLiteral("Ready"),
                             probe.duration, probe.duration, QString(),
                             probe.outputFileName};
    for (int column = CheckColumn; column <= OutputFileColumn; ++column) {
        row.setText(column, texts[column]);
        row.setData(column, Qt::TextAlignmentRole, int(Qt::AlignCenter));
        row.setSizeHint(column, QSize(0, kRowHeight));
    }
    row.setCheckState(CheckColumn, Qt::Checked);
    setFlags(row);

    if (fileBytes != 0)
        probe.fileSizeMB = QString::number(fileBytes / kBytesPerMB, 'f', 3);

    setFact(row, InputFormatRole, probe.inputFormat);
    setFact(row, SourceSizeRole, probe.sourceSize);
    setFact(row, SourceVideoCodecRole, probe.sourceVideoCodec);
    setFact(row, SourceAudioCodecRole, probe.sourceAudioCodec);
    setFact(row, SourceFrameRateRole, probe.sourceFrameRate);
    setFact(row, SourceBitrateRole, probe.sourceBitrate);
    setFact(row, FileSizeMBRole, probe.fileSizeMB);
    setFact(row, OutputFormatRole, probe.outputFormat);

    probe.outputSize = EncoderArgs::outputSize(choices.vsize, probe.sourceSize);
    probe.outputVideoCodec = choices.vcodec;
    probe.outputAudioCodec = choices.acodec;
    probe.outputFrameRate = choices.vframeRate == QLatin1String(kAuto)
        ? probe.sourceFrameRate
        : AddingRules::textBefore(choices.vframeRate, QLatin1Char('f'));
    setFact(row, OutputSizeRole, probe.outputSize);
    setFact(row, OutputVideoCodecRole, probe.outputVideoCodec);
    setFact(row, OutputAudioCodecRole, probe.outputAudioCodec);
    setFact(row, OutputFrameRateRole, probe.outputFrameRate);

    probe.outputVideoBitrate = choices.vbitrate == QLatin1String(kAuto)
        ? probe.sourceBitrate
        : AddingRules::textBefore(choices.vbitrate, QLatin1Char('K'));
    const QString audioKbps = choices.abitrate == QLatin1String(kAuto)
        ? QString::fromLatin1(kAutoAudioKbps)
        : probe.outputAudioBitrate;
    setFact(row, OutputVideoBitrateRole, probe.outputVideoBitrate);

    const SizeEstimate estimate =
        SizeEstimate::compute(probe.durationSeconds, probe.outputVideoBitrate, audioKbps);
    probe.estimatedSizeMB = estimate.storedMB;
    setFact(row, EstimatedSizeMBRole, estimate.storedMB);
    row.setText(SizeColumn, estimate.columnText);

    setFact(row, DurationSecondsRole, probe.durationSeconds);
    setFact(row, SourceAudioBitrateRole, probe.sourceAudioBitrate);
    setFact(row, OutputAudioBitrateRole, audioKbps);
    setFact(row, DisplayAspectRole, probe.displayAspect);
    setFact(row, DurationTenthsRole, probe.durationTenths);
}

bool isChecked(const QTreeWidgetItem& row)
{
    return row.data(CheckColumn, Qt::CheckStateRole).toInt() == Qt::Checked;
}

QStringList fileInfoList(const QTreeWidgetItem* row)
{
    QStringList facts;
    for (int role = InputFormatRole; role < InputFormatRole + kFileInfoCount; ++role)
        facts << (row ? row->data(OriginalColumn, role).toString() : QString());
    return facts;
}

}  // namespace FileRow
