#pragma once

// Saves g_previewImage when a snapshot was asked for; ends every preview update
// by clearing the request. Runs on the video decoding thread.
void saveRequestedSnapshot();
