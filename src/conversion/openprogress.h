#pragma once

#include <QTimer>

#include "dialogs/skinneddialog.h"

namespace Ui {
class openProgress;
}

// Two uses of one small dialog: the progress of adding files (shown without a modal
// loop), and the countdown before the computer is shut down after a run (run with
// exec(): Accepted shuts down, Rejected does not).
class openProgress : public SkinnedDialog
{
    Q_OBJECT

public:
    static constexpr int kCountdownSeconds = 30;
    static constexpr int kSecondMs = 1000;

    explicit openProgress(QWidget* parent = nullptr);
    ~openProgress() override;

    Ui::openProgress* form() const { return ui; }

    // Adding.
    int value() const;
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setFileName(QString name);

    // Countdown: shows 30 at once, one less every second down to 0, and accepts the
    // dialog a second after 0. The caller then runs exec().
    void startShutDownCountdown();
    int secondsLeft() const { return m_secondsLeft; }
    // Length of one countdown second; tests shorten it.
    void setTickInterval(int ms) { m_tickInterval = ms; }

public slots:
    void sdTimerSD();
    void on_pushButtonShutDown_clicked();
    void on_pushButtonCancel_clicked();
    void on_closeButton_clicked();

public:
    // A countdown ended any way stops ticking, so a closed dialog never accepts later.
    void done(int result) override;

private:
    void leaveCountdown();

    QTimer m_shutTimer;
    int m_secondsLeft = 0;
    int m_tickInterval = kSecondMs;
    Ui::openProgress* ui;
};
