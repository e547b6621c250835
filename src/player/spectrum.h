#pragma once

// The arithmetic of the spectrum shown for files without video: which samples of the
// ring the next column analyses and how strong each frequency band of it is. The
// drawing of the column onto the SDL screen stays with the player.

#include <cstdint>

struct RDFTContext;

namespace spectrum {

// Length of the ring the audio callback copies its output samples into.
constexpr int kRingSamples = 131072;

// Transform sizes for a column of `viewHeight` rows: 2^bits = length = 2 × bins, with
// bins ≥ viewHeight. For 237 rows: 9, 256, 512.
struct Sizes
{
    int bits;
    int bins;
    int length;
};
Sizes sizesFor(int viewHeight);

// What the audio side last left in the ring; channels and rate are the audio
// device's, since the ring holds samples as they went to the device.
struct RingState
{
    const int16_t* samples;  // `size` interleaved samples
    int size;
    int writePos;            // next index the callback writes
    int channels;
    int sampleRate;
    int unsentBytes;         // bytes of the current chunk not yet handed to the device
    int64_t callbackTimeUs;  // when the last callback ran; 0 before the first one
};

// Ring index of the first sample of the next analysed block of `length` frames:
// the samples being heard now, at least one block behind the write position.
int windowStart(const RingState& ring, int64_t nowUs, int length);

// Strength of one band in the first two channels, 0..255; a mono ring gives b = a.
struct Bar
{
    uint8_t a;
    uint8_t b;
};

// Fills bars[y] for y = 0 .. viewHeight - 1 (band y, lowest first) from the block that
// starts at ring index `start`. `context` and `contextBits` are the playback's transform
// (none and 0 at first), kept from column to column and remade when the length
// changes. False, with nothing written, for an empty view, a ring without channels or
// samples, or a length the transform cannot take.
bool computeColumn(const RingState& ring, int start, int viewHeight, RDFTContext*& context,
                   int& contextBits, Bar* bars);

// Ends a playback's transform; safe on none.
void releaseTransform(RDFTContext*& context, int& contextBits);

// The x of the column after `column`: back to the left edge after the right one.
int nextColumn(int column, int viewLeft, int viewWidth);

}  // namespace spectrum
