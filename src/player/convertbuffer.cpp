#include "player/convertbuffer.h"

#include <QImage>

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {

constexpr size_t kAlign = 64;
constexpr size_t kSlackBytes = 64;
// Rows are written in groups of at most this many pixels.
constexpr int kGroupPixels = 64;

size_t roundUp(size_t bytes)
{
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

// Where each plane starts and how long its lines are; no planes when there is no
// such layout.
struct Layout
{
    int planes = 0;
    size_t offsets[ConvertBuffer::kMaxPlanes] = {};
    int lineSizes[ConvertBuffer::kMaxPlanes] = {};
    size_t total = 0;

    void add(int lineSize, size_t bytes)
    {
        offsets[planes] = total;
        lineSizes[planes] = lineSize;
        total += roundUp(bytes + lineSize + kSlackBytes);
        ++planes;
    }

    bool place(uint8_t* base, uint8_t* planePointers[], int planeLines[]) const
    {
        for (int i = 0; i < ConvertBuffer::kMaxPlanes; ++i) {
            planePointers[i] = i < planes && base ? base + offsets[i] : nullptr;
            if (planeLines)
                planeLines[i] = i < planes ? lineSizes[i] : 0;
        }
        return planes > 0 && base;
    }
};

Layout pictureLayout(AVPixelFormat format, int width, int height)
{
    Layout layout;
    int grouped[4];
    if (av_image_check_size(width, height, 0, nullptr) < 0 ||
        av_image_fill_linesizes(grouped, format, FFALIGN(width, kGroupPixels)) < 0)
        return layout;
    ptrdiff_t padded[4];
    for (int i = 0; i < 4; ++i)
        padded[i] = ptrdiff_t(roundUp(size_t(grouped[i])));
    size_t sizes[4];
    if (av_image_fill_plane_sizes(sizes, format, height, padded) < 0)
        return layout;
    for (int i = 0; i < 4 && sizes[i] > 0; ++i)
        layout.add(int(padded[i]), sizes[i]);
    return layout;
}

Layout sampleLayout(AVSampleFormat format, int channels, int samples)
{
    Layout layout;
    const int sampleSize = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    if (sampleSize <= 0 || channels <= 0 || samples < 0 || planes > ConvertBuffer::kMaxPlanes)
        return layout;
    const size_t line = size_t(samples) * sampleSize * (planar ? 1 : channels);
    for (int i = 0; i < planes; ++i)
        layout.add(0, line);
    return layout;
}

}  // namespace

size_t ConvertBuffer::pictureBytes(AVPixelFormat format, int width, int height)
{
    return pictureLayout(format, width, height).total;
}

size_t ConvertBuffer::sampleBytes(AVSampleFormat format, int channels, int samples)
{
    return sampleLayout(format, channels, samples).total;
}

bool ConvertBuffer::layOutPicture(uint8_t* base, AVPixelFormat format, int width, int height,
                                  uint8_t* planes[kMaxPlanes], int lineSizes[kMaxPlanes])
{
    return pictureLayout(format, width, height).place(base, planes, lineSizes);
}

bool ConvertBuffer::layOutSamples(uint8_t* base, AVSampleFormat format, int channels,
                                  int samples, uint8_t* planes[kMaxPlanes])
{
    return sampleLayout(format, channels, samples).place(base, planes, nullptr);
}

QImage ConvertBuffer::rgbImage(int width, int height)
{
    const Layout layout = pictureLayout(AV_PIX_FMT_RGB24, width, height);
    if (layout.planes == 0)
        return {};
    auto* memory = static_cast<uint8_t*>(av_malloc(layout.total));
    if (!memory)
        return {};
    QImage image(memory, width, height, layout.lineSizes[0], QImage::Format_RGB888, av_free, memory);
    if (image.isNull())
        av_free(memory);
    return image;
}

ConvertBuffer::~ConvertBuffer()
{
    av_free(m_memory);
}

bool ConvertBuffer::reserve(size_t bytes)
{
    std::fill(std::begin(m_planes), std::end(m_planes), nullptr);
    std::fill(std::begin(m_lineSizes), std::end(m_lineSizes), 0);
    if (bytes <= m_capacity)
        return true;
    av_freep(&m_memory);
    m_capacity = 0;
    m_memory = static_cast<uint8_t*>(av_malloc(bytes));
    if (!m_memory)
        return false;
    m_capacity = bytes;
    return true;
}

bool ConvertBuffer::fitPicture(AVPixelFormat format, int width, int height)
{
    const Layout layout = pictureLayout(format, width, height);
    return layout.planes > 0 && reserve(layout.total) && layout.place(m_memory, m_planes, m_lineSizes);
}

bool ConvertBuffer::fitSamples(AVSampleFormat format, int channels, int samples)
{
    const Layout layout = sampleLayout(format, channels, samples);
    return layout.planes > 0 && reserve(layout.total) && layout.place(m_memory, m_planes, m_lineSizes);
}

uint8_t* ConvertBuffer::fitBytes(size_t bytes)
{
    return reserve(bytes) ? m_memory : nullptr;
}
