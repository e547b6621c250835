// Pictures and sound through libswscale and libswresample into ConvertBuffer's
// layouts, as the decoders hand them over: nothing lands past the bytes the layout
// promises, and no plane spills into the next.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "player/convertbuffer.h"

namespace {

constexpr uint8_t kGuardByte = 0xA5;
constexpr size_t kGuardBytes = 256;
constexpr size_t kMaxFailuresShown = 20;

// The promised bytes, then guard bytes that nothing may touch.
class Guarded
{
public:
    explicit Guarded(size_t promised)
        : m_promised(promised), m_memory(static_cast<uint8_t*>(av_malloc(promised + kGuardBytes)))
    {
        std::memset(m_memory, kGuardByte, promised + kGuardBytes);
    }
    ~Guarded() { av_free(m_memory); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    uint8_t* base() const { return m_memory; }

    // Guard bytes written to, from the first one on; 0 when none.
    size_t touched() const
    {
        for (size_t i = 0; i < kGuardBytes; ++i) {
            if (m_memory[m_promised + i] != kGuardByte)
                return kGuardBytes - i;
        }
        return 0;
    }

private:
    size_t m_promised;
    uint8_t* m_memory;
};

std::string failuresText(const std::vector<std::string>& failures)
{
    std::string text;
    for (size_t i = 0; i < failures.size() && i < kMaxFailuresShown; ++i)
        text += failures[i] + "\n";
    return text + std::to_string(failures.size()) + " failing";
}

// ---- pictures ----

// A decoded picture with a pattern in every plane, allocated like a decoder's.
AVFrame* patternPicture(AVPixelFormat format, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        const int rows = p == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[p] + y * frame->linesize[p];
            for (int x = 0; x < frame->linesize[p]; ++x)
                row[x] = uint8_t(x * 7 + y * 13 + p * 50);
        }
    }
    return frame;
}

// The visible bytes of every plane, row after row.
std::vector<uint8_t> visibleBytes(AVPixelFormat format, int width, int height,
                                  const uint8_t* const planes[], const int lineSizes[])
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    std::vector<uint8_t> bytes;
    for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
        const int rows = p == 0 || p == 3 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        const int rowBytes = av_image_get_linesize(format, width, p);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* row = planes[p] + y * lineSizes[p];
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
    }
    return bytes;
}

// The same conversion into planes far apart with room to spare, to tell what the
// picture should look like.
std::vector<uint8_t> convertedApart(SwsContext* scaler, const AVFrame& source,
                                    AVPixelFormat format)
{
    uint8_t* planes[ConvertBuffer::kMaxPlanes] = {};
    int lineSizes[ConvertBuffer::kMaxPlanes] = {};
    av_image_fill_linesizes(lineSizes, format, source.width);
    std::vector<std::vector<uint8_t>> memory(4);
    for (int p = 0; p < 4 && lineSizes[p] > 0; ++p) {
        lineSizes[p] += 128;
        memory[p].resize(size_t(lineSizes[p]) * (source.height + 2));
        planes[p] = memory[p].data();
    }
    sws_scale(scaler, source.data, source.linesize, 0, source.height, planes, lineSizes);
    return visibleBytes(format, source.width, source.height, planes, lineSizes);
}

std::vector<int> tableWidths()
{
    std::vector<int> widths;
    for (int w = 1; w <= 64; ++w)
        widths.push_back(w);
    for (int w : {120, 300, 350, 351, 360, 426, 1000, 1080, 1366, 1920})
        widths.push_back(w);
    return widths;
}

TEST(ConvertBuffer, PicturesOfEveryWidthStayInsideTheirLayout)
{
    // What the decoders of our clips hand over: H.264, MPEG-4 and JPEG pictures.
    const AVPixelFormat sources[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                     AV_PIX_FMT_YUVJ444P};
    // The preview picture, the overlay, the edit helper's frames.
    const AVPixelFormat targets[] = {AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P};
    struct Shape
    {
        int width, height;
    };
    std::vector<Shape> shapes;
    for (int w : tableWidths()) {
        for (int h : {1, 7, 240})
            shapes.push_back({w, h});
    }
    shapes.push_back({351, 239});
    shapes.push_back({1080, 1920});

    av_log_set_level(AV_LOG_ERROR);  // the JPEG formats' range notice, once a scaler
    std::vector<std::string> failures;
    int converted = 0;
    SwsContext* scaler = nullptr;
    for (AVPixelFormat source : sources) {
        for (AVPixelFormat target : targets) {
            for (const Shape& shape : shapes) {
                const std::string name = std::string(av_get_pix_fmt_name(source)) + " to " +
                                         av_get_pix_fmt_name(target) + " " +
                                         std::to_string(shape.width) + "x" +
                                         std::to_string(shape.height);
                AVFrame* picture = patternPicture(source, shape.width, shape.height);
                scaler = sws_getCachedContext(scaler, shape.width, shape.height, source,
                                              shape.width, shape.height, target, SWS_BICUBIC,
                                              nullptr, nullptr, nullptr);
                if (!picture || !scaler) {
                    failures.push_back(name + ": no picture or scaler");
                    av_frame_free(&picture);
                    continue;
                }
                const std::vector<uint8_t> expected = convertedApart(scaler, *picture, target);

                Guarded memory(ConvertBuffer::pictureBytes(target, shape.width, shape.height));
                uint8_t* planes[ConvertBuffer::kMaxPlanes];
                int lineSizes[ConvertBuffer::kMaxPlanes];
                ASSERT_TRUE(ConvertBuffer::layOutPicture(memory.base(), target, shape.width,
                                                         shape.height, planes, lineSizes))
                    << name;
                sws_scale(scaler, picture->data, picture->linesize, 0, shape.height, planes,
                          lineSizes);
                ++converted;
                if (const size_t touched = memory.touched())
                    failures.push_back(name + ": " + std::to_string(touched) +
                                       " bytes written past the layout");
                if (visibleBytes(target, shape.width, shape.height, planes, lineSizes) != expected)
                    failures.push_back(name + ": a plane was overwritten");
                av_frame_free(&picture);
            }
        }
    }
    sws_freeContext(scaler);
    EXPECT_TRUE(failures.empty()) << failuresText(failures);
    EXPECT_EQ(converted, int(std::size(sources) * std::size(targets) * shapes.size()));
}

// ---- sound ----

TEST(ConvertBuffer, SoundOfOddSampleCountsStaysInsideItsLayout)
{
    struct Case
    {
        AVSampleFormat from;
        int fromChannels;
        int fromRate;
        int toChannels;
        int toRate;
    };
    // The decoders' formats to the device's s16, mono or stereo; the last two with
    // the rate changed too.
    const Case cases[] = {
        {AV_SAMPLE_FMT_FLTP, 2, 44100, 2, 44100}, {AV_SAMPLE_FMT_FLTP, 6, 48000, 2, 48000},
        {AV_SAMPLE_FMT_S16P, 1, 22050, 1, 22050}, {AV_SAMPLE_FMT_U8, 1, 8000, 1, 8000},
        {AV_SAMPLE_FMT_S32, 2, 48000, 2, 48000},  {AV_SAMPLE_FMT_FLT, 6, 48000, 2, 48000},
        {AV_SAMPLE_FMT_FLTP, 2, 44100, 2, 48000}, {AV_SAMPLE_FMT_S16, 1, 48000, 2, 32000},
    };
    const int counts[] = {1, 7, 33, 47, 1023, 1151, 4097, 0};  // 0 drains the converter

    std::vector<std::string> failures;
    for (const Case& c : cases) {
        AVChannelLayout inLayout;
        AVChannelLayout outLayout;
        av_channel_layout_default(&inLayout, c.fromChannels);
        av_channel_layout_default(&outLayout, c.toChannels);
        SwrContext* converter = nullptr;
        ASSERT_GE(swr_alloc_set_opts2(&converter, &outLayout, AV_SAMPLE_FMT_S16, c.toRate,
                                      &inLayout, c.from, c.fromRate, 0, nullptr),
                  0);
        ASSERT_GE(swr_init(converter), 0);
        for (int count : counts) {
            const std::string name = std::string(av_get_sample_fmt_name(c.from)) + " " +
                                     std::to_string(c.fromChannels) + "ch " +
                                     std::to_string(c.fromRate) + " to " +
                                     std::to_string(c.toChannels) + "ch " +
                                     std::to_string(c.toRate) + ", " + std::to_string(count);
            uint8_t** in = nullptr;
            if (count > 0) {
                ASSERT_GE(av_samples_alloc_array_and_samples(&in, nullptr, c.fromChannels, count,
                                                             c.from, 0),
                          0);
                const int inBytes = av_samples_get_buffer_size(nullptr, c.fromChannels, count,
                                                               c.from, 1);
                const int planes = av_sample_fmt_is_planar(c.from) ? c.fromChannels : 1;
                for (int p = 0; p < planes; ++p) {
                    for (int i = 0; i < inBytes / planes; ++i)
                        in[p][i] = uint8_t(i * 31 + p);
                }
            }
            const int room = swr_get_out_samples(converter, count);
            Guarded memory(ConvertBuffer::sampleBytes(AV_SAMPLE_FMT_S16, c.toChannels, room));
            uint8_t* out[ConvertBuffer::kMaxPlanes];
            ASSERT_TRUE(ConvertBuffer::layOutSamples(memory.base(), AV_SAMPLE_FMT_S16,
                                                     c.toChannels, room, out))
                << name;
            const int got = swr_convert(converter, out, room,
                                        const_cast<const uint8_t**>(in), count);
            if (got < 0 || got > room)
                failures.push_back(name + ": " + std::to_string(got) + " of room for " +
                                   std::to_string(room));
            if (const size_t touched = memory.touched())
                failures.push_back(name + ": " + std::to_string(touched) +
                                   " bytes written past the layout");
            if (in)
                av_freep(&in[0]);
            av_freep(&in);
        }
        swr_free(&converter);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
    }
    EXPECT_TRUE(failures.empty()) << failuresText(failures);
}

}  // namespace
