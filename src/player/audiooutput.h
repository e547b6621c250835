#pragma once

#include <cstdint>

struct PlayerState;
struct AVStream;

// Bytes of silence handed to the device when there is nothing to play.
constexpr int kSilenceChunkBytes = 1024;
constexpr int kDeviceBufferSamples = 1024;
// Device buffers of silence after which the sound handed over before is taken as
// heard: SDL 1.2 keeps at most two buffers in the device.
constexpr int kQuietBuffersHeard = 4;

// Opens SDL's audio device for the player's audio decoder (signed 16-bit at the
// decoder's rate and at most two channels), makes the stream the player's sound
// and starts the device. -1 on failure, after the user has been told.
int startAudioOutput(PlayerState& player, AVStream* stream, int streamIndex);
// Aborts the audio queue, so a callback waiting for a packet returns, then closes
// the device and drops the converter.
void stopAudioOutput(PlayerState& player);

// SDL's audio callback: decodes, converts to the device's format and mixes.
void audioOutputCallback(void* player, uint8_t* stream, int len);

// Closes the audio of the current player, if any: its audio queue is aborted
// first, so a callback waiting for a packet returns and the close cannot hang.
void closePlayerAudio();
