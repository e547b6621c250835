// Steps for a program that builds the window in its own process and brings it to a
// state: each step waits for its condition (polled, never slept) and then acts.
#pragma once

#include <QMutexLocker>
#include <QTimer>

#include <functional>
#include <vector>

#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "ui_mainwindow.h"

struct ScenarioStep
{
    std::function<bool()> ready;
    std::function<void()> act;
};

class ScenarioSteps
{
public:
    // Runs the steps in turn from the event loop; an action that plays (and so blocks)
    // lets the next steps go on from the preview's loop.
    void start(std::vector<ScenarioStep> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (done() || !m_steps[m_next].ready())
                return;
            const auto act = m_steps[m_next++].act;
            if (done())
                m_poll.stop();
            act();
        });
        m_poll.start(kPollMs);
    }

    size_t next() const { return m_next; }
    bool done() const { return m_next >= m_steps.size(); }

private:
    static constexpr int kPollMs = 10;
    std::vector<ScenarioStep> m_steps;
    size_t m_next = 0;
    QTimer m_poll;
};

// The preview shows a picture of an open input.
inline bool previewPictureShown()
{
    QMutexLocker hold(&g_previewImageLock);
    return g_currentPlayer && g_currentPlayer->input_open && !g_previewImage.isNull();
}

// The preview stands at its end: paused there, Stop off and Play back.
inline bool previewEndShown(const Ui::MainWindow* ui)
{
    return g_currentPlayer && g_currentPlayer->is_paused && !ui->StopButton->isEnabled()
           && !ui->PlayButton->isHidden();
}
