// The converter's reading of encoder output, on canned text.
#include "conversion/encoderoutput.h"
#include "conversion/probeinfo.h"

#include <gtest/gtest.h>

using namespace encoderoutput;

namespace {

QString banner(const QString& duration, const QString& videoLine, const QString& audioLine,
               const QString& bitrate = "252")
{
    QString text = "Input #0, mov,mp4,m4a,3gp,3g2,mj2:\n  Duration: " + duration
        + ", start: 0.000000, bitrate: " + bitrate + " kb/s\n";
    if (!videoLine.isEmpty())
        text += "    Stream #0:0: Video: " + videoLine + "\n";
    if (!audioLine.isEmpty())
        text += "    Stream #0:1: Audio: " + audioLine + "\n";
    return text;
}

TEST(ProbeParse, ReadsDurationSizeAspectRateAndCodecs)
{
    const ProbeResult r = parseProbe(banner("00:01:23.45",
        "h264, yuv420p, 1280x720 [PAR 1:1 DAR 16:9], 900 kb/s, 25 fps, 25 tbr",
        "aac, 44100 Hz, stereo, fltp, 128 kb/s"));
    EXPECT_TRUE(r.hasVideo);
    EXPECT_TRUE(r.hasAudio);
    EXPECT_EQ(r.duration, "00:01:23");
    EXPECT_EQ(r.durationSeconds, "83");
    EXPECT_EQ(r.durationTenths, "83.4");
    EXPECT_EQ(r.sourceBitrate, "252");
    EXPECT_EQ(r.sourceSize, "1280x720");
    EXPECT_EQ(r.displayAspect, "1.778");
    EXPECT_EQ(r.sourceFrameRate, "25");
    EXPECT_EQ(r.sourceVideoCodec, "h264");
    EXPECT_EQ(r.sourceAudioCodec, "aac");
    EXPECT_EQ(r.sourceAudioBitrate, "128");
}

TEST(ProbeParse, FrameRatesInFrontOfTbr)
{
    const char* rates[] = {"25", "29.97", "5", "100", "12.5", "23.98"};
    for (const char* rate : rates) {
        const ProbeResult r = parseProbe(banner("00:00:02.00",
            QString("mpeg4, yuv420p, 640x480, 500 kb/s, %1 fps, %1 tbr").arg(rate), ""));
        EXPECT_EQ(r.sourceFrameRate, rate);
        EXPECT_EQ(r.sourceSize, "640x480");
        EXPECT_EQ(r.displayAspect, "1.333");  // from the size when no bracket
    }
}

TEST(ProbeParse, AudioWithoutItsOwnRateTakesTheOverallOne)
{
    const ProbeResult r = parseProbe(banner("00:00:05.00", "", "flac, 48000 Hz, stereo, s16", "1411"));
    EXPECT_FALSE(r.hasVideo);
    EXPECT_TRUE(r.hasAudio);
    EXPECT_EQ(r.sourceAudioCodec, "flac");
    EXPECT_EQ(r.sourceAudioBitrate, "1411");
    EXPECT_TRUE(r.sourceSize.isEmpty());
    EXPECT_TRUE(r.sourceFrameRate.isEmpty());
}

TEST(ProbeParse, RejectsTextWithoutDurationOrStreams)
{
    const QString texts[] = {
        "", "movie.mp4: No such file or directory\n",
        "Input #0, mp3:\n  Duration: 00:00:02.00, start: 0.000000, bitrate: 10 kb/s\n"};
    for (const QString& text : texts) {
        const ProbeResult r = parseProbe(text);
        EXPECT_FALSE(r.hasVideo) << text.toStdString();
        EXPECT_FALSE(r.hasAudio) << text.toStdString();
    }
}

TEST(ProbeParse, VerdictComesFromTheWholeOutputWhateverThePieces)
{
    const QByteArray text = banner("00:00:10.00", "h264, yuv420p, 320x240, 25 fps, 25 tbr",
                                   "mp3, 44100 Hz, mono, fltp, 64 kb/s").toLocal8Bit();
    for (int cut = 1; cut < text.size(); cut += 7) {
        ProbeOutputReader reader;
        reader.append(text.left(cut));
        reader.append(text.mid(cut));
        const ProbeResult r = reader.finish();
        ASSERT_TRUE(r.hasVideo && r.hasAudio) << cut;
        EXPECT_EQ(r.durationSeconds, "10");
        EXPECT_EQ(r.sourceAudioBitrate, "64");
    }
}

TEST(ProbeParse, WritesOnlyWhatItFound)
{
    ProbeInfo info;
    info.sourceAudioBitrate = "96";
    parseProbe(banner("00:00:03.00", "h264, yuv420p, 320x240, 25 fps, 25 tbr", "")).writeTo(info);
    EXPECT_EQ(info.durationSeconds, "3");
    EXPECT_EQ(info.sourceAudioBitrate, "96");
    EXPECT_EQ(info.sourceSize, "320x240");
}

TEST(ConversionParse, ProgressSecondsFromTheTimeField)
{
    const struct { const char* chunk; int seconds; } cases[] = {
        {"frame=  100 fps= 25 q=2.0 size=     256kB time=12.34 bitrate= 524.3kbits/s\r", 12},
        {"size=  16kB time=0.27 bitrate=  66.1kbits/s\r", 0},
        {"frame=9 time=3725.99 bitrate= 1.0kbits/s speed=1x\r", 3725},
        {"time=12.34 b", 0},  // fewer than 11 characters follow
        {"time=1.5 time=7.25 bitrate=N/A speed=1x", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressSeconds(c.chunk), c.seconds) << c.chunk;
}

TEST(ConversionParse, ClassifiesChunksInTheirOrder)
{
    const struct { const char* chunk; ConversionChunk::Kind kind; bool ended; } cases[] = {
        {"frame=1 time=1.00 bitrate= 1.0kbits/s\r", ConversionChunk::Progress, false},
        {"frame=50 time=2.02 bitrate= 1.0kbits/s\nvideo:88kB audio:17kB subtitle:0kB other "
         "streams:0kB global headers:0kB muxing overhead: 12.4%\n", ConversionChunk::Progress, true},
        {"frame=50 time=2.02 bitrate= 1.0kbits/s\nvideo:88kB audio:17kB overhead\n",
         ConversionChunk::Progress, false},
        {"Error while decoding stream #0:0: Invalid data\nframe=2 time=1.00 bitrate= 1.0k\r",
         ConversionChunk::Progress, false},
        {"Error while decoding stream #0:0: Invalid data\n", ConversionChunk::DecodeError, false},
        {"encwork: cannot write the output file: Operation not permitted\n",
         ConversionChunk::WriteFailure, false},
        {"video:0kB audio:16kB muxing overhead: 2%\n", ConversionChunk::SummaryOnly, false},
        {"[mp4 @ 0x1] some warning\n", ConversionChunk::Other, false},
    };
    for (const auto& c : cases) {
        const ConversionChunk chunk = classifyChunk(c.chunk);
        EXPECT_EQ(chunk.kind, c.kind) << c.chunk;
        EXPECT_EQ(chunk.jobEnded, c.ended) << c.chunk;
    }
}

// The encoder's verdict lines are read before any token: their words, and above all a path,
// may hold "time=", "overhead" or "Operation not permitted".
TEST(ConversionParse, VerdictLinesComeBeforeEveryToken)
{
    const struct { const char* chunk; ConversionChunk::Kind kind; const char* detail; } cases[] = {
        {"encwork: failed: the output folder cannot be written (Operation not permitted)\n",
         ConversionChunk::Failed, "the output folder cannot be written (Operation not permitted)"},
        {"encwork: note: the source is damaged: Error while decoding stream #0:0\n",
         ConversionChunk::Note, "the source is damaged: Error while decoding stream #0:0"},
        {"encwork: written as: /home/me/time=1 overhead/clip3.mp4\n", ConversionChunk::WrittenAs,
         "/home/me/time=1 overhead/clip3.mp4"},
        // A line feed or a backslash in a folder's name comes escaped and reads back whole.
        {"encwork: written as: /home/me/a\\x0aencwork: written as: b\\\\c/clip3.mp4\n",
         ConversionChunk::WrittenAs, "/home/me/a\nencwork: written as: b\\c/clip3.mp4"},
        {"[x] encwork: failed: not at the line's start\n", ConversionChunk::Other, ""},
    };
    for (const auto& c : cases) {
        const ConversionChunk chunk = classifyChunk(c.chunk);
        EXPECT_EQ(chunk.kind, c.kind) << c.chunk;
        EXPECT_EQ(chunk.detail, c.detail) << c.chunk;
    }
}

TEST(ConversionParse, ReaderCutsAtLineEndsAndKeepsTheSummaryWithItsLine)
{
    ConversionOutputReader reader;
    EXPECT_TRUE(reader.append("frame=  10 time=").isEmpty());
    QList<ConversionChunk> chunks = reader.append(
        "42.50 bitrate= 1.0kbits/s\rencwork: cannot write (File too large): Operation not "
        "permitted\nframe=");
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].kind, ConversionChunk::Progress);
    EXPECT_EQ(chunks[0].progressSeconds, 42);
    EXPECT_EQ(chunks[1].kind, ConversionChunk::WriteFailure);

    chunks = reader.append("20 time=50.00 bitrate= 1.0kbits/s\nvideo:1kB audio:1kB subtitle:0kB "
                           "other streams:0kB global headers:0kB muxing overhead: 1%\n");
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_TRUE(chunks[0].jobEnded);
    EXPECT_EQ(chunks[0].progressSeconds, 50);

    EXPECT_TRUE(reader.append("[mp4 @ 0x1] no line end yet").isEmpty());
    chunks = reader.finish();
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_EQ(chunks[0].kind, ConversionChunk::Other);
}

}  // namespace
