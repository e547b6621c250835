#pragma once

struct PlayerState;
struct SubtitleSlot;

// Hands the due picture (or, without video, the spectrum) to the screen side.
void displayCurrentFrame(PlayerState& player);
// Frees the subtitle held by a slot of the subtitle ring.
void releaseSubtitleSlot(SubtitleSlot& slot);
