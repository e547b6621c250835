// Reading a probe: the banner rules on canned text, then on what the staged encoder
// prints for generated clips, whole and cut into pieces.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "conversion/encoderoutput.h"
#include "support/testsupport.h"

using namespace encoderoutput;

namespace {

// Everything a probe yields, in one line, so a table row compares at once.
std::string summary(const ProbeResult& r)
{
    return QStringList{r.hasDuration ? "D" : "-", r.hasVideo ? "V" : "-", r.hasAudio ? "A" : "-",
                       r.duration, r.durationSeconds, r.durationTenths, r.sourceBitrate,
                       r.sourceSize, r.displayAspect, r.sourceFrameRate, r.sourceVideoCodec,
                       r.sourceAudioCodec, r.sourceAudioBitrate}
        .join('|')
        .toStdString();
}

const char kHead[] = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'clip.mp4':\n";

TEST(ProbeBanner, TokenRulesTable)
{
    const struct { const char* what; QString text; const char* expected; } cases[] = {
        {"video and audio, bracket with DAR",
         QString(kHead) + "  Duration: 00:01:23.45, start: 0.000000, bitrate: 1252 kb/s\n"
         "    Stream #0:0: Video: h264, yuv420p, 1280x720 [PAR 1:1 DAR 16:9], 1100 kb/s, "
         "25 fps, 25 tbr\n    Stream #0:1: Audio: aac, 44100 Hz, stereo, fltp, 128 kb/s\n",
         "D|V|A|00:01:23|83|83.4|1252|1280x720|1.778|25|h264|aac|128"},
        {"size without bracket",
         "  Duration: 00:00:02.00, start: 0.0, bitrate: 500 kb/s\n"
         "    Stream #0:0: Video: mpeg4, yuv420p, 640x480, 500 kb/s, 29.97 fps, 29.97 tbr\n",
         "D|V|-|00:00:02|2|2|500|640x480|1.333|29.97|mpeg4||"},
        {"rate of one digit", "  Duration: 00:00:02.00, bitrate: 5 kb/s\n"
         "    Stream #0:0: Video: mjpeg, yuvj420p, 320x240, 5 fps, 5 tbr\n",
         "D|V|-|00:00:02|2|2|5|320x240|1.333|5|mjpeg||"},
        {"rate of three digits", "  Duration: 00:00:02.00, bitrate: 5 kb/s\n"
         "    Stream #0:0: Video: h264, yuv420p, 320x240, 100 fps, 100 tbr\n",
         "D|V|-|00:00:02|2|2|5|320x240|1.333|100|h264||"},
        {"fractional rate", "  Duration: 00:00:02.00, bitrate: 5 kb/s\n"
         "    Stream #0:0: Video: h264, yuv420p, 320x240, 12.50 fps, 12.5 tbr\n",
         "D|V|-|00:00:02|2|2|5|320x240|1.333|12.5|h264||"},
        {"audio rate taken from the duration line",
         "  Duration: 00:00:05.00, start: 0.000000, bitrate: 1411 kb/s\n"
         "    Stream #0:0: Audio: flac, 48000 Hz, stereo, s16\n",
         "D|-|A|00:00:05|5|5|1411|||||flac|1411"},
        {"audio only: the first stream after the duration",
         "  Duration: 00:00:03.50, start: 0.000000, bitrate: 256 kb/s\n"
         "    Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 192 kb/s\n"
         "    Stream #0:1: Audio: ac3, 48000 Hz, 5.1, fltp, 448 kb/s\n",
         "D|-|A|00:00:03|3|3.5|256|||||mp3|192"},
        {"with video: the last audio stream",
         "  Duration: 00:00:03.50, start: 0.000000, bitrate: 256 kb/s\n"
         "    Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr\n"
         "    Stream #0:1: Audio: mp3, 44100 Hz, stereo, fltp, 192 kb/s\n"
         "    Stream #0:2: Audio: ac3, 48000 Hz, 5.1, fltp, 448 kb/s\n",
         "D|V|A|00:00:03|3|3.5|256|320x240|1.333|25|h264|ac3|448"},
        {"no overall bitrate", "  Duration: 00:00:04.00, start: 0.000000\n"
         "    Stream #0:0: Audio: pcm_s16le, 22050 Hz, mono, s16, 352 kb/s\n",
         "D|-|A|00:00:04|4|4||||||pcm_s16le|352"},
        {"hours and tenths", "  Duration: 02:03:04.96, start: 0.0, bitrate: 64 kb/s\n"
         "    Stream #0:0: Audio: aac, 44100 Hz, mono, fltp, 64 kb/s\n",
         "D|-|A|02:03:04|7384|7384.9|64|||||aac|64"},
        {"unknown duration reads as 0", "  Duration: N/A, bitrate: N/A\n"
         "    Stream #0:0: Video: h264, yuv420p, 320x240, 25 tbr\n",
         "D|V|-|--:--:--|0|0|N/A Str|320x240|1.333|25|h264||"},
        {"a raw stream's unknown duration with a start",
         "  Duration: N/A, start: 0.000000, bitrate: N/A\n"
         "    Stream #0:0: Video: h264 (High), yuv420p(progressive), 320x240, 25 fps, 25 tbr\n",
         "D|V|-|--:--:--|0|0|N/A Str|320x240|1.333|25|h264 (High)||"},
        {"a picture of unknown size has no ratio", "  Duration: 00:00:14.00, start: 1.4, bitrate: 104 kb/s\n"
         "    Stream #0:0: Video: h264, unknown, 0x0, 25 tbr\n",
         "D|V|-|00:00:14|14|14|104|0x0||25|h264||"},
        {"duration without streams", "  Duration: 00:00:02.00, start: 0.0, bitrate: 10 kb/s\n",
         "D|-|-|00:00:02|2|2|10||||||"},
        {"no duration", "clip.mp4: Invalid data found when processing input\n", "-|-|-||||||||||"},
        {"nothing", "", "-|-|-||||||||||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(parseProbe(c.text)), c.expected) << c.what;
}

// The staged encoder's probe of one file, as the pipe delivered it.
struct EncoderProbe
{
    QList<QByteArray> pieces;
    QByteArray whole() const
    {
        QByteArray all;
        for (const QByteArray& piece : pieces)
            all += piece;
        return all;
    }
};

EncoderProbe probeWithEncoder(const QString& file)
{
    EncoderProbe probe;
    QProcess process;
    process.setWorkingDirectory(testsupport::stageDir());
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { probe.pieces << process.readAllStandardError(); });
    process.start(testsupport::stageDir() + "/encwork", {"-i", file});
    process.waitForFinished(30000);
    return probe;
}

// Bit rates in kbit/s as the banner prints them, from ffprobe.
QJsonObject ffprobe(const QString& file)
{
    QString out;
    testsupport::runCommand("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of",
                                        "json", file}, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QString kbps(const QJsonValue& bitRate)
{
    return QString::number(bitRate.toString().toLongLong() / 1000);
}

class EncoderBanner : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        using testsupport::Clip;
        ASSERT_TRUE(testsupport::makeClip(Clip::VideoWithAudio, path("clip.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Wide16x9, path("wide.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Mp3, path("tone.mp3")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Wav, path("tone.wav")));
        ASSERT_TRUE(testsupport::makeClip(Clip::TextAsMp4, path("fake.mp4")));
        ASSERT_TRUE(testsupport::makeClip(Clip::Truncated, path("cut.mp4")));
        ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "testsrc=size=176x144:rate=15:duration=3",
                                                     "-c:v", "mpeg4", path("silent.avi")}),
                  0);
    }
    static void TearDownTestSuite() { delete s_dir; }
    static QString path(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
};

QTemporaryDir* EncoderBanner::s_dir = nullptr;

TEST_F(EncoderBanner, GeneratedClipsReadAsTheyAre)
{
    const QJsonObject clip = ffprobe(path("clip.mp4"));
    const QJsonObject wide = ffprobe(path("wide.mp4"));
    const QJsonObject mp3 = ffprobe(path("tone.mp3"));
    const QJsonObject wav = ffprobe(path("tone.wav"));
    const QJsonObject silent = ffprobe(path("silent.avi"));
    auto rate = [](const QJsonObject& probe) {
        return kbps(probe["format"].toObject()["bit_rate"]);
    };
    auto streamRate = [](const QJsonObject& probe, int stream) {
        return kbps(probe["streams"].toArray()[stream].toObject()["bit_rate"]);
    };
    const struct { const char* file; QString expected; } cases[] = {
        {"clip.mp4", "D|V|A|00:00:02|2|2|" + rate(clip) + "|320x240|1.333|25|h264|aac|"
                         + streamRate(clip, 1)},
        {"wide.mp4", "D|V|A|00:00:02|2|2|" + rate(wide) + "|640x360|1.778|30|h264|aac|"
                         + streamRate(wide, 1)},
        {"tone.mp3", "D|-|A|00:00:02|2|2|" + rate(mp3) + "|||||mp3|" + streamRate(mp3, 0)},
        {"tone.wav", "D|-|A|00:00:02|2|2|" + rate(wav) + "|||||pcm_s16le|" + streamRate(wav, 0)},
        {"silent.avi", "D|V|-|00:00:03|3|3|" + rate(silent) + "|176x144|1.222|15|mpeg4||"},
        {"fake.mp4", "-|-|-||||||||||"},
        {"cut.mp4", "-|-|-||||||||||"},
    };
    for (const auto& c : cases) {
        const EncoderProbe probe = probeWithEncoder(path(c.file));
        ProbeOutputReader reader;
        for (const QByteArray& piece : probe.pieces)
            reader.append(piece);
        EXPECT_EQ(summary(reader.finish()), c.expected.toStdString()) << c.file;
    }
}

TEST_F(EncoderBanner, AnyCutOfTheOutputGivesTheSameVerdict)
{
    for (const char* file : {"clip.mp4", "wide.mp4", "tone.mp3", "silent.avi", "fake.mp4"}) {
        const QByteArray text = probeWithEncoder(path(file)).whole();
        ASSERT_FALSE(text.isEmpty()) << file;
        const std::string expected = summary(parseProbe(decodeChunk(text)));
        for (int cut = 1; cut < text.size(); ++cut) {
            ProbeOutputReader reader;
            reader.append(text.left(cut));
            reader.append(text.mid(cut));
            ASSERT_EQ(summary(reader.finish()), expected) << file << " cut at " << cut;
        }
        ProbeOutputReader bytewise;
        for (char byte : text)
            bytewise.append(QByteArray(1, byte));
        EXPECT_EQ(summary(bytewise.finish()), expected) << file;
        // Judged by its second half alone, as single notifications would be, a good
        // file loses its verdict.
        if (QByteArray(file) != "fake.mp4") {
            const auto lastPiece = summary(parseProbe(decodeChunk(text.mid(text.size() / 2))));
            EXPECT_NE(lastPiece, expected) << file;
        }
    }
}

}  // namespace

// Needs no display: the parser and the encoder run without one.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
