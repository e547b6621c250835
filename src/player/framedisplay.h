#pragma once

class MovieSurface;
struct PlayerState;
struct SubtitleSlot;

// The preview area SDL draws the spectrum into; set once by the main window.
void setSpectrumSurface(MovieSurface* surface);

// The display step of a refresh tick, on the GUI thread: without usable video it
// draws the next spectrum column; with video it blends the due subtitle into the
// presented picture's overlay (never shown: the window paints g_previewImage).
void displayCurrentFrame(PlayerState& player);

// One column of the spectrum onto the SDL screen, then the next x.
void drawAudioVisual(PlayerState& player);

// Frees the subtitle held by a slot of the subtitle ring and clears it.
void releaseSubtitleSlot(SubtitleSlot& slot);
