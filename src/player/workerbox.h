#pragma once

#include <QString>

#include <atomic>

struct PlayerState;

// Shows text in a modal message box on the GUI thread, for a player thread that
// met a failure. Waits until the box is closed, or until the player is being
// stopped, or until giveUp (when given) is raised: the GUI thread may itself be
// waiting for this thread then.
void showWorkerBox(const PlayerState& player, const QString& text,
                   const std::atomic<int>* giveUp = nullptr);
