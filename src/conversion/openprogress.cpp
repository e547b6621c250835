#include "conversion/openprogress.h"

#include "ui_openprogress.h"

namespace {

const QPoint kLabelPlace(10, 90);
const QPoint kCountdownLabelPlace(30, 60);

QString countdownText(int seconds)
{
    return QStringLiteral("Your Systems will shut down in %1 seconds.").arg(seconds);
}

}  // namespace

openProgress::openProgress(QWidget* parent)
    : SkinnedDialog(parent, "skins/default/Progress.png", DialogDrag{false}),
      ui(new Ui::openProgress)
{
    ui->setupUi(this);
    ui->pushButtonCancel->hide();
    ui->pushButtonShutDown->hide();
    setWindowTitle(QStringLiteral("Open"));
    finishSkinnedSetup();
}

openProgress::~openProgress()
{
    delete ui;
}

int openProgress::value() const
{
    return ui->progressBarFileNum->value();
}

void openProgress::setValue(int value)
{
    ui->progressBarFileNum->setValue(value);
}

void openProgress::setRange(int minimum, int maximum)
{
    ui->progressBarFileNum->setRange(minimum, maximum);
}

void openProgress::setFileName(QString name)
{
    name.prepend(QStringLiteral("Add file: "));
    ui->labelFileNum->setText(name);
}

void openProgress::startShutDownCountdown()
{
    ui->progressBarFileNum->hide();
    ui->labeltext->setText(QStringLiteral("ShutDown"));
    ui->labelFileNum->move(kCountdownLabelPlace);
    ui->pushButtonCancel->show();
    ui->pushButtonShutDown->show();
    m_secondsLeft = kCountdownSeconds;
    ui->labelFileNum->setText(countdownText(m_secondsLeft));
    // No interval yet: the first tick comes as soon as exec() runs the event loop.
    m_shutTimer.setInterval(0);
    m_shutTimer.start();
    connect(&m_shutTimer, &QTimer::timeout, this, &openProgress::sdTimerSD,
            Qt::UniqueConnection);
}

void openProgress::sdTimerSD()
{
    m_shutTimer.stop();
    if (m_secondsLeft < 0) {
        on_pushButtonShutDown_clicked();
        return;
    }
    ui->labelFileNum->setText(countdownText(m_secondsLeft));
    --m_secondsLeft;
    m_shutTimer.start(m_tickInterval);
}

void openProgress::leaveCountdown()
{
    ui->labeltext->setText(QStringLiteral("Open"));
    ui->labelFileNum->move(kLabelPlace);
    ui->labelFileNum->clear();
    m_shutTimer.stop();
    ui->pushButtonCancel->hide();
    ui->pushButtonShutDown->hide();
}

void openProgress::on_pushButtonShutDown_clicked()
{
    leaveCountdown();
    accept();
}

void openProgress::on_pushButtonCancel_clicked()
{
    leaveCountdown();
    reject();
}

void openProgress::on_closeButton_clicked()
{
    close();
}

void openProgress::done(int result)
{
    m_shutTimer.stop();
    SkinnedDialog::done(result);
}
