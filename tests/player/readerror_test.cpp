// A preview whose file stops being readable part-way (a stick pulled out, a share
// gone) plays what was read and ends as at the end of the file. The reads fail
// inside FFmpeg's own calls through a preloaded library, on real clips played
// through Play on a row added by the real adding path.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/adler32.h>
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

using namespace suiteclips;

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

// What the window shows while a preview runs on, sampled from a timer: the position,
// the label, the handle, the pictures in the box, and any box that comes up (closed
// at once, so that the test goes on).
class PreviewWatch
{
public:
    explicit PreviewWatch(Ui::MainWindow* ui) : m_ui(ui)
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { sample(); });
    }

    void start()
    {
        m_seen = Seen{};
        m_pictures.reset();
        m_clock.start();
        sample();
        m_tick.start(kSampleMs);
    }
    void stop()
    {
        sample();
        m_tick.stop();
    }

    struct Seen
    {
        double firstPosition = -1;
        double lastPosition = -1;
        double lowestPosition = 1e9;
        double highestPosition = -1;
        int lowestLabel = INT_MAX;
        int highestLabel = -1;
        int handleOffLabel = 0;     // samples whose handle is not where the label says
        QString firstOff;
        int boxes = 0;
        int pictureChanges = 0;     // between shots taken a quarter second apart
        int shots = 0;
        double widestApart = 0;     // the picture's clock against the position
        qint64 elapsedMs = 0;
    };
    const Seen& seen() const { return m_seen; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    double positionGain() const { return m_seen.lastPosition - m_seen.firstPosition; }

private:
    static constexpr int kSampleMs = 50;

    void sample()
    {
        if (QWidget* box = QApplication::activeModalWidget(); box && box->isVisible()) {
            ++m_seen.boxes;
            box->close();
        }
        const PlayerState* player = g_currentPlayer;
        if (!player)
            return;
        const double position = previewrules::filePosition(g_playPosition, player->input_start_us);
        if (m_seen.firstPosition < 0)
            m_seen.firstPosition = position;
        m_seen.lastPosition = position;
        m_seen.lowestPosition = std::min(m_seen.lowestPosition, position);
        m_seen.highestPosition = std::max(m_seen.highestPosition, position);
        m_seen.widestApart =
            std::max(m_seen.widestApart, std::abs(videoClock(*player) - g_playPosition));
        // "00:00:03 / 00:00:30": the handle goes by the same position in percent of the
        // duration, within a second's worth of it.
        const QString label = m_ui->labelTime->text();
        const int shown = labelSeconds(label);
        const int duration = clockSeconds(label.right(8));
        m_seen.lowestLabel = std::min(m_seen.lowestLabel, shown);
        m_seen.highestLabel = std::max(m_seen.highestLabel, shown);
        if (duration > 0) {
            const double percent = 100.0 * shown / duration;
            const double second = 100.0 / duration;
            const int handle = m_ui->horizontalSlider->value();
            if (handle < percent - 1 || handle > percent + second + 1) {
                if (m_seen.handleOffLabel++ == 0)
                    m_seen.firstOff = QString("%1 at %2").arg(handle).arg(label);
            }
        }
        m_pictures.sample(m_seen.pictureChanges, m_seen.shots);
        m_seen.elapsedMs = m_clock.elapsed();
    }

    Ui::MainWindow* m_ui;
    Seen m_seen;
    QTimer m_tick;
    QElapsedTimer m_clock;
    PictureChanges m_pictures;
};

// A seek the input refuses: the slider's handle dragged by the pointer into a file
// whose middle reads as zeros. Its box comes up while the button is still held, and
// so takes the release (or, dragged quickly, after the release), and it is read for a
// while. Once it is closed the preview is as it was left, playing on with picture and
// label together or paused at its picture; the handle stands where the label says,
// the buttons are as they were and no further box comes. A seek the input takes,
// made next, moves picture and label together.
TEST_F(ReadError, ARefusedSeekLeavesThePreviewWhereItWas)
{
    // A few pictures of slack: what plays between the move and the box.
    constexpr double kSlackSeconds = 0.5;
    // Watched playing on this far after the box, short of the zeros.
    constexpr double kPlayedOnSeconds = 2;
    constexpr int kPausedWatchMs = 1500;
    constexpr int kBoxReadMs = 5000;
    constexpr int kHeldMs = 600;
    // A busy machine may let the window poll a second or so late.
    constexpr double kLatePollSeconds = 1.5;
    constexpr int kRefusedPercent = 60;
    constexpr int kTakenPercent = 25;
    const QString camera = refusingCamera("refusing.MTS");
    const QString program =
        makeFile("refusing.mpg", lavfi(kPicture, 30) + lavfi(kTone, 30) +
                                     QStringList{"-c:v", "mpeg2video", "-b:v", "1M", "-c:a",
                                                 "mp2", "-b:a", "384k", "-f", "mpeg"});
    blankMiddle(program);
    const struct
    {
        const char* name;
        QString path;
        bool paused;
        bool letGoFirst;
    } rows[] = {
        {"camera, playing", camera, false, false},
        {"camera, paused", camera, true, false},
        {"MPEG-PS, playing", program, false, false},
        {"camera, let go before the box", camera, false, true},
    };
    QSlider& slider = *ui()->horizontalSlider;
    const auto pressHandle = [&slider] {
        testsupport::pointerTo(testsupport::sliderHandleAt(slider, slider.value()));
        testsupport::pointerButton(1, true);
    };
    const auto dragHandleTo = [&slider](int percent) {
        testsupport::pointerTo(testsupport::sliderHandleAt(slider, percent));
    };
    const auto messageBox = [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() && !box->buttons().isEmpty() ? box : nullptr;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        addAsCurrentRow(row.path);
        PreviewWatch watch(ui());
        double asked = 0;
        double taken = 0;
        bool playingLook = false;
        bool lookKept = false;
        bool pausedAfterBox = false;
        uint64_t pictureAtPress = 0;
        QString boxText;
        PreviewWatch::Seen afterBox;
        PreviewWatch::Seen afterSeek;
        // Two shots of the box a little apart alike: the last picture is painted.
        QImage lastShot;
        QElapsedTimer shotClock;
        const auto pictureStill = [&] {
            if (shotClock.isValid() && shotClock.elapsed() < 300)
                return false;
            shotClock.start();
            const QImage shot = previewBoxShot();
            const bool still = shot == lastShot;
            lastShot = shot;
            return still;
        };
        // Paused, the pictures already queued are shown first.
        const auto settled = [&row] {
            return !row.paused || (playerPaused() && g_currentPlayer->frame_slot_count == 0);
        };
        // Paused, what it shows is watched once the last picture is painted.
        const auto shownStill = [&] { return !row.paused || (settled() && pictureStill()); };
        // Near the place taken: a paused preview plays on from it while the handle is held.
        const auto newPlaceShown = [&] {
            const double off = playPosition() - taken;
            return g_previewGeneration > pictureAtPress + 2 && off > -1.0 && off < 3.0;
        };
        // Paused for a while, or played on far enough (a frozen preview never does).
        const auto watchedEnough = [&] {
            return row.paused ? watch.elapsedMs() >= kPausedWatchMs
                              : (watch.positionGain() >= kPlayedOnSeconds &&
                                     watch.seen().pictureChanges >= 3) ||
                                    watch.elapsedMs() >= kEventTimeoutMs / 3;
        };
        // The box is read for a while: long enough for the sound read before it to run
        // out, were it to play on behind the box.
        QElapsedTimer boxClock;
        QElapsedTimer heldClock;
        const auto boxRead = [&] {
            if (!messageBox())
                return false;
            if (!boxClock.isValid())
                boxClock.start();
            return boxClock.elapsed() >= kBoxReadMs;
        };
        const auto look = [this] {
            return ui()->PlayButton->isHidden() && !ui()->PauseButton->isHidden();
        };
        Steps run({
            {"two seconds in",
             [] {
                 return pictureShown() && !g_currentPlayer->seek_pending && playPosition() > 2.0;
             },
             [&] {
                 if (row.paused)
                     window().on_PauseButton_clicked();
             }},
            {"settled", settled,
             [&] {
                 asked = playPosition();
                 playingLook = look();
                 pressHandle();
             }},
            {"the handle held", [&slider] { return slider.isSliderDown(); },
             [&] {
                 dragHandleTo(kRefusedPercent);
                 if (row.letGoFirst)
                     testsupport::pointerButton(1, false);
             }},
            {"the box", boxRead,
             [&] {
                 QMessageBox* box = messageBox();
                 boxText = box->text();
                 QAbstractButton* ok = box->buttons().first();
                 const QPoint okAt = ok->mapToGlobal(ok->rect().center());
                 // Released over the box, as a hand lets go once it shows; then its button.
                 if (!row.letGoFirst)
                     testsupport::pointerButton(1, false);
                 testsupport::clickAt(okAt);
             }},
            {"the box closed",
             [&] {
                 return !QApplication::activeModalWidget() && !g_currentPlayer->seek_pending &&
                        shownStill();
             },
             [&] { watch.start(); }},
            {"watched", watchedEnough,
             [&] {
                 watch.stop();
                 afterBox = watch.seen();
                 lookKept = look() == playingLook;
                 pausedAfterBox = playerPaused();
                 pictureAtPress = g_previewGeneration;
                 pressHandle();
             }},
            {"held again", [&slider] { return slider.isSliderDown(); },
             [&] {
                 heldClock.start();
                 const PlayerState& player = *g_currentPlayer;
                 taken = previewrules::filePosition(
                     *previewrules::seekTarget(player.input_start_us, player.input_duration_us,
                                               kTakenPercent) / 1e6,
                     player.input_start_us);
                 dragHandleTo(kTakenPercent);
             }},
            // A playing preview waits for the release; a paused one plays while the
            // handle is held, which is held until the new place shows and for a few ticks
            // of the list poll.
            {"the seek taken",
             [&] {
                 return !g_currentPlayer->seek_pending &&
                        (!row.paused || (newPlaceShown() && heldClock.elapsed() >= kHeldMs));
             },
             [] { testsupport::pointerButton(1, false); }},
            // The poll shows the new place in its own time.
            {"released",
             [&] {
                 const int label = labelSeconds(ui()->labelTime->text());
                 return !slider.isSliderDown() && newPlaceShown() &&
                        label >= int(taken - kSlackSeconds) && shownStill();
             },
             [&] { watch.start(); }},
            {"watched after the seek", watchedEnough,
             [&] {
                 watch.stop();
                 afterSeek = watch.seen();
                 endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kEventTimeoutMs));
        EXPECT_EQ(boxText, row.path + ": error while seeking.\n");
        EXPECT_EQ(pausedAfterBox, row.paused);
        EXPECT_TRUE(lookKept) << "the buttons changed";
        for (const auto* seen : {&afterBox, &afterSeek}) {
            const bool box = seen == &afterBox;
            SCOPED_TRACE(box ? "after the box" : "after the seek");
            const double from = box ? asked : taken;
            EXPECT_EQ(seen->boxes, 0) << "a box came up";
            EXPECT_EQ(seen->handleOffLabel, 0)
                << "the handle stands apart from the label: " << seen->firstOff.toStdString();
            EXPECT_LT(seen->widestApart, 1.0) << "the picture's clock and the position part";
            EXPECT_GE(seen->lowestPosition, from - kSlackSeconds) << "from " << from;
            EXPECT_GE(seen->lowestLabel, int(from - kSlackSeconds)) << "from " << from;
            // A jump past the zeros would be ten seconds and more.
            EXPECT_LE(seen->firstPosition, from + kLatePollSeconds + 1.5) << "from " << from;
            if (row.paused) {
                EXPECT_LE(seen->highestPosition, seen->lowestPosition + 0.05);
                EXPECT_EQ(seen->pictureChanges, 0);
                EXPECT_LE(seen->highestLabel, seen->lowestLabel);
            } else {
                // Playing on as time goes, neither standing nor running ahead.
                const double gain = seen->lastPosition - seen->firstPosition;
                EXPECT_GE(gain, kPlayedOnSeconds) << "from " << from;
                EXPECT_LE(gain, seen->elapsedMs / 1000.0 + kLatePollSeconds);
                EXPECT_GT(seen->highestLabel, seen->lowestLabel);
                EXPECT_GE(seen->pictureChanges, 3);
            }
        }
        // A row that failed part-way may have left the button held.
        testsupport::pointerButton(1, false);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// A packet as a comparison of readings knows it: by its contents, as times and
// positions may differ between readings of the same packet.
struct Contents
{
    int size;
    uint32_t sum;
    bool operator==(const Contents& other) const
    {
        return size == other.size && sum == other.sum;
    }
};

// Each stream's packets, in the order the demuxer gives them.
using Given = std::vector<std::vector<Contents>>;

// How a seek that failed left the demuxer.
enum class Left {
    Unmoved,  // refused before it moved
    Ahead,    // a search that read far ahead
    AtStart,  // a search that began at the start
    Refused,  // a seek of the place's own that the file refused, wherever it left it
};
const char* const kLeftNames[] = {"unmoved", "ahead", "at the start", "refused"};

// Reads as the demux loop does, through a put-back place.
struct Demuxer
{
    explicit Demuxer(const QString& path)
    {
        if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) == 0)
            avformat_find_stream_info(input, nullptr);
        if (input)
            given.resize(input->nb_streams);
    }
    ~Demuxer() { avformat_close_input(&input); }

    // Until count packets in all were given or the input ends; those the place passes
    // over are counted.
    void readTo(size_t count = SIZE_MAX)
    {
        AVPacket* packet = av_packet_alloc();
        while (givenCount < count && av_read_frame(input, packet) >= 0) {
            if (place.givenAgain(*packet)) {
                ++readAgain;
            } else {
                given[size_t(packet->stream_index)].push_back(
                    {packet->size, av_adler32_update(1, packet->data, size_t(packet->size))});
                ++givenCount;
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }

    // A seek fails, leaving the demuxer as left says, and the place puts it back.
    bool failSeek(Left left)
    {
        const auto seekTo = [this](double share) {
            const int64_t at = input->start_time + int64_t(input->duration * share);
            return avformat_seek_file(input, -1, INT64_MIN, at, INT64_MAX, searchFlags);
        };
        switch (left) {
        case Left::Unmoved:
            break;
        case Left::Ahead:
            EXPECT_GE(seekTo(0.9), 0);
            break;
        case Left::AtStart:
            EXPECT_GE(seekTo(0), 0);
            break;
        case Left::Refused:
            EXPECT_LT(place.seek(*input, INT64_MIN,
                                 input->start_time + int64_t(input->duration * 0.6), INT64_MAX,
                                 0),
                      0);
            break;
        }
        readAgain = 0;
        return place.restore(*input);
    }

    AVFormatContext* input = nullptr;
    // Of the searches that leave the demuxer elsewhere.
    int searchFlags = 0;
    SeekPlace place;
    Given given;
    size_t givenCount = 0;
    int readAgain = 0;  // since the last put-back
};

size_t packetCount(const Given& given)
{
    size_t count = 0;
    for (const auto& stream : given)
        count += stream.size();
    return count;
}

// Where a reading differs from the straight one, empty where it does not; one under
// way need only have begun as the straight one did.
std::string differences(const Given& straight, const Given& reading, bool whole)
{
    std::string text;
    for (size_t stream = 0; stream < straight.size(); ++stream) {
        const auto& all = straight[stream];
        const auto& got = reading[stream];
        const size_t same =
            size_t(std::mismatch(all.begin(), all.end(), got.begin(), got.end()).first -
                   all.begin());
        if (same < got.size() || (whole && got.size() != all.size()))
            text += "stream " + std::to_string(stream) + " differs from packet " +
                    std::to_string(same) + " (" + std::to_string(got.size()) + " given of " +
                    std::to_string(all.size()) + "); ";
    }
    return text;
}

// Put back after a seek that failed, the reading gives every packet of every stream
// once, by its contents, and reads little again. A seek may be refused without
// moving the demuxer, or leave it elsewhere: a refused seek in a camera's file, or a
// failed search in any file, here a seek of its own that the place does not see.
TEST_F(ReadError, TheReadingGivesEveryPacketOnceAfterAFailedSeek)
{
    // Cuts a reading, each way of leaving at its own packets: together a cut every two
    // or three packets, which a put-back reads again many times over, so that seeks
    // fail again while the reading still passes over what it gave.
    constexpr int kCuts = 96;
    // Cuts of a reading of their own each, from which it reads to the end.
    constexpr double kLoneCuts[] = {0.2, 0.45, 0.7, 0.95};
    constexpr int kSeconds = 12;
    // A second's GOP and the leeway for a stream heard from seldom.
    constexpr double kMostSecondsReadAgain = 3;

    const QString subtitles = m_files.filePath("subtitles.srt");
    const QString earlySubtitle = m_files.filePath("early.srt");
    {
        QFile every(subtitles);
        QFile early(earlySubtitle);
        ASSERT_TRUE(every.open(QIODevice::WriteOnly) && early.open(QIODevice::WriteOnly));
        for (int second = 0; second < kSeconds; ++second)
            every.write(QString("%1\n00:00:%2,200 --> 00:00:%2,800\nline %1\n\n")
                            .arg(second + 1)
                            .arg(second, 2, 10, QChar('0'))
                            .toUtf8());
        early.write("1\n00:00:00,200 --> 00:00:00,800\nonly\n\n");
    }
    const QStringList sources = lavfi(kPicture, kSeconds) + lavfi(kTone, kSeconds);
    const QStringList h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"};
    const auto withSubtitles = [&](const QString& srt) {
        return sources + QStringList{"-i", srt, "-map", "0", "-map", "1", "-map", "2"} + h264 +
               QStringList{"-c:a", "aac", "-c:s", "srt"};
    };
    const QStringList dvd = {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-c:a", "mp2", "-f",
                             "vob"};
    // Six seconds of motion, then six of black.
    const QStringList motionThenBlack =
        lavfi(kPicture, kSeconds / 2) +
        lavfi("color=c=black:size=320x240:rate=25", kSeconds / 2) + lavfi(kTone, kSeconds) +
        QStringList{"-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map",
                    "2:a"};
    const std::vector<Left> moved = {Left::Unmoved, Left::Ahead, Left::AtStart};
    const std::vector<Left> refused = {Left::Refused};
    const struct
    {
        const char* name;
        QString file;
        QStringList args;
        std::vector<Left> leftings;
        int searchFlags = 0;
    } files[] = {
        // A byte seek starts the parsers afresh, which hand out their first pieces cut
        // and timed otherwise.
        {"MPEG-PS", "program.mpg", sources + dvd, moved},
        // A still scene is equal skipped pictures, most without a position or a time of
        // their own: an earlier copy of the last one given is not that picture.
        {"still MPEG-PS", "still.vob",
         lavfi("color=c=gray:size=320x240:rate=25", kSeconds) + lavfi(kTone, kSeconds) + dvd,
         moved},
        {"MPEG-PS ending in black", "black.vob", motionThenBlack + dvd, moved},
        // Several sound frames to a PES, which a byte seek to its start loses.
        {"M2TS", "camera.m2ts",
         sources + h264 +
             QStringList{"-b:v", "3M", "-c:a", "ac3", "-ac", "1", "-b:a", "96k", "-f", "mpegts",
                         "-mpegts_m2ts_mode", "1"},
         moved},
        {"MPEG-TS", "broadcast.ts", sources + h264 + QStringList{"-c:a", "mp2", "-f", "mpegts"},
         moved},
        // B-frames, whose presentation times run ahead of their decoding times.
        {"Matroska", "subtitled.mkv", withSubtitles(subtitles), moved},
        {"Matroska with one early subtitle", "early.mkv", withSubtitles(earlySubtitle), moved},
        // A camera's timecode track: one packet, at the start.
        {"MOV with timecode", "timecode.mov",
         sources + h264 +
             QStringList{"-c:a", "aac", "-timecode", "01:00:00:00", "-write_tmcd", "1"},
         moved},
        {"camera", "camera.MTS", sources + kCameraCodecs, moved},
        {"mp4", "moved.mp4", sources + h264 + QStringList{"-c:a", "aac"}, moved},
        // Times only at the ends of pages, many packets to a page. Its demuxer waits
        // for a key picture after a search that succeeds, never after one that fails.
        {"Ogg", "theora.ogv", sources + QStringList{"-c:v", "libtheora", "-c:a", "libvorbis"},
         moved, AVSEEK_FLAG_ANY},
        {"refusing camera", "refusing.MTS", refusingCameraArgs(), refused},
    };
    std::vector<std::pair<QString, QStringList>> making;
    for (const auto& file : files)
        making.emplace_back(file.file, file.args);
    const QStringList paths = makeFiles(making);
    for (size_t f = 0; f < std::size(files); ++f) {
        if (files[f].leftings == refused)
            blankMiddle(paths[int(f)]);
    }
    // The refused seeks read through the zeros, which FFmpeg tells of at length.
    const int logLevel = av_log_get_level();
    av_log_set_level(AV_LOG_FATAL);
    for (size_t f = 0; f < std::size(files); ++f) {
        const auto& file = files[f];
        const QString& path = paths[int(f)];
        Demuxer straight(path);
        ASSERT_TRUE(straight.input) << file.name;
        straight.readTo();
        const size_t packets = packetCount(straight.given);
        const std::vector<Left>& leftings = file.leftings;
        for (size_t l = 0; l < leftings.size(); ++l) {
            SCOPED_TRACE(testing::Message() << file.name << ", " << kLeftNames[int(leftings[l])]);
            Demuxer reading(path);
            reading.searchFlags = file.searchFlags;
            std::string wrong;
            size_t lastCut = 0;
            for (int cut = 0; cut < kCuts && wrong.empty(); ++cut) {
                const double share = (cut + double(l) / leftings.size()) / kCuts;
                reading.readTo(1 + size_t((packets - 2) * share));
                wrong = differences(straight.given, reading.given, false);
                if (wrong.empty()) {
                    lastCut = reading.givenCount;
                    ASSERT_TRUE(reading.failSeek(leftings[l])) << "cut at " << lastCut;
                }
            }
            if (wrong.empty()) {
                reading.readTo();
                wrong = differences(straight.given, reading.given, true);
            }
            EXPECT_EQ(wrong, "") << "after the put-back at packet " << lastCut;
        }
        // Nor is a stream heard from seldom any reason to read much again.
        const double packetsASecond = packets * double(AV_TIME_BASE) / straight.input->duration;
        for (const double share : kLoneCuts) {
            SCOPED_TRACE(testing::Message() << file.name << ", cut at " << share);
            Demuxer reading(path);
            reading.searchFlags = file.searchFlags;
            reading.readTo(size_t(packets * share));
            ASSERT_TRUE(reading.failSeek(leftings.front()));
            reading.readTo();
            EXPECT_EQ(differences(straight.given, reading.given, true), "");
            EXPECT_LE(reading.readAgain, packetsASecond * kMostSecondsReadAgain)
                << "of " << packets << " packets";
        }
    }
    av_log_set_level(logLevel);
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
