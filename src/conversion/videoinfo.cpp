#include "conversion/videoinfo.h"

#include <cmath>

#include "ui_videoinfo.h"

namespace {

constexpr int kDragRightOf = 366;
constexpr double kGBThresholdMB = 1000.0;
constexpr double kMBPerGB = 1024.0;

// File facts by their place in the row's list.
enum Fact {
    InputFormat = 0, SourceSize = 1, SourceVideoCodec = 2, SourceAudioCodec = 3,
    SourceFrameRate = 4, FileSizeMB = 6, OutputFormat = 7, OutputSize = 8,
    OutputVideoCodec = 9, OutputAudioCodec = 10, OutputFrameRate = 11, EstimatedSizeMB = 13,
};

// The nudge keeps a stored 0.290 from reading as 28.999... hundredths.
double cutToHundredths(double value)
{
    return std::trunc(value * 100.0 + 1e-6) / 100.0;
}

QString frameRateText(const QString& rate)
{
    return rate.isEmpty() ? QString() : rate + QLatin1String("fps");
}

}  // namespace

QString fileSizeText(const QString& megabytes)
{
    const double value = cutToHundredths(megabytes.toDouble());
    if (value < kGBThresholdMB)
        return QString::number(value, 'g', 6) + QLatin1String("MB");
    return QString::number(cutToHundredths(value / kMBPerGB), 'g', 6) + QLatin1String("GB");
}

videoInfo::videoInfo(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/videoinfo.png", DialogDrag{true, kDragRightOf}),
      ui(new Ui::videoInfo)
{
    ui->setupUi(this);
    finishSkinnedSetup();
}

videoInfo::~videoInfo()
{
    delete ui;
}

void videoInfo::setFileInfo(QStringList info)
{
    const auto fact = [&info](Fact k) { return info.value(k); };
    ui->labelInputFileFormat->setText(fact(InputFormat));
    ui->labelInputFileResolution->setText(fact(SourceSize));
    ui->labelInputVideoCodec->setText(fact(SourceVideoCodec));
    ui->labelInputAudioCodec->setText(fact(SourceAudioCodec));
    ui->labelInputVideoFrame->setText(frameRateText(fact(SourceFrameRate)));
    ui->labelInputFileSize->setText(fileSizeText(fact(FileSizeMB)));

    ui->labelOutputFileFormat->setText(fact(OutputFormat));
    ui->labelOutputFileResolution->setText(fact(OutputSize));
    ui->labelOutputVideoCodec->setText(fact(OutputVideoCodec));
    const QString audioCodec = fact(OutputAudioCodec);
    ui->labelOutputAudioCodec->setText(audioCodec == QLatin1String("libmp3lame")
                                           ? QStringLiteral("mp3")
                                           : audioCodec);
    ui->labelOutputVideoFrame->setText(frameRateText(fact(OutputFrameRate)));
    ui->labelOutputFileSize->setText(fileSizeText(fact(EstimatedSizeMB)));
}

void videoInfo::on_closeButton_clicked()
{
    close();
}

void videoInfo::on_closePushButton_clicked()
{
    close();
}
