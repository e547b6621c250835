#include "player/subtitleblend.h"

#include <algorithm>

namespace subtitleblend {

namespace {

// A palette index the palette does not hold: fully transparent black.
constexpr uint32_t kTransparent = (16u << 16) | (128u << 8) | 128u;

constexpr uint32_t alphaOf(uint32_t yuva) { return yuva >> 24; }
constexpr uint32_t lumaOf(uint32_t yuva) { return (yuva >> 16) & 0xff; }
constexpr uint32_t cbOf(uint32_t yuva) { return (yuva >> 8) & 0xff; }
constexpr uint32_t crOf(uint32_t yuva) { return yuva & 0xff; }

uint32_t entryAt(const BitmapRect& rect, int px, int py)
{
    const uint8_t index = rect.indices[py * rect.stride + px];
    return index < rect.colors && rect.palette ? rect.palette[index] : kTransparent;
}

uint8_t mixChroma(uint32_t below, int shift, uint32_t alpha, uint32_t sum)
{
    return uint8_t(((below << shift) * (255 - alpha) + sum * alpha) / (255u << shift));
}

}  // namespace

uint32_t rgbaToYuva(uint32_t argb)
{
    const int r = int((argb >> 16) & 0xff);
    const int g = int((argb >> 8) & 0xff);
    const int b = int(argb & 0xff);
    // Fixed point with 10 fraction bits; >> on a negative sum rounds toward minus infinity.
    const int y = (263 * r + 516 * g + 100 * b + 16896) >> 10;
    const int cb = ((-152 * r - 298 * g + 450 * b + 511) >> 10) + 128;
    const int cr = ((450 * r - 377 * g - 73 * b + 511) >> 10) + 128;
    return (argb & 0xff000000u) | (uint32_t(y) << 16) | (uint32_t(cb) << 8) | uint32_t(cr);
}

void convertPalette(uint32_t* palette, int count)
{
    for (int i = 0; i < count; ++i)
        palette[i] = rgbaToYuva(palette[i]);
}

void blendRect(const Yv12Planes& picture, const BitmapRect& rect)
{
    if (!picture.y || !picture.cb || !picture.cr || !rect.indices)
        return;
    const int w = std::clamp(rect.w, 0, std::max(picture.width, 0));
    const int h = std::clamp(rect.h, 0, std::max(picture.height, 0));
    if (w == 0 || h == 0)
        return;
    const int left = std::clamp(rect.x, 0, picture.width - w);
    const int top = std::clamp(rect.y, 0, picture.height - h);

    for (int py = 0; py < h; ++py) {
        uint8_t* row = picture.y + (top + py) * picture.yPitch + left;
        for (int px = 0; px < w; ++px) {
            const uint32_t e = entryAt(rect, px, py);
            const uint32_t alpha = alphaOf(e);
            row[px] = uint8_t((row[px] * (255 - alpha) + lumaOf(e) * alpha) / 255);
        }
    }

    const int right = left + w;   // one past the last drawn column
    const int bottom = top + h;
    const int lastI = std::min((right - 1) / 2, picture.chromaWidth - 1);
    const int lastJ = std::min((bottom - 1) / 2, picture.chromaHeight - 1);
    for (int j = top / 2; j <= lastJ; ++j) {
        for (int i = left / 2; i <= lastI; ++i) {
            int n = 0;
            uint32_t alphaSum = 0, cbSum = 0, crSum = 0;
            for (int ly = 2 * j; ly < 2 * j + 2; ++ly) {
                for (int lx = 2 * i; lx < 2 * i + 2; ++lx) {
                    if (lx < left || lx >= right || ly < top || ly >= bottom)
                        continue;
                    const uint32_t e = entryAt(rect, lx - left, ly - top);
                    ++n;
                    alphaSum += alphaOf(e);
                    cbSum += cbOf(e);
                    crSum += crOf(e);
                }
            }
            // An edge sample only partly under the rectangle gets a weaker alpha.
            const int shift = n == 4 ? 2 : n == 2 ? 1 : 0;
            const uint32_t alpha = alphaSum >> 2;
            uint8_t& cb = picture.cb[j * picture.cbPitch + i];
            uint8_t& cr = picture.cr[j * picture.crPitch + i];
            cb = mixChroma(cb, shift, alpha, cbSum);
            cr = mixChroma(cr, shift, alpha, crSum);
        }
    }
}

}  // namespace subtitleblend
