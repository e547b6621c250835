#pragma once

struct AVFrame;
struct FrameSlot;
struct PlayerState;

// Thread entry: decodes the video packets into the picture ring; ends once its
// queue is aborted.
int videoDecodeThread(void* player);

// The wall-clock time at which the slot's picture is due; under frame_lock.
void computeTargetClock(PlayerState& player, FrameSlot& slot);
// The decoded picture becomes g_previewImage, then a pending snapshot is served.
void updatePreviewImage(PlayerState& player, const AVFrame& frame);
