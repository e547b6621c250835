#include "player/spectrum.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avfft.h>
#include <libavutil/mem.h>
}

namespace spectrum {

namespace {

// Blocks up to this length live on the stack; only an unusually tall view allocates.
constexpr int kStackLength = 2048;

int wrap(int64_t index, int size)
{
    const int64_t r = index % size;
    return int(r < 0 ? r + size : r);
}

// Copies one channel's block out of the ring under a parabolic window (1 in the
// middle, 0 at the left end) and transforms it in place.
void fillBlock(const RingState& ring, int start, const Sizes& sizes, RDFTContext* context,
               float* block)
{
    int index = start;
    for (int x = 0; x < sizes.length; ++x) {
        const double w = double(x - sizes.bins) / sizes.bins;
        block[x] = float(ring.samples[index] * (1.0 - w * w));
        index += ring.channels;
        if (index >= ring.size)
            index -= ring.size;
    }
    av_rdft_calc(context, block);
}

uint8_t strength(const float* block, int bin, double scale)
{
    const double re = block[2 * bin];
    const double im = block[2 * bin + 1];
    const double value = std::sqrt(scale * std::sqrt(re * re + im * im));
    return uint8_t(std::min(int(value), 255));
}

}  // namespace

Sizes sizesFor(int viewHeight)
{
    int bits = 1;
    while ((int64_t(1) << bits) < 2 * int64_t(viewHeight))
        ++bits;
    return Sizes{bits, 1 << (bits - 1), 1 << bits};
}

int windowStart(const RingState& ring, int64_t nowUs, int length)
{
    if (ring.channels <= 0 || ring.size <= 0)
        return 0;
    int64_t delay = ring.unsentBytes / (2 * ring.channels);
    if (ring.callbackTimeUs != 0) {
        // The elapsed time is kept to 16 bits on purpose: callbacks come every few tens
        // of milliseconds, and a wrapped value only shifts the window, which the lower
        // limit below still keeps behind the writer.
        const int16_t elapsed = int16_t(uint16_t(nowUs - ring.callbackTimeUs));
        delay -= int64_t(elapsed) * ring.sampleRate / 1000000;
    }
    delay += 2 * length;
    delay = std::max<int64_t>(delay, length);
    return wrap(ring.writePos - delay * ring.channels, ring.size);
}

bool computeColumn(const RingState& ring, int start, int viewHeight, RDFTContext*& context,
                   int& contextBits, Bar* bars)
{
    // FFmpeg's real transform takes at most 2^16 points, enough for 32768 rows.
    if (viewHeight <= 0 || viewHeight > 32768 || ring.channels <= 0 || ring.size <= 0
        || !ring.samples)
        return false;
    const Sizes sizes = sizesFor(viewHeight);
    if (contextBits != sizes.bits || !context) {
        releaseTransform(context, contextBits);
        context = av_rdft_init(sizes.bits, DFT_R2C);
        if (!context)
            return false;
        contextBits = sizes.bits;
    }

    const int shown = std::min(ring.channels, 2);
    // FFmpeg's vector code wants its data aligned as av_malloc aligns it (up to 64
    // bytes with AVX-512); 16 bytes crash it.
    alignas(64) float stackBlocks[2][kStackLength];
    float* blocks[2] = {stackBlocks[0], stackBlocks[1]};
    float* heap = nullptr;
    if (sizes.length > kStackLength) {
        heap = static_cast<float*>(av_malloc(sizeof(float) * 2 * size_t(sizes.length)));
        if (!heap)
            return false;
        blocks[0] = heap;
        blocks[1] = heap + sizes.length;
    }
    for (int j = 0; j < shown; ++j)
        fillBlock(ring, wrap(int64_t(start) + j, ring.size), sizes, context, blocks[j]);

    const double scale = 1.0 / std::sqrt(double(sizes.bins));
    for (int y = 0; y < viewHeight; ++y) {
        bars[y].a = strength(blocks[0], y, scale);
        bars[y].b = shown > 1 ? strength(blocks[1], y, scale) : bars[y].a;
    }
    av_free(heap);
    return true;
}

void releaseTransform(RDFTContext*& context, int& contextBits)
{
    if (context)
        av_rdft_end(context);
    context = nullptr;
    contextBits = 0;
}

int nextColumn(int column, int viewLeft, int viewWidth)
{
    ++column;
    return column >= viewWidth ? viewLeft : column;
}

}  // namespace spectrum
