#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLayout>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mainwindow/moviesurface.h"
#include "player/previewrules.h"
#include "player/snapshotwriter.h"
#include "player/spectrum.h"
#include "player/subtitleblend.h"
#include "ui_mainwindow.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// ---- where the picture goes ----

TEST(PreviewPicture, FitsThePictureAtItsDisplayShapeWithBarsAroundIt)
{
    struct Case
    {
        QSize picture;
        double pixelAspect;
        QRectF target;
    };
    const Case cases[] = {
        {{1920, 1080}, 1.0, {542, 174, 297, 167.0625}},
        {{1280, 720}, 1.0, {542, 174, 297, 167.0625}},
        {{640, 480}, 1.0, {542, 146.5, 297, 222.75}},
        // Narrower than the box: full height, centred, bars at the sides.
        {{720, 576}, 1.0, {542.5, 139, 296.25, 237}},
        {{500, 500}, 1.0, {572, 139, 237, 237}},
        {{1080, 1920}, 1.0, {624, 139, 133.3125, 237}},
        {{100, 400}, 1.0, {661, 139, 59.25, 237}},
        // A DVD picture flagged 16:9 is as wide as a 16:9 one, and 4:3 as 4:3.
        {{720, 576}, 64.0 / 45, {542, 174, 297, 167.0625}},
        {{720, 576}, 16.0 / 15, {542, 146.5, 297, 222.75}},
        // Anamorphic HD: 1440 pixels shown 1920 wide.
        {{1440, 1080}, 4.0 / 3, {542, 174, 297, 167.0625}},
        // No usable shape: square pixels.
        {{500, 500}, 0.0, {572, 139, 237, 237}},
        {{0, 0}, 1.0, {}},
        {{640, 0}, 1.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewrules::pictureTarget(c.picture, c.pixelAspect), c.target)
            << c.picture.width() << "x" << c.picture.height() << " at " << c.pixelAspect;
}

TEST(PreviewPicture, PixelShapeOfTheUprightPicture)
{
    struct Case
    {
        int num, den, turn;
        double aspect;
    };
    const Case cases[] = {
        {1, 1, 0, 1.0},   {64, 45, 0, 64.0 / 45}, {64, 45, 180, 64.0 / 45},
        // Turned sideways, the pixel's width becomes its height.
        {64, 45, 90, 45.0 / 64}, {4, 3, 270, 0.75}, {1, 1, 90, 1.0},
        // Unknown (0/1) or senseless ratios: square.
        {0, 1, 0, 1.0},   {0, 0, 90, 1.0},        {-4, 3, 0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(previewrules::uprightPixelAspect(c.num, c.den, c.turn), c.aspect)
            << c.num << "/" << c.den << " turned " << c.turn;
}

TEST(PreviewPicture, BoxIsTheMovieWidgetsRectangleInTheWindow)
{
    QMainWindow window;
    Ui::MainWindow form;
    form.setupUi(&window);
    // As the main window has them: no menu bar, no tool bar.
    form.menuBar->hide();
    form.mainToolBar->hide();
    window.layout()->activate();
    const QRect movie(form.MovieWidget->mapTo(&window, QPoint(0, 0)),
                      form.MovieWidget->size());
    EXPECT_EQ(QRectF(movie), previewrules::previewBox());
    EXPECT_EQ(QRect(form.widgetTryMovie->mapTo(&window, QPoint(0, 0)),
                    form.widgetTryMovie->size()),
              movie);
}

// ---- snapshot names ----

TEST(SnapshotName, TakesTheFirstFreeNumber)
{
    struct Case
    {
        QStringList present;
        QString ext;
        QString expected;
    };
    const Case cases[] = {
        {{}, ".bmp", "pic0.bmp"},
        {{"pic1.bmp"}, ".bmp", "pic0.bmp"},  // gaps are filled
        {{"pic0.bmp", "pic1.bmp", "pic3.bmp"}, ".bmp", "pic2.bmp"},
        {{"pic0.png"}, ".bmp", "pic0.bmp"},  // other formats do not count
        {{"pic0.jpg", "pic1.jpg", "pic2.jpg", "pic3.jpg", "pic4.jpg", "pic5.jpg", "pic6.jpg",
          "pic7.jpg", "pic8.jpg", "pic9.jpg", "pic10.jpg", "pic11.jpg"},
         ".jpg", "pic12.jpg"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.present) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(previewrules::nextSnapshotPath(dir.path(), c.ext),
                  dir.path() + "/" + c.expected)
            << c.present.join(",").toStdString();
    }
}

TEST(SnapshotName, AddsASeparatorOnlyWhereTheFolderHasOne)
{
    QTemporaryDir dir;
    const struct
    {
        QString folder;
        QString expected;
    } cases[] = {
        {dir.path(), dir.path() + "/pic0.bmp"},
        {dir.path() + "/", dir.path() + "/pic0.bmp"},
        {"/zelmo-no-such-folder", "/zelmo-no-such-folder/pic0.bmp"},  // "/" in first place
        {"zelmo-no-such-folder", "zelmo-no-such-folderpic0.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewrules::nextSnapshotPath(c.folder, ".bmp"), c.expected)
            << c.folder.toStdString();
}

// ---- time label, poll and seek ----

TEST(TimeLabel, ShowsPositionWithinTheDuration)
{
    const struct
    {
        bool hasRow;
        std::optional<int> duration;
        double position;
        const char* text;
    } cases[] = {
        {false, 3, 1.5, "00:00:00 / 00:00:00"},
        {true, 3, 0, "00:00:00 / 00:00:03"},
        {true, 3600, 61.9, "00:01:01 / 01:00:00"},  // truncated
        {true, 3, 4.2, "00:00:03 / 00:00:03"},      // never past the duration
        {true, 3, 1e15, "00:00:03 / 00:00:03"},
        {true, 3, -0.5, "00:00:00 / 00:00:03"},
        {true, 3, -42, "00:00:00 / 00:00:03"},
        {true, 3, std::nan(""), "00:00:00 / 00:00:03"},
        {true, 0, 0.6, "00:00:00 / 00:00:00"},      // a clip shorter than a second
        // An unknown length (a raw camera stream) reads as unknown, and the position
        // counts on.
        {true, std::nullopt, 75.4, "00:01:15 / --:--:--"},
        {true, std::nullopt, -2, "00:00:00 / --:--:--"},
        {true, std::nullopt, std::nan(""), "00:00:00 / --:--:--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewrules::timeLabelText(c.hasRow, c.duration, c.position), c.text)
            << c.hasRow << " " << c.duration.value_or(-1) << " " << c.position;
}

TEST(PositionPoll, DropsWholeStartSecondsAndScalesToTheSlider)
{
    const struct
    {
        double clock;
        int64_t startUs;
        int64_t durationUs;
        double position;
        int slider;
    } cases[] = {
        {70.5, 10'400'000, 120'000'000, 60.5, 50},  // a file whose timestamps start at 10.4 s
        {0.5, 999'999, 3'000'000, 0.5, 16},         // less than a second of start is kept
        {1.5, AV_NOPTS_VALUE, 3'000'000, 1.5, 50},
        {0.5, 0, 999'999, 0.5, 0},                  // shorter than a second
        {0.5, 0, AV_NOPTS_VALUE, 0.5, 0},
        {3.5, 0, 3'000'000, 3.5, 100},
        {3.2, 0, 3'700'000, 3.2, 86},               // the fraction of the last second counts
        {-2.0, 0, 3'000'000, -2.0, 0},
    };
    for (const auto& c : cases) {
        const double position = previewrules::filePosition(c.clock, c.startUs);
        EXPECT_DOUBLE_EQ(position, c.position) << c.clock << " " << c.startUs;
        EXPECT_EQ(previewrules::sliderValue(position, c.durationUs), c.slider)
            << position << " " << c.durationUs;
    }
}

TEST(SeekDrag, TargetsTheShareOfTheDurationFromTheStart)
{
    const struct
    {
        int64_t startUs;
        int64_t durationUs;
        int value;
        std::optional<int64_t> target;
    } cases[] = {
        {0, 3'000'000, 50, 1'500'000},
        {AV_NOPTS_VALUE, 3'000'000, 50, 1'500'000},
        {1'400'000, 10'000'000, 50, 6'400'000},  // late-starting files land in the file
        {1'400'000, 10'000'000, 0, 1'400'000},
        {1'400'000, 10'000'000, 100, 11'400'000},
        {0, 3'000'001, 33, 990'000},             // truncated toward zero
        {0, 0, 50, std::nullopt},
        {0, AV_NOPTS_VALUE, 50, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewrules::seekTarget(c.startUs, c.durationUs, c.value), c.target)
            << c.startUs << " " << c.durationUs << " " << c.value;
}

// ---- spectrum ----

TEST(SpectrumSizes, CoverTheViewHeight)
{
    const struct
    {
        int height;
        int bits, bins, length;
    } cases[] = {
        {237, 9, 256, 512}, {256, 9, 256, 512}, {257, 10, 512, 1024}, {1, 1, 1, 2},
    };
    for (const auto& c : cases) {
        const spectrum::Sizes s = spectrum::sizesFor(c.height);
        EXPECT_EQ(s.bits, c.bits) << c.height;
        EXPECT_EQ(s.bins, c.bins) << c.height;
        EXPECT_EQ(s.length, c.length) << c.height;
    }
}

TEST(SpectrumWindow, StartsAtWhatIsHeardAndStaysBehindTheWriter)
{
    const struct
    {
        const char* what;
        int writePos, channels, rate, unsentBytes;
        int64_t callbackUs, nowUs;
        int start;
    } cases[] = {
        // delay = 4000 / 4 + 2 * 512 = 2024 frames
        {"no callback yet", 10000, 2, 48000, 4000, 0, 5'000'000, 10000 - 2 * 2024},
        // 10 ms since the callback: 480 frames fewer
        {"elapsed", 10000, 2, 48000, 4000, 1'000'000, 1'010'000, 10000 - 2 * 1544},
        // 30 ms since the callback would put the block past the writer
        {"lower limit", 10000, 2, 48000, 0, 1'000'000, 1'030'000, 10000 - 2 * 512},
        // 40 ms is kept to 16 bits: -25536 us, 1225 frames further back
        {"16-bit elapsed", 10000, 2, 48000, 0, 1'000'000, 1'040'000, 10000 - 2 * 2249},
        {"wrap", 100, 2, 48000, 0, 0, 0, 131072 + 100 - 2 * 1024},
        {"six channels", 20000, 6, 48000, 12000, 0, 0, 20000 - 6 * 2024},
    };
    for (const auto& c : cases) {
        const spectrum::RingState ring{nullptr,    spectrum::kRingSamples, c.writePos,
                                       c.channels, c.rate,                 c.unsentBytes,
                                       c.callbackUs};
        EXPECT_EQ(spectrum::windowStart(ring, c.nowUs, 512), c.start) << c.what;
    }
}

// A ring holding, per channel, a sine of the given bin (0 for silence) for the block
// that starts at `start`, so a block that wraps round the ring's end stays continuous.
struct SineRing
{
    std::vector<int16_t> samples = std::vector<int16_t>(spectrum::kRingSamples);
    spectrum::RingState state(int channels) const
    {
        return {samples.data(), int(samples.size()), 0, channels, 48000, 0, 0};
    }
    void fill(int start, const std::vector<int>& bins, double amplitude)
    {
        const int channels = int(bins.size());
        for (int k = 0; k < 512; ++k) {
            for (int ch = 0; ch < channels; ++ch) {
                const double v = bins[ch] ? amplitude * std::sin(2 * M_PI * bins[ch] * k / 512) : 0;
                samples[(start + k * channels + ch) % samples.size()] = int16_t(v);
            }
        }
    }
};

int loudestRow(const std::vector<spectrum::Bar>& bars, uint8_t spectrum::Bar::*part)
{
    int best = 0;
    for (int y = 1; y < int(bars.size()); ++y)
        if (bars[y].*part > bars[best].*part)
            best = y;
    return best;
}

TEST(SpectrumColumn, PutsEachOfTheFirstTwoChannelsBandsInItsRow)
{
    const struct
    {
        const char* what;
        int start;
        std::vector<int> bins;  // per channel
    } cases[] = {
        {"stereo", 1000, {40, 100}},
        {"three channels, the third not shown", 1000, {40, 100, 200}},
        {"block wrapping round the ring", spectrum::kRingSamples - 301, {40, 100, 200}},
    };
    for (const auto& c : cases) {
        SineRing ring;
        ring.fill(c.start, c.bins, 300);
        RDFTContext* context = nullptr;
        int bits = 0;
        std::vector<spectrum::Bar> bars(237);
        ASSERT_TRUE(spectrum::computeColumn(ring.state(int(c.bins.size())), c.start, 237,
                                            context, bits, bars.data()))
            << c.what;
        EXPECT_EQ(loudestRow(bars, &spectrum::Bar::a), 40) << c.what;
        EXPECT_EQ(loudestRow(bars, &spectrum::Bar::b), 100) << c.what;
        EXPECT_LT(bars[200].a + bars[200].b, 8) << c.what;
        EXPECT_LT(bars[100].a * 4, bars[40].a) << c.what;
        spectrum::releaseTransform(context, bits);
    }
}

TEST(SpectrumColumn, SilenceIsBlackLoudnessSaturatesMonoRepeats)
{
    SineRing ring;
    RDFTContext* context = nullptr;
    int bits = 0;
    std::vector<spectrum::Bar> bars(237, spectrum::Bar{7, 7});
    ASSERT_TRUE(spectrum::computeColumn(ring.state(2), 0, 237, context, bits, bars.data()));
    for (const spectrum::Bar& bar : bars)
        ASSERT_EQ(bar.a + bar.b, 0);

    ring.fill(0, {60}, 32767);
    ASSERT_TRUE(spectrum::computeColumn(ring.state(1), 0, 237, context, bits, bars.data()));
    EXPECT_EQ(bars[60].a, 255);
    for (int y = 0; y < 237; ++y)
        ASSERT_EQ(bars[y].b, bars[y].a) << y;
    EXPECT_EQ(bits, 9);

    // A new height remakes the transform; one it cannot take draws nothing.
    ASSERT_TRUE(spectrum::computeColumn(ring.state(1), 0, 100, context, bits, bars.data()));
    EXPECT_EQ(bits, 8);
    EXPECT_FALSE(spectrum::computeColumn(ring.state(1), 0, 0, context, bits, bars.data()));
    EXPECT_FALSE(spectrum::computeColumn(ring.state(0), 0, 237, context, bits, bars.data()));
    spectrum::releaseTransform(context, bits);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(bits, 0);
}

TEST(SpectrumColumn, NextColumnWrapsAfterTheRightEdge)
{
    EXPECT_EQ(spectrum::nextColumn(0, 0, 297), 1);
    EXPECT_EQ(spectrum::nextColumn(295, 0, 297), 296);
    EXPECT_EQ(spectrum::nextColumn(296, 0, 297), 0);
}

// ---- subtitles ----

TEST(SubtitlePalette, ConvertsToStudioRangeYuvKeepingAlpha)
{
    const struct
    {
        uint32_t argb, yuva;
    } cases[] = {
        {0xffffffff, 0xffeb8080},  // white: 235, 128, 128
        {0xff000000, 0xff108080},  // black: 16, 128, 128
        {0x40ffffff, 0x40eb8080},
        {0xffff0000, 0xff515af0},  // red: Cb rounds toward minus infinity (-37.4 -> -38)
        {0xff0000ff, 0xff29f06e},  // blue
    };
    for (const auto& c : cases)
        EXPECT_EQ(subtitleblend::rgbaToYuva(c.argb), c.yuva) << std::hex << c.argb;

    uint32_t palette[] = {0xffffffff, 0xff000000, 0xffffffff};
    subtitleblend::convertPalette(palette, 2);
    EXPECT_EQ(palette[0], 0xffeb8080u);
    EXPECT_EQ(palette[1], 0xff108080u);
    EXPECT_EQ(palette[2], 0xffffffffu);  // beyond the count
}

// An 8 x 6 YV12 picture of luma 100, Cb 50, Cr 200, with a guard byte after each
// chroma row and a guard row below each chroma plane.
struct Picture
{
    static constexpr int W = 8, H = 6, CW = 4, CH = 3, CP = CW + 1;
    std::vector<uint8_t> y = std::vector<uint8_t>(W * H, 100);
    std::vector<uint8_t> cb = std::vector<uint8_t>(CP * (CH + 1), 50);
    std::vector<uint8_t> cr = std::vector<uint8_t>(CP * (CH + 1), 200);
    subtitleblend::Yv12Planes planes(int width = W, int height = H, int chromaWidth = CW,
                                     int chromaHeight = CH)
    {
        return {y.data(), W, cb.data(), CP, cr.data(), CP, width, height, chromaWidth,
                chromaHeight};
    }
    int luma(int x, int row) const { return y[row * W + x]; }
    int blue(int i, int j) const { return cb[j * CP + i]; }
    int red(int i, int j) const { return cr[j * CP + i]; }
};

// Palette in YUVA: transparent, opaque white, opaque red.
constexpr uint32_t kPalette[] = {0x00108080, 0xffeb8080, 0xff515af0};

subtitleblend::BitmapRect rectOf(int x, int y, int w, int h, const std::vector<uint8_t>& indices,
                                 int colors = 3)
{
    return {x, y, w, h, indices.data(), w, kPalette, colors};
}

TEST(SubtitleBlend, TransparentEntriesAndIndexesBeyondThePaletteLeaveThePicture)
{
    const struct
    {
        const char* what;
        uint8_t index;
        int colors;
    } cases[] = {{"alpha 0", 0, 3}, {"beyond the palette", 5, 3}, {"beyond a short one", 1, 1}};
    for (const auto& c : cases) {
        Picture p;
        const Picture untouched;
        subtitleblend::blendRect(p.planes(), rectOf(1, 1, 5, 3, std::vector<uint8_t>(15, c.index),
                                                    c.colors));
        EXPECT_EQ(p.y, untouched.y) << c.what;
        EXPECT_EQ(p.cb, untouched.cb) << c.what;
        EXPECT_EQ(p.cr, untouched.cr) << c.what;
    }
}

TEST(SubtitleBlend, OpaqueEntryWritesItsColourAndOddEdgesWeakenChroma)
{
    Picture p;
    // A white 2 x 2 block on chroma sample (1, 1), and a white 3 x 1 line at x 1, y 5.
    subtitleblend::blendRect(p.planes(), rectOf(2, 2, 2, 2, std::vector<uint8_t>(4, 1)));
    subtitleblend::blendRect(p.planes(), rectOf(1, 5, 3, 1, std::vector<uint8_t>(3, 1)));

    for (const QPoint& at : {QPoint(2, 2), QPoint(3, 3), QPoint(1, 5), QPoint(3, 5)})
        EXPECT_EQ(p.luma(at.x(), at.y()), 235) << at.x() << "," << at.y();
    for (const QPoint& at : {QPoint(1, 2), QPoint(4, 3), QPoint(0, 5), QPoint(4, 5)})
        EXPECT_EQ(p.luma(at.x(), at.y()), 100) << at.x() << "," << at.y();

    const struct
    {
        int i, j, blue, red;
    } chroma[] = {
        {1, 1, 128, 128},  // four drawn pixels: the palette's own chroma
        {0, 2, 69, 182},   // one drawn pixel: alpha 255 >> 2 = 63
        {1, 2, 88, 164},   // two drawn pixels: alpha 510 >> 2 = 127, shift 1
        {2, 2, 50, 200},   // none
        {0, 1, 50, 200},
    };
    for (const auto& c : chroma) {
        EXPECT_EQ(p.blue(c.i, c.j), c.blue) << c.i << "," << c.j;
        EXPECT_EQ(p.red(c.i, c.j), c.red) << c.i << "," << c.j;
    }
}

TEST(SubtitleBlend, MovesRectanglesInsideAndCutsOversizedOnes)
{
    {
        // Sticks out on the left and bottom: drawn whole at (0, 2). First row white, then red.
        Picture p;
        std::vector<uint8_t> indices(16, 2);
        std::fill(indices.begin(), indices.begin() + 4, 1);
        subtitleblend::blendRect(p.planes(), rectOf(-3, 4, 4, 4, indices));
        EXPECT_EQ(p.luma(0, 2), 235);
        EXPECT_EQ(p.luma(3, 2), 235);
        EXPECT_EQ(p.luma(0, 3), 81);
        EXPECT_EQ(p.luma(3, 5), 81);
        EXPECT_EQ(p.luma(4, 2), 100);
        EXPECT_EQ(p.luma(0, 1), 100);
    }
    {
        // Wider than the picture: moved to x 0 and its right part (white) dropped.
        Picture p;
        std::vector<uint8_t> indices(10 * 3, 2);
        for (int row = 0; row < 3; ++row)
            indices[row * 10 + 8] = indices[row * 10 + 9] = 1;
        subtitleblend::blendRect(p.planes(), rectOf(5, 0, 10, 3, indices));
        for (int x = 0; x < Picture::W; ++x)
            EXPECT_EQ(p.luma(x, 2), 81) << x;
        EXPECT_EQ(p.luma(0, 3), 100);
    }
}

TEST(SubtitleBlend, StaysInsideChromaPlanesOfAnOddSizedPicture)
{
    // A 7 x 5 picture whose chroma planes stop at 3 x 2: the last luma column and row
    // have no chroma sample of their own.
    Picture p;
    const Picture untouched;
    subtitleblend::blendRect(p.planes(7, 5, 3, 2), rectOf(0, 0, 7, 5, std::vector<uint8_t>(35, 1)));
    EXPECT_EQ(p.luma(6, 4), 235);
    EXPECT_EQ(p.luma(7, 4), 100);
    EXPECT_EQ(p.blue(2, 1), 128);
    for (int j = 0; j <= Picture::CH; ++j)
        for (int i = 0; i < Picture::CP; ++i)
            if (i >= 3 || j >= 2)
                EXPECT_EQ(p.blue(i, j), untouched.blue(i, j)) << i << "," << j;
}

// ---- snapshot files ----

QImage testPicture()
{
    QImage image(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
    return image;
}

// The first luminance quantiser of a JPEG file: libjpeg scales the standard 16 by quality.
int firstQuantiser(const QByteArray& jpeg)
{
    const int at = jpeg.indexOf("\xff\xdb");
    return at < 0 || at + 5 >= jpeg.size() ? -1 : uchar(jpeg[at + 5]);
}

TEST(SnapshotFile, IsWrittenInEachFormat)
{
    const struct
    {
        int format;
        const char* ext;
        const char* readAs;
        int quantiser;  // -1: lossless, read back exactly
    } cases[] = {
        {SnapshotTiff, ".tiff", "tiff", -1},        {SnapshotBmp, ".bmp", "bmp", -1},
        {SnapshotPng, ".png", "png", -1},           {SnapshotJpegHigh, ".jpg", "jpeg", 1},
        {SnapshotJpegStandard, ".jpg", "jpeg", 3},  {SnapshotJpegLow, ".jpg", "jpeg", 13},
    };
    QTemporaryDir dir;
    const QImage picture = testPicture();
    for (const auto& c : cases) {
        EXPECT_EQ(snapshotExtension(c.format), c.ext);
        const QString path = dir.filePath(QString("shot%1%2").arg(c.format).arg(c.ext));
        ASSERT_TRUE(writeSnapshot(picture, path, c.format)) << c.format;

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QImageReader::imageFormat(&file), c.readAs) << c.format;
        const QImage back(path);
        EXPECT_EQ(back.size(), QSize(320, 240)) << c.format;
        if (c.quantiser < 0)
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), picture) << c.format;
        else
            EXPECT_EQ(firstQuantiser(file.readAll()), c.quantiser) << c.format;
    }
}

TEST(SnapshotFile, FailureLeavesNoFileAndMakesNoFolder)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone/pic0.bmp");
    EXPECT_FALSE(writeSnapshot(testPicture(), missing, SnapshotBmp));
    EXPECT_FALSE(QFile::exists(dir.filePath("gone")));

    const QString path = dir.filePath("pic0.bmp");
    EXPECT_FALSE(writeSnapshot(testPicture(), path, 6));
    EXPECT_FALSE(writeSnapshot(QImage(), path, SnapshotBmp));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(snapshotExtension(6), QString());
}

// ---- the preview area's X window ----

// The map state xwininfo reports: "IsViewable", "IsUnMapped" or "IsUnviewable".
QString mapState(WId window)
{
    QProcess info;
    info.start("xwininfo", {"-id", QString::number(window)});
    if (!info.waitForFinished(10000))
        return QString();
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const int at = text.indexOf("Map State: ");
    return at < 0 ? QString() : text.mid(at + 11).section('\n', 0, 0).trimmed();
}

// Lets Qt send its requests, then reads the server's state.
QString settledMapState(WId window)
{
    QCoreApplication::processEvents();
    return mapState(window);
}

TEST(MovieSurfaceWindow, IsMappedOnlyWhileShownAndDrawingTheSpectrum)
{
    QWidget parent;
    parent.resize(400, 300);
    MovieSurface surface(&parent);
    surface.setGeometry(10, 10, 297, 237);
    const WId id = surface.winId();
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(settledMapState(id), "IsUnMapped");

    surface.setShown(true);
    EXPECT_TRUE(surface.isShown());
    EXPECT_EQ(settledMapState(id), "IsUnMapped");  // pictures are painted by the window

    EXPECT_TRUE(surface.mapForSpectrum(true));     // first spectrum tick: clear it
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapState(id) == "IsViewable"; }, 10000));
    EXPECT_FALSE(surface.mapForSpectrum(true));    // later ticks draw on

    surface.setShown(true);                        // Play unmaps
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapState(id) == "IsUnMapped"; }, 10000));
    EXPECT_TRUE(surface.mapForSpectrum(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapState(id) == "IsViewable"; }, 10000));

    surface.setShown(false);                       // a hide unmaps and keeps it unmapped
    EXPECT_FALSE(surface.isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapState(id) == "IsUnMapped"; }, 10000));
    EXPECT_FALSE(surface.mapForSpectrum(true));
    EXPECT_FALSE(surface.isMapped());
    EXPECT_EQ(settledMapState(id), "IsUnMapped");

    surface.setShown(true);
    surface.mapForSpectrum(true);
    EXPECT_FALSE(surface.mapForSpectrum(false));   // a player with pictures
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapState(id) == "IsUnMapped"; }, 10000));
    EXPECT_EQ(surface.winId(), id);                // SDL keeps drawing into the same window
}

}  // namespace
