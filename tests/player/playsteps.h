// Steps that run one after another inside a preview's loop, for tests that act on
// the window while a clip plays.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "player/playerglobals.h"
#include "player/playerstate.h"

namespace playsteps {

// Bounds for what takes a second or less on a quiet machine, wide enough for one with
// four busy threads per processor: a test waits for the event, never for a time.
inline constexpr int kEventTimeoutMs = 90000;
inline constexpr int kStepTimeoutMs = kEventTimeoutMs;
inline constexpr int kPlayWatchdogMs = 180000;

// Steps run one after another from inside the player's loop: each waits for its
// condition (polled, never slept) and then acts. Actions run from a timer of their
// own, so one that plays (and so blocks) lets the next steps go on.
class Steps
{
public:
    struct Step
    {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit Steps(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { poll(); });
        m_tick.start(10);
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "playback did not end";
            g_playerStopRequested = 1;
        });
        m_watchdog.start(kPlayWatchdogMs);
        m_clock.start();
    }

    bool finished() const { return m_next >= m_steps.size() && !m_busy; }

private:
    void poll()
    {
        if (m_busy || m_next >= m_steps.size())
            return;
        const Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (m_clock.elapsed() > kStepTimeoutMs) {
                ADD_FAILURE() << "step \"" << step.name << "\" never became ready";
                m_next = m_steps.size();
                g_playerStopRequested = 1;
            }
            return;
        }
        auto act = step.act;
        ++m_next;
        m_busy = true;
        QTimer::singleShot(0, [this, act] {
            m_busy = false;
            m_clock.restart();
            if (act)
                act();
        });
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    QTimer m_tick;
    QTimer m_watchdog;
    QElapsedTimer m_clock;
};

inline bool always()
{
    return true;
}

// True once ms milliseconds have passed since the first call.
inline std::function<bool()> afterMs(int ms)
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock, ms] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed() >= ms;
    };
}

inline bool playerPaused()
{
    return g_currentPlayer && g_currentPlayer->is_paused;
}

inline bool pictureShown()
{
    QMutexLocker hold(&g_previewImageLock);
    return g_currentPlayer && g_currentPlayer->input_open && !g_previewImage.isNull();
}

inline void endPlayback()
{
    g_playerStopRequested = 1;
}

}  // namespace playsteps
