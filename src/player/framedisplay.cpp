#include "player/framedisplay.h"

#include "player/playerstate.h"

void displayCurrentFrame(PlayerState&)
{
    // Pictures reach the user as g_previewImage; nothing is drawn here yet.
}

void releaseSubtitleSlot(SubtitleSlot& slot)
{
    avsubtitle_free(&slot.decoded);
}
