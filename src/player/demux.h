#pragma once

struct PlayerState;

// Queue limits of the read loop, in bytes as the queues count them.
constexpr int kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr int kMaxAudioQueueBytes = 320 * 1024;
constexpr int kMaxQueuedPackets = 5;

// Thread entry: opens the input and its streams, then reads packets into the
// queues until the player is stopped.
int demuxThread(void* player);
// 0 when the stream's decoder is open and its consumer runs, else -1.
int openStreamDecoder(PlayerState& player, int streamIndex);
void closeStreamDecoder(PlayerState& player, int streamIndex);
// Thread entry: asks the GUI thread for a picture refresh and notices the end.
int refreshTicker(void* player);
// FFmpeg's interrupt callback; the record is its opaque value.
int isPlayerAborting(void* player);
