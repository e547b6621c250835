#pragma once

// Bitmap subtitles in YUV: the palette conversion done once per decoded subtitle and
// the blend of one subtitle rectangle into a 4:2:0 picture.

#include <cstdint>

namespace subtitleblend {

// One palette entry, alpha 24..31, red 16..23, green 8..15, blue 0..7, turned into
// alpha, Y, Cb, Cr in the same places (studio range).
uint32_t rgbaToYuva(uint32_t argb);
void convertPalette(uint32_t* palette, int count);

// The three planes of a YV12 picture of width × height luma samples. Chroma sample
// (i, j) covers luma (2i, 2j) .. (2i + 1, 2j + 1); samples beyond chromaWidth ×
// chromaHeight (the planes of an odd-sized picture may stop short) are left alone.
struct Yv12Planes
{
    uint8_t* y;
    int yPitch;
    uint8_t* cb;
    int cbPitch;
    uint8_t* cr;
    int crPitch;
    int width;
    int height;
    int chromaWidth;
    int chromaHeight;
};

// A decoded bitmap subtitle rectangle with its palette already in YUVA.
struct BitmapRect
{
    int x;
    int y;
    int w;
    int h;
    const uint8_t* indices;  // one palette index a pixel
    int stride;              // bytes from one row of indices to the next
    const uint32_t* palette;
    int colors;              // palette entries; a larger index is transparent
};

// Blends the rectangle into the picture. One that sticks out on the left or top is
// moved inside; one larger than the picture loses its right or bottom part.
void blendRect(const Yv12Planes& picture, const BitmapRect& rect);

}  // namespace subtitleblend
