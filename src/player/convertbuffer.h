#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

class QImage;

// Memory that libswscale and libswresample convert into. Their x86 code writes a row
// in whole groups of pixels, dozens of bytes past its last one, sometimes after the
// next row was written: every line here holds its row rounded up to 64 pixels and
// then to 64 bytes, and every plane is followed by one more line and 64 bytes.
class ConvertBuffer
{
public:
    static constexpr int kMaxPlanes = AV_NUM_DATA_POINTERS;

    // Bytes a picture or a run of samples takes, slack included; 0 when libavutil
    // knows no such layout.
    static size_t pictureBytes(AVPixelFormat format, int width, int height);
    static size_t sampleBytes(AVSampleFormat format, int channels, int samples);
    // Points the planes into memory of that many bytes at base, which is 64-byte
    // aligned; false when there is no such layout. Unused planes become null.
    static bool layOutPicture(uint8_t* base, AVPixelFormat format, int width, int height,
                              uint8_t* planes[kMaxPlanes], int lineSizes[kMaxPlanes]);
    static bool layOutSamples(uint8_t* base, AVSampleFormat format, int channels, int samples,
                              uint8_t* planes[kMaxPlanes]);

    // A Format_RGB888 picture of width × height laid out like pictureBytes says; the
    // image frees its memory when its last copy goes. Null when out of memory.
    static QImage rgbImage(int width, int height);

    ConvertBuffer() = default;
    ~ConvertBuffer();
    ConvertBuffer(const ConvertBuffer&) = delete;
    ConvertBuffer& operator=(const ConvertBuffer&) = delete;

    // Lays the buffer out for a picture or for samples, growing it when it is too
    // small (the earlier content is then lost); false without such a layout or memory.
    bool fitPicture(AVPixelFormat format, int width, int height);
    bool fitSamples(AVSampleFormat format, int channels, int samples);
    // At least `bytes` plain bytes; null when out of memory.
    uint8_t* fitBytes(size_t bytes);

    uint8_t* const* planes() const { return m_planes; }
    const int* lineSizes() const { return m_lineSizes; }
    uint8_t* data() const { return m_memory; }

private:
    bool reserve(size_t bytes);

    uint8_t* m_memory = nullptr;
    size_t m_capacity = 0;
    uint8_t* m_planes[kMaxPlanes] = {};
    int m_lineSizes[kMaxPlanes] = {};
};
