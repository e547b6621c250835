#pragma once

// Decodes the subtitle stream's bitmap subtitles into the player's ring of four
// slots, their palettes turned into YUVA for the blend. Thread entry taking the
// PlayerState; ends when the subtitle queue is aborted.
int subtitleDecodeThread(void* player);
