#pragma once

struct AVFrame;
struct FrameSlot;
struct PlayerState;

// Thread entry: decodes the video packets into the picture ring; ends once its
// queue is aborted.
int videoDecodeThread(void* player);

// The wall-clock time at which the slot's picture is due; under frame_lock.
void computeTargetClock(PlayerState& player, FrameSlot& slot);
// The decoded picture becomes the slot's preview picture, then a pending snapshot of
// it is served.
void updatePreviewImage(PlayerState& player, FrameSlot& slot, const AVFrame& frame);
