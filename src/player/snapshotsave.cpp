#include "player/snapshotsave.h"

#include "player/playerglobals.h"

void saveRequestedSnapshot()
{
    g_snapshotRequested = 0;
}
