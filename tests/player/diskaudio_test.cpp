// What the audio device receives, written to a file by SDL's disk driver: the
// samples' rate, channel count and pitch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "support/testsupport.h"

using testsupport::Clip;

namespace {

constexpr double kTone = 440.0;

// Zero crossings a second of one channel, over the span where the tone sounds.
double crossingsPerSecond(const std::vector<int16_t>& samples, int channels, int channel,
                          int rate)
{
    constexpr int kQuiet = 200;
    long first = -1;
    long last = -1;
    const long frames = long(samples.size()) / channels;
    for (long i = 0; i < frames; ++i) {
        if (std::abs(samples[i * channels + channel]) > kQuiet) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0 || last <= first)
        return 0;
    int crossings = 0;
    for (long i = first + 1; i <= last; ++i) {
        const int a = samples[(i - 1) * channels + channel];
        const int b = samples[i * channels + channel];
        crossings += (a < 0) != (b < 0) ? 1 : 0;
    }
    return crossings / (double(last - first) / rate);
}

// Plays the file to its end and returns what the device received.
std::vector<int16_t> playToDevice(const QString& path)
{
    const QString raw = path + ".raw";
    qputenv("SDL_DISKAUDIOFILE", raw.toLocal8Bit());
    g_playbackFinished = 0;
    g_playerStopRequested = 0;
    sharedwindow::window().playFile(path);
    EXPECT_EQ(g_playbackFinished, 1);
    stopCurrentPlayer();  // closing the device closes the file

    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples(size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// The span in which the tone sounds, in seconds.
double soundingSeconds(const std::vector<int16_t>& samples, int channels, int rate)
{
    constexpr int kQuiet = 200;
    long first = -1;
    long last = -1;
    const long frames = long(samples.size()) / channels;
    for (long i = 0; i < frames; ++i) {
        if (std::abs(samples[i * channels]) > kQuiet) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : double(last - first) / rate;
}

TEST(DiskAudio, DeviceGetsS16AtTheClipsRateWithAtMostTwoChannelsAndTheTonesPitch)
{
    QTemporaryDir folder;
    const struct
    {
        const char* name;
        Clip kind;
        int rate;
        int channels;
    } clips[] = {
        {"mono.ts", Clip::Ac3TsMono, 32000, 1},
        {"stereo.ts", Clip::Ac3TsStereo, 48000, 2},
        {"surround.ts", Clip::Ac3Ts51, 48000, 2},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        const QString path = folder.filePath(clip.name);
        ASSERT_TRUE(testsupport::makeClip(clip.kind, path, 2.0));
        const std::vector<int16_t> samples = playToDevice(path);
        // The tone lasts as long at the device's rate as in the file: the rate and the
        // channels are what the device was told. The silence around it grows on a busy
        // machine and says nothing.
        EXPECT_NEAR(soundingSeconds(samples, clip.channels, clip.rate), 2.0, 0.1);
        for (int channel = 0; channel < clip.channels; ++channel) {
            const double rate = crossingsPerSecond(samples, clip.channels, channel, clip.rate);
            EXPECT_NEAR(rate, 2 * kTone, 0.1 * 2 * kTone) << "channel " << channel;
        }
    }
}

TEST(DiskAudio, TheWholeSoundReachesTheDeviceUpToTheEndOfTheFile)
{
    QTemporaryDir folder;
    constexpr double kSeconds = 4.0;
    const struct
    {
        const char* name;
        QStringList codecs;
        int rate;
        int channels;
    } clips[] = {
        {"hires 96k.flac", {"-c:a", "flac", "-sample_fmt", "s32"}, 96000, 1},
        {"clip.mpg",
         {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=4", "-c:v", "mpeg2video",
          "-c:a", "mp2"},
         48000, 1},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        const QString path = folder.filePath(clip.name);
        const QStringList args =
            QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                        QString("sine=frequency=440:sample_rate=%1:duration=%2")
                            .arg(clip.rate)
                            .arg(kSeconds)} +
            clip.codecs << path;
        ASSERT_EQ(testsupport::runCommand("ffmpeg", args), 0);
        const std::vector<int16_t> samples = playToDevice(path);
        EXPECT_NEAR(soundingSeconds(samples, clip.channels, clip.rate), kSeconds, 0.1);
    }
}

}  // namespace
