#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct PlayerState;

// Shows text in a modal message box on the GUI thread, for a player thread that
// met a failure. Waits until the box is closed, or until the player is being
// stopped, or until giveUp (when given) is raised: the GUI thread may itself be
// waiting for this thread then.
void showWorkerBox(const PlayerState& player, const QString& text,
                   const std::atomic<int>* giveUp = nullptr);

// The box itself, on the GUI thread; returns once it is closed.
void runWorkerBox(const QString& text);

// Shows the box of a seek the user asked for and the input refused, on the GUI
// thread, given the serial of the player that refused it and the box's text; returns
// once the box is closed. The window sets it: it holds a playing preview behind the box.
// Returns the teller it replaces.
using RefusedSeekTeller = std::function<void(uint64_t serial, const QString& text)>;
RefusedSeekTeller setRefusedSeekTeller(RefusedSeekTeller teller);

// Hands the refusal to the teller (a plain box without one) and waits as
// showWorkerBox does.
void showRefusedSeekBox(const PlayerState& player, const QString& text);
