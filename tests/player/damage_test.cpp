// A camera's file with a long stretch of zeros in its middle (a card that lost part
// of a recording), played through Play on a row added by the real adding path: the
// preview crosses the zeros at the pace of reading and plays on after them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"

namespace {

using namespace playsteps;

using namespace suiteclips;

// The time from the file's start of the first video packet that begins at or after
// byte; -1 when there is none.
double videoSecondsFrom(const QString& path, int64_t byte)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    double seconds = -1;
    if (avformat_find_stream_info(input, nullptr) >= 0) {
        const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        while (video >= 0 && seconds < 0 && av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == video && packet->pos >= byte &&
                packet->pts != AV_NOPTS_VALUE) {
                const AVStream* stream = input->streams[video];
                seconds = double(packet->pts - stream->start_time) * av_q2d(stream->time_base);
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&input);
    return seconds;
}

class Damage : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }
};

// Played into a stretch of zeros far longer than the reading ahead, the label, the
// picture and the sound move on past it within seconds, with no box; the demuxer
// passes over the zeros in small steps, each of which fails to read.
TEST_F(Damage, APlayedStretchOfZerosIsCrossedAtThePaceOfReading)
{
    constexpr int kSeconds = 20;
    // Two fifths of the way in, a fifth of the recording is lost under a stretch of
    // zeros, a hole in the file that takes no room on the disk.
    constexpr double kLostFrom = 0.4;
    constexpr double kLostTo = 0.6;
    constexpr qint64 kZeroBytes = qint64(128) << 20;
    constexpr double kNearSeconds = 1;
    // Played on this far past them: pictures, sound and label alike.
    constexpr double kPlayedOnSeconds = 2;
    // A second or two on a quiet machine; a busy one may take several times that.
    constexpr int kCrossedMs = 40000;

    const QString path = makeFile(
        "damaged.MTS",
        lavfi(kPicture, kSeconds) + lavfi(kTone, kSeconds) + kCameraCodecs +
            QStringList{"-g", "25", "-mpegts_m2ts_mode", "1"});
    QByteArray whole;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        whole = file.readAll();
    }
    const qint64 lostFrom = qint64(whole.size() * kLostFrom);
    const qint64 lostTo = qint64(whole.size() * kLostTo);
    const double lostSeconds = videoSecondsFrom(path, lostFrom);
    const double resumedSeconds = videoSecondsFrom(path, lostTo);
    ASSERT_GT(lostSeconds, kNearSeconds + 1);
    ASSERT_GT(resumedSeconds, lostSeconds);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(whole.left(lostFrom)), lostFrom);
        ASSERT_TRUE(file.resize(lostFrom + kZeroBytes));
        ASSERT_TRUE(file.seek(lostFrom + kZeroBytes));
        ASSERT_EQ(file.write(whole.mid(lostTo)), whole.size() - lostTo);
    }
    whole.clear();

    addAsCurrentRow(path);

    QString boxText;
    const auto boxShown = testsupport::onNextModal(
        [&boxText](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box))
                boxText = message->text();
            box->close();
        },
        kPlayWatchdogMs);
    const auto label = [this] { return labelSeconds(ui()->labelTime->text()); };
    const double past = resumedSeconds + kPlayedOnSeconds;
    QElapsedTimer crossing;
    qint64 crossedMs = -1;
    struct Seen
    {
        uint64_t pictures = 0;
        double position = 0;
        double sound = 0;
        int label = -1;
    };
    const auto seen = [&] {
        return Seen{g_previewGeneration, playPosition(), audioClock(*g_currentPlayer), label()};
    };
    Seen whenPast;
    Seen later;
    Steps run({
        // The reading runs a few pictures ahead of what plays: it meets the zeros about
        // now.
        {"near the zeros",
         [&] { return pictureShown() && playPosition() >= lostSeconds - kNearSeconds; },
         [&] { crossing.start(); }},
        // Label, sound and picture past the zeros, or given up on well after the time
        // allowed.
        {"past the zeros",
         [&] {
             const bool pastAll = playPosition() >= past && label() >= int(past) &&
                                  audioClock(*g_currentPlayer) >= past;
             return pastAll || crossing.elapsed() > 2 * kCrossedMs;
         },
         [&] {
             crossedMs = crossing.elapsed();
             whenPast = seen();
         }},
        // Playing on: new pictures, the sound's clock and the label moving, or given up
        // on after the time allowed.
        {"played on",
         [&] {
             const Seen now = seen();
             const bool playedOn = now.position >= whenPast.position + kPlayedOnSeconds &&
                                   now.pictures > whenPast.pictures + 10 &&
                                   now.label > whenPast.label &&
                                   now.sound >= whenPast.sound + kPlayedOnSeconds;
             return playedOn || crossing.elapsed() > crossedMs + kCrossedMs;
         },
         [&] {
             later = seen();
             endPlayback();
         }},
    });
    window().on_PlayButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kPlayWatchdogMs));
    EXPECT_FALSE(*boxShown) << "a message box came up: " << boxText.toStdString();
    EXPECT_LE(crossedMs, kCrossedMs) << "from " << lostSeconds - kNearSeconds << " s to past "
                                     << past << " s";
    EXPECT_GE(whenPast.position, past);
    EXPECT_GT(later.pictures, whenPast.pictures + 10) << "the picture stood";
    EXPECT_GE(later.position, whenPast.position + kPlayedOnSeconds) << "the position stood";
    EXPECT_GT(later.label, whenPast.label) << "the label stood";
    EXPECT_GE(later.sound, whenPast.sound + kPlayedOnSeconds) << "the sound stood";
}

}  // namespace
