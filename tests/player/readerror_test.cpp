// A preview whose file stops being readable part-way (a stick pulled out, a share
// gone) plays what was read and ends as at the end of the file. The reads fail
// inside FFmpeg's own calls through a preloaded library, on real clips played
// through Play on a row added by the real adding path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "player/inputend.h"
#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"
#include "player/previewrules.h"
#include "player/seekplace.h"

namespace {

using namespace playsteps;

// The preloaded library's controls, found at run time.
bool failReads(const char* path, long long fromOffset)
{
    using Arm = bool (*)(const char*, long long);
    static const auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "zelmoFailReads"));
    return arm && arm(path, fromOffset);
}

long long failedReads()
{
    using Count = long long (*)();
    static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "zelmoFailedReads"));
    return count ? count() : -1;
}

QStringList lavfi(const char* source, int seconds)
{
    return {"-f", "lavfi", "-i", QString("%1:duration=%2").arg(source).arg(seconds)};
}

const char* const kPicture = "testsrc2=size=320x240:rate=25";
const char* const kTone = "sine=frequency=440:sample_rate=48000";
const QStringList kCameraCodecs = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "ac3",
                                   "-f", "mpegts"};

// Generous: the end comes within a second or two on a quiet machine.
constexpr int kEndShownMs = 60000;

class ReadError : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }

    void TearDown() override
    {
        failReads(nullptr, 0);
        RowPlayerSuite::TearDown();
    }

    // Reads of the file fail from that share of its bytes on.
    void failFrom(const QString& path, double share)
    {
        const long long offset = static_cast<long long>(QFileInfo(path).size() * share);
        ASSERT_TRUE(failReads(QFile::encodeName(path).constData(), offset));
    }

    // The file as the list's only and current row.
    void addAsCurrentRow(const QString& path)
    {
        addFiles({path});
        ASSERT_EQ(list()->topLevelItemCount(), 1);
        select(0);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    // A camera's 30 s file whose bytes from two fifths to nine tenths read as zeros: a
    // seek into them is refused, while the reading before them goes on as usual. Its
    // sound is dense enough that the reading runs only some four seconds ahead.
    QString refusingCamera(const QString& name)
    {
        const QString path =
            makeFile(name, lavfi(kPicture, 30) + lavfi(kTone, 30) + kCameraCodecs +
                               QStringList{"-ac", "2", "-b:a", "640k", "-mpegts_m2ts_mode", "1"});
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 from = file.size() * 2 / 5;
        file.seek(from);
        file.write(QByteArray(file.size() * 9 / 10 - from, '\0'));
        return path;
    }

    // Play, the steps inside the preview, and then the window as after the end of a
    // file: Play shown again, Stop disabled, the preview rewound and paused, and no
    // message box on the way, also when the rewind cannot read the file either.
    void playToTheEnd(std::vector<Steps::Step> steps = {})
    {
        const auto boxShown = testsupport::onNextModal([](QWidget* box) { box->close(); },
                                                       kPlayWatchdogMs + 2 * kEndShownMs);
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kEndShownMs));
        EXPECT_TRUE(testsupport::spinUntil(
            [this] {
                return g_currentPlayer && g_currentPlayer->is_paused &&
                       !ui()->PlayButton->isHidden() && ui()->PauseButton->isHidden() &&
                       !ui()->StopButton->isEnabled();
            },
            kEndShownMs))
            << "the preview never came to its end";
        // A seek that fails waits for its box to be closed before it is done.
        EXPECT_TRUE(testsupport::spinUntil(
            [] { return g_currentPlayer && !g_currentPlayer->seek_pending; }, kEndShownMs));
        EXPECT_FALSE(*boxShown) << "a message box came up";
        EXPECT_GT(failedReads(), 0) << "the reading never failed";
    }
};

TEST_F(ReadError, WhilePlayingEndsThePreviewAsTheEndOfTheFileDoes)
{
    // Reads fail from half the file on, or, as when a stick is pulled out, at any
    // offset from a second into the preview on.
    constexpr double kPulled = -1;
    const struct
    {
        const char* name;
        QStringList args;
        double failFromShare;
    } files[] = {
        // The reading runs far ahead of what plays: the error comes early on.
        {"camera.MTS", lavfi(kPicture, 6) + lavfi(kTone, 6) + kCameraCodecs, 0.5},
        // A few pictures ahead of what plays: the error comes half-way through.
        {"pictures.mp4",
         lavfi(kPicture, 6) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                          "+faststart"},
         0.5},
        {"tone.mp3", lavfi(kTone, 6) + QStringList{"-c:a", "libmp3lame"}, 0.5},
        // Sound dense enough that the reading stays a few seconds ahead; the rewind
        // at the end cannot read the file either.
        {"pulled.MTS", lavfi(kPicture, 10) + lavfi(kTone, 10) + kCameraCodecs +
                           QStringList{"-b:a", "448k"},
         kPulled},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = makeFile(file.name, file.args);
        addAsCurrentRow(path);
        std::vector<Steps::Step> steps;
        if (file.failFromShare == kPulled)
            steps.push_back({"a second in", [] { return pictureShown() && g_playPosition > 1.0; },
                             [this, path] { failFrom(path, 0); }});
        else
            failFrom(path, file.failFromShare);
        playToTheEnd(std::move(steps));
        failReads(nullptr, 0);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// The reading goes on while paused until the queues are full; after a seek it fills
// them anew, and the error can come then.
TEST_F(ReadError, MetWhilePausedEndsThePreviewOnceResumed)
{
    const QString path =
        makeFile("paused.mp4", lavfi(kPicture, 6) + lavfi(kTone, 6) +
                                   QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g",
                                               "25", "-c:a", "aac", "-movflags", "+faststart"});
    addAsCurrentRow(path);
    // The engine's own pause and resume: the window's Pause leaves Stop disabled,
    // and its list poll stops a preview that plays so.
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    playToTheEnd({{"playing", pictureShown, toggle},
                  {"paused",
                   [] { return playerPaused() && !g_currentPlayer->seek_pending; },
                   [this, path] {
                       failFrom(path, 0.6);
                       const PlayerState& player = *g_currentPlayer;
                       requestSeek(*g_currentPlayer,
                                   player.input_start_us + player.input_duration_us / 2);
                   }},
                  {"the error met while paused",
                   [] { return playerPaused() && g_currentPlayer->input_ended && failedReads() > 0; },
                   toggle}});
}

// A drag of the seek slider over a song that can no longer be read, as a real drag
// moves: the first move meets the failure, and the next one seeks an input whose
// reading has failed already. No box comes up, and the preview ends as at the end
// of the file, once it plays.
TEST_F(ReadError, DragOverASongThatCannotBeReadEndsThePreview)
{
    const QString path = makeFile("song.mp3", lavfi(kTone, 10) + QStringList{"-c:a", "libmp3lame",
                                                                             "-b:a", "128k"});
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    const auto moveTo = [this](int value) {
        ui()->horizontalSlider->setValue(value);
        window().on_horizontalSlider_sliderMoved(value);
    };
    const auto settled = [] {
        return g_currentPlayer && !g_currentPlayer->seek_pending && g_playPosition > 0;
    };
    const auto atTwoFifths = [settled] {
        return settled() && !g_currentPlayer->is_paused &&
               g_playPosition * 1e6 > g_currentPlayer->input_duration_us * 0.4;
    };
    const auto toTwoFifths = [this, moveTo] {
        window().on_horizontalSlider_sliderPressed();
        moveTo(40);
        window().on_horizontalSlider_sliderReleased();
    };
    const auto pullAndMove = [this, path, moveTo] {
        failFrom(path, 0);
        window().on_horizontalSlider_sliderPressed();
        moveTo(42);
    };
    // The move's seek is done and the reading after it failed.
    const auto moveFailed = [] {
        return !g_currentPlayer->seek_pending && g_currentPlayer->input_ended && failedReads() > 0;
    };
    const auto moveOnAndRelease = [this, moveTo] {
        moveTo(45);
        window().on_horizontalSlider_sliderReleased();
    };
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        addAsCurrentRow(path);
        std::vector<Steps::Step> steps = {{"playing", settled, toTwoFifths}};
        if (paused) {
            steps.push_back({"40 %", atTwoFifths, toggle});
            steps.push_back(
                {"paused", [settled] { return settled() && playerPaused(); }, pullAndMove});
        } else {
            steps.push_back({"40 %", atTwoFifths, pullAndMove});
        }
        steps.push_back({"the first move met the failure", moveFailed, moveOnAndRelease});
        if (paused)
            steps.push_back({"the second move met it too",
                             [moveFailed] { return playerPaused() && moveFailed(); }, toggle});
        playToTheEnd(std::move(steps));
        failReads(nullptr, 0);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// A seek the input refuses, the slider dragged into a camera's file whose middle reads
// as zeros, has its box; once the box is closed the preview goes on from where it
// was, playing or paused: the position neither falls back nor jumps ahead.
TEST_F(ReadError, ARefusedSeekLeavesThePreviewWhereItWas)
{
    // A few pictures of slack; a falling back lands near the start, a jump past the zeros.
    constexpr double kSlackSeconds = 0.5;
    // Past what was read when the seek was asked, and short of the zeros.
    constexpr double kPlayedOnSeconds = 6;
    // A busy machine may let the window poll a second or two late.
    constexpr double kLatePollSeconds = 2.5;
    const QString path = refusingCamera("refusing.MTS");
    const auto position = [] {
        return previewrules::filePosition(g_playPosition, g_currentPlayer->input_start_us);
    };
    const auto labelSeconds = [this] {
        const QStringList hms = ui()->labelTime->text().left(8).split(':');
        return hms.size() == 3 ? hms[0].toInt() * 3600 + hms[1].toInt() * 60 + hms[2].toInt() : -1;
    };
    const auto toggle = [] { togglePlayerPause(*g_currentPlayer); };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        addAsCurrentRow(path);
        double asked = 0;
        double lowest = 1e9;
        double reached = 0;
        int lowestLabel = INT_MAX;
        QString boxText;
        std::shared_ptr<bool> boxShown;
        const auto twoSecondsIn = [position] {
            return pictureShown() && !g_currentPlayer->seek_pending && position() > 2.0;
        };
        const auto dragToSixTenths = [&] {
            asked = position();
            boxShown = testsupport::onNextModal(
                [&boxText](QWidget* box) {
                    if (auto* message = qobject_cast<QMessageBox*>(box))
                        boxText = message->text();
                    box->close();
                },
                kEventTimeoutMs);
            window().on_horizontalSlider_sliderPressed();
            ui()->horizontalSlider->setValue(60);
            window().on_horizontalSlider_sliderMoved(60);
            window().on_horizontalSlider_sliderReleased();
        };
        const auto boxClosed = [&] {
            return boxShown && *boxShown && !QApplication::activeModalWidget() &&
                   !g_currentPlayer->seek_pending;
        };
        // Watched on every poll from the box's close on.
        const auto playedOn = [&] {
            const double now = position();
            lowest = std::min(lowest, now);
            lowestLabel = std::min(lowestLabel, labelSeconds());
            reached = now;
            return now >= asked + kPlayedOnSeconds;
        };
        std::vector<Steps::Step> steps;
        if (paused) {
            steps.push_back({"two seconds in", twoSecondsIn, toggle});
            steps.push_back({"paused", playerPaused, dragToSixTenths});
            steps.push_back({"the box closed", boxClosed, [] {}});
            // Paused, nothing moves: what it shows stays where the seek was asked.
            steps.push_back({"a second paused",
                             [&playedOn, watched = afterMs(1000)] {
                                 playedOn();
                                 return watched();
                             },
                             toggle});
        } else {
            steps.push_back({"two seconds in", twoSecondsIn, dragToSixTenths});
            steps.push_back({"the box closed", boxClosed, [] {}});
        }
        steps.push_back({"played on", playedOn, endPlayback});
        Steps run(std::move(steps));
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kEventTimeoutMs));
        EXPECT_EQ(boxText, path + ": error while seeking.\n");
        EXPECT_GE(lowest, asked - kSlackSeconds) << "asked at " << asked;
        EXPECT_GE(lowestLabel, int(asked - kSlackSeconds)) << "asked at " << asked;
        EXPECT_LE(reached, asked + kPlayedOnSeconds + kLatePollSeconds) << "asked at " << asked;
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// Each stream's decoding times, in the order the demuxer gives them.
using GivenTimes = std::vector<std::vector<int64_t>>;

struct Demuxer
{
    explicit Demuxer(const QString& path)
    {
        if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) == 0)
            avformat_find_stream_info(input, nullptr);
    }
    ~Demuxer() { avformat_close_input(&input); }

    // Up to count packets more, less those the place passes over.
    void read(GivenTimes& given, int count)
    {
        AVPacket* packet = av_packet_alloc();
        while (count > 0 && av_read_frame(input, packet) >= 0) {
            if (!place.givenAgain(*packet)) {
                given.resize(std::max<size_t>(given.size(), packet->stream_index + 1));
                given[packet->stream_index].push_back(packet->dts);
                --count;
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }

    int64_t at(double share) const { return input->start_time + int64_t(input->duration * share); }

    AVFormatContext* input = nullptr;
    SeekPlace place;
};

// Put back after a seek that failed, the reading gives every stream's packets on from
// the one after its last: none lost, none twice. A refused seek in a camera's file
// leaves the demuxer elsewhere; so may a failed search in any file, here a seek of
// its own that the place does not see.
TEST_F(ReadError, TheReadingGoesOnWhereItWasAfterAFailedSeek)
{
    constexpr int kBefore = 120;  // about two seconds
    constexpr int kAfter = 100;
    const QStringList mp4 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    const struct
    {
        const char* name;
        QString path;
        bool refused;
    } files[] = {
        {"refusing camera", refusingCamera("refusing.MTS"), true},
        {"camera", makeFile("camera.MTS", lavfi(kPicture, 20) + lavfi(kTone, 20) + kCameraCodecs),
         false},
        {"mp4", makeFile("moved.mp4", lavfi(kPicture, 20) + lavfi(kTone, 20) + mp4), false},
        {"mkv", makeFile("moved.mkv", lavfi(kPicture, 20) + lavfi(kTone, 20) + mp4), false},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        GivenTimes whole;
        Demuxer(file.path).read(whole, INT_MAX);
        Demuxer cut(file.path);
        ASSERT_TRUE(cut.input);
        GivenTimes before;
        cut.read(before, kBefore);
        if (file.refused)
            EXPECT_LT(cut.place.seek(*cut.input, INT64_MIN, cut.at(0.6), INT64_MAX, 0), 0);
        else
            ASSERT_GE(avformat_seek_file(cut.input, -1, INT64_MIN, cut.at(0.9), INT64_MAX, 0), 0);
        ASSERT_TRUE(cut.place.restore(*cut.input));
        GivenTimes after;
        cut.read(after, kAfter);
        after.resize(whole.size());
        before.resize(whole.size());
        for (size_t stream = 0; stream < whole.size(); ++stream) {
            SCOPED_TRACE(stream);
            EXPECT_GT(after[stream].size(), 10u);
            const auto next = whole[stream].begin() + before[stream].size();
            const size_t count = std::min<size_t>(after[stream].size(), whole[stream].end() - next);
            EXPECT_EQ(after[stream], std::vector<int64_t>(next, next + count));
        }
    }
}

// Only a seek refused on an input that still reads brings up a box; one that failed
// on the reading's failure, met by the seek itself or before it, leaves the ending
// to the reading.
TEST(SeekFailure, OnlyARefusalOnAReadableInputHasABox)
{
    const struct
    {
        int ioError;
        bool readingFailed;
        bool box;
    } cases[] = {
        {0, false, true},
        {AVERROR(EIO), false, false},
        {0, true, false},
        {AVERROR(EIO), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ioError << " " << c.readingFailed);
        const auto text = seekFailedText("/media/stick/song.mp3", c.ioError, c.readingFailed);
        EXPECT_EQ(text.has_value(), c.box);
        if (text)
            EXPECT_EQ(*text, "/media/stick/song.mp3: error while seeking.\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The reads must fail inside FFmpeg's calls, so the library is preloaded: a
    // process started without it starts itself again with it.
    if (!dlsym(RTLD_DEFAULT, "zelmoFailReads")) {
        if (qgetenv("LD_PRELOAD") == ZELMO_FAILING_READS) {
            std::fputs("the failing-reads library did not load\n", stderr);
            return 1;
        }
        setenv("LD_PRELOAD", ZELMO_FAILING_READS, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    testsupport::waitForDisplay();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
