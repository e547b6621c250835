// The preview keeps the pace of its stream, played through Play on rows added by the
// real adding path: a raw camera stream that the player has to drop pictures of, with
// the program held to a small share of one processor, and a camera file whose times
// jump forward part-way, where the picture follows the sound across the jump; and a
// slide show, whose pictures stand for seconds each; and camera clips joined end to end,
// which play as one movie.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QProcess>
#include <QTimer>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "player/framescheduler.h"
#include "player/playerclock.h"
#include "player/playersuite.h"
#include "player/playsteps.h"

namespace {

using namespace playsteps;

using namespace suiteclips;

std::atomic<int> s_dropped{0};
std::atomic<int> s_shown{0};

void countDropped(const PlayerState&, double)
{
    ++s_dropped;
}

void countShown(const PlayerState&)
{
    ++s_shown;
}

// This process's threads, and those it starts from now on, held to one processor with
// busy loops beside them, so that the player has about a quarter of it, or with more
// loops a smaller share.
class HeldToOneProcessor
{
public:
    static constexpr int kBusyLoops = 3;

    explicit HeldToOneProcessor(int busyLoops = kBusyLoops)
    {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        int cpu = CPU_SETSIZE - 1;
        while (cpu > 0 && !CPU_ISSET(cpu, &m_before))
            --cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        setForEveryThread(one);
        for (int i = 0; i < busyLoops; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                // Only what is safe after a fork: a system call and a loop.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned spin = 0;; ++spin) {
                }
            }
            if (child > 0)
                m_loops.push_back(child);
        }
    }

    ~HeldToOneProcessor()
    {
        for (const pid_t child : m_loops) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        setForEveryThread(m_before);
    }

    int loops() const { return int(m_loops.size()); }

private:
    static void setForEveryThread(const cpu_set_t& set)
    {
        const QDir tasks("/proc/self/task");
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            sched_setaffinity(task.toInt(), sizeof(set), &set);
    }

    cpu_set_t m_before;
    std::vector<pid_t> m_loops;
};

// What the window shows while a preview runs, sampled from a timer: the label and the
// pictures, with the longest stretch of wall time each stood still.
class StillWatch
{
public:
    explicit StillWatch(Ui::MainWindow* ui) : m_ui(ui)
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { sample(); });
        m_tick.start(kSampleMs);
        m_clock.start();
    }

    // From now on the still stretches count.
    void watchStillness()
    {
        m_counting = true;
        m_labelSince = m_pictureSince = m_clock.elapsed();
    }
    int highestLabel() const { return m_highestLabel; }
    qint64 longestLabelStillMs() const { return m_labelStill; }
    qint64 longestPictureStillMs() const { return m_pictureStill; }

private:
    static constexpr int kSampleMs = 20;

    void sample()
    {
        const PlayerState* player = g_currentPlayer;
        if (!player || !player->input_open || player->is_paused)
            return;
        const qint64 at = m_clock.elapsed();
        const int label = labelSeconds(m_ui->labelTime->text());
        const uint64_t picture = g_previewGeneration;
        m_highestLabel = std::max(m_highestLabel, label);
        if (label != m_label) {
            m_label = label;
            m_labelSince = at;
        }
        if (picture != m_picture) {
            m_picture = picture;
            m_pictureSince = at;
        }
        if (m_counting) {
            m_labelStill = std::max(m_labelStill, at - m_labelSince);
            m_pictureStill = std::max(m_pictureStill, at - m_pictureSince);
        }
    }

    Ui::MainWindow* m_ui;
    QTimer m_tick;
    QElapsedTimer m_clock;
    bool m_counting = false;
    int m_label = -1;
    int m_highestLabel = -1;
    uint64_t m_picture = 0;
    qint64 m_labelSince = 0;
    qint64 m_pictureSince = 0;
    qint64 m_labelStill = 0;
    qint64 m_pictureStill = 0;
};

enum class Colour { None, Red, Blue };

// The colour in the middle of the preview's picture.
Colour previewColour()
{
    QMutexLocker hold(&g_previewImageLock);
    if (g_previewImage.isNull())
        return Colour::None;
    const QRgb pixel = g_previewImage.pixel(g_previewImage.width() / 2, g_previewImage.height() / 2);
    if (qRed(pixel) > 150 && qBlue(pixel) < 100)
        return Colour::Red;
    if (qBlue(pixel) > 150 && qRed(pixel) < 100)
        return Colour::Blue;
    return Colour::None;
}

// What a slide show looks like as it plays: the colour of the preview's picture and
// the label, sampled from a timer against the sound's clock, or without sound against
// the wall time since the first picture was shown.
class SlideWatch
{
public:
    struct Sample
    {
        double at;  // the playback's time the sample was taken at
        Colour colour;
        int label;
    };

    explicit SlideWatch(Ui::MainWindow* ui, bool followSound) : m_ui(ui), m_sound(followSound)
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] { sample(); });
        m_tick.start(kSampleMs);
    }

    const std::vector<Sample>& samples() const { return m_samples; }

private:
    static constexpr int kSampleMs = 20;

    void sample()
    {
        const PlayerState* player = g_currentPlayer;
        // The sound's clock counts once the sound plays.
        if (!player || !player->input_open || !player->picture_shown || player->is_paused ||
            (m_sound && !soundLeads(*player)))
            return;
        if (!m_shown.isValid())
            m_shown.start();
        const double at = m_sound ? audioClock(*player) : m_shown.elapsed() / 1000.0;
        m_samples.push_back({at, previewColour(), labelSeconds(m_ui->labelTime->text())});
    }

    Ui::MainWindow* m_ui;
    bool m_sound;
    QTimer m_tick;
    QElapsedTimer m_shown;
    std::vector<Sample> m_samples;
};

class Pace : public RowPlayerSuite
{
protected:
    static void SetUpTestSuite() { prepareSuite({}); }

    void TearDown() override
    {
        g_pictureDroppedHook = nullptr;
        g_pictureShownHook = nullptr;
        RowPlayerSuite::TearDown();
    }

    bool stoppedLook()
    {
        return !ui()->PlayButton->isHidden() && ui()->PauseButton->isHidden() &&
               !ui()->StopButton->isEnabled();
    }
};

// A 1080p raw H.264 stream at 50 pictures a second, played with the program held to a
// quarter of one processor: the player drops pictures, and yet plays the stream for
// its whole length with the label counting to its end. So do the same pictures in an
// MP4, whose times are their own.
TEST_F(Pace, AStreamThatMustDropPicturesPlaysForItsWholeLength)
{
    constexpr int kSeconds = 20;
    // Played at its pace the stream takes its length or longer; one whose drops take
    // time out of it ends well before, its label far behind.
    constexpr double kLeastShare = 0.8;
    const QString raw =
        makeFile("camera.h264", lavfi("testsrc2=size=1920x1080:rate=50", kSeconds) +
                                    QStringList{"-c:v", "libx264", "-preset", "ultrafast",
                                                "-pix_fmt", "yuv420p", "-f", "h264"});
    const QString mp4 =
        makeFile("camera.mp4", {"-framerate", "50", "-i", raw, "-c", "copy", "-f", "mp4"});

    for (const QString& path : {raw, mp4}) {
        SCOPED_TRACE(path.toStdString());
        addAsCurrentRow(path);
        s_dropped = 0;
        g_pictureDroppedHook = countDropped;
        HeldToOneProcessor held;
        ASSERT_EQ(held.loops(), HeldToOneProcessor::kBusyLoops);
        StillWatch watch(ui());
        QElapsedTimer played;
        qint64 playedMs = -1;
        bool started = false;
        Steps run({
            {"played to its end",
             [&] {
                 started = started || (g_currentPlayer && g_currentPlayer->input_open);
                 return started && stoppedLook() && g_playerLoopDepth == 0;
             },
             [&] { playedMs = played.elapsed(); }},
        });
        played.start();
        window().on_PlayButton_clicked();
        ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kPlayWatchdogMs));
        g_pictureDroppedHook = nullptr;
        EXPECT_GT(s_dropped, 0) << "the load made the player drop no picture";
        EXPECT_GE(playedMs, kLeastShare * kSeconds * 1000)
            << s_dropped << " pictures dropped";
        EXPECT_GE(watch.highestLabel(), int(kLeastShare * kSeconds))
            << s_dropped << " pictures dropped";
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
    }
}

// The same pictures with sound, with the program held to a tenth of one processor:
// decoding alone is slower than the pictures' pace. The sound and the label still keep
// their pace, and a picture is still shown now and then instead of every one dropped.
TEST_F(Pace, APlayerTooSlowForItsPicturesStillShowsSomeAndKeepsTheSoundsPace)
{
    constexpr int kSeconds = 12;
    constexpr int kBusyLoops = 9;
    // The label has to get this far; the sound may start late on so small a share.
    constexpr int kLabelReached = kSeconds / 2;
    constexpr int kLeastShown = 3;
    constexpr int kDeadlineMs = 90000;
    const QString path = makeFile(
        "slow.mp4", lavfi("testsrc2=size=1920x1080:rate=50", kSeconds) + lavfi(kTone, kSeconds) +
                        QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                    "yuv420p", "-c:a", "aac", "-f", "mp4"});
    addAsCurrentRow(path);
    s_shown = 0;
    s_dropped = 0;
    g_pictureShownHook = countShown;
    g_pictureDroppedHook = countDropped;
    double sound = -1;
    {
        HeldToOneProcessor held(kBusyLoops);
        ASSERT_EQ(held.loops(), kBusyLoops);
        Steps run({
            {"the label far on",
             [&] {
                 return g_currentPlayer && g_currentPlayer->input_open &&
                        labelSeconds(ui()->labelTime->text()) >= kLabelReached;
             },
             [&] {
                 sound = audioClock(*g_currentPlayer);
                 endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        EXPECT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kDeadlineMs))
            << s_shown << " pictures shown, " << s_dropped << " dropped, label at "
            << ui()->labelTime->text().toStdString();
    }
    g_pictureShownHook = nullptr;
    g_pictureDroppedHook = nullptr;
    EXPECT_GE(s_shown, kLeastShown) << s_dropped << " pictures dropped";
    EXPECT_GE(sound, kLabelReached - 1) << "the sound stood";
}

// A camera's file whose times jump 5 s forward in picture and sound alike (a lost
// stretch of the recording): the sound plays on over the jump, and the picture and the
// label follow it instead of standing still for the length of the jump.
TEST_F(Pace, APictureFollowsTheSoundAcrossAJumpInTheTimes)
{
    constexpr int kPartSeconds = 8;
    constexpr int kJumpSeconds = 5;
    // Label and picture move on past the jump by this much before the watch ends.
    constexpr int kPlayedOnSeconds = 3;
    // The label moves every second; a picture that waits for the jump stands its length.
    constexpr qint64 kLongestStillMs = kJumpSeconds * 1000 / 2;

    const QStringList camera = lavfi(kPicture, kPartSeconds) + lavfi(kTone, kPartSeconds) +
                               kCameraCodecs + QStringList{"-mpegts_m2ts_mode", "1"};
    const QStringList parts =
        makeFiles({{"before.MTS", camera},
                   {"after.MTS", camera + QStringList{"-output_ts_offset",
                                                       QString::number(kPartSeconds +
                                                                       kJumpSeconds)}}});
    // Joined as a camera's card holds them: the second part's times carry on 5 s later.
    const QString path = m_files.filePath("jump.MTS");
    {
        QFile joined(path);
        ASSERT_TRUE(joined.open(QIODevice::WriteOnly));
        for (const QString& part : parts) {
            QFile file(part);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            joined.write(file.readAll());
        }
    }
    addAsCurrentRow(path);

    StillWatch watch(ui());
    double soundBefore = -1;
    double soundAfter = -1;
    const auto label = [this] { return labelSeconds(ui()->labelTime->text()); };
    Steps run({
        {"near the jump",
         [&] { return pictureShown() && label() >= kPartSeconds - 2; },
         [&] {
             watch.watchStillness();
             soundBefore = audioClock(*g_currentPlayer);
         }},
        {"played on past the jump",
         [&] { return label() >= kPartSeconds + kJumpSeconds + kPlayedOnSeconds; },
         [&] {
             soundAfter = audioClock(*g_currentPlayer);
             endPlayback();
         }},
    });
    window().on_PlayButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kPlayWatchdogMs));
    EXPECT_GE(soundAfter, soundBefore + kJumpSeconds + kPlayedOnSeconds) << "the sound stood";
    EXPECT_LT(watch.longestLabelStillMs(), kLongestStillMs) << "the label stood";
    EXPECT_LT(watch.longestPictureStillMs(), kLongestStillMs) << "the picture stood";
}

// A slide show: a red picture at 0 s and a blue one at 8 s, with 12 s of sound and
// without. Each picture is shown at its own time, not when it is decoded, and the label
// follows the sound (or without it the pictures' clock) while the first one stands.
TEST_F(Pace, EachPictureOfASlideShowIsShownAtItsOwnTime)
{
    constexpr int kSeconds = 12;
    constexpr double kSecondPicture = 8;
    // What a busy machine may add to a picture's turn or a label's step.
    constexpr double kLate = 1.0;
    constexpr double kWatchedTo = 10.5;
    // How far a sample's time may lie from the picture it saw: the timer's step.
    constexpr double kSampled = 0.1;
    const QStringList slides =
        lavfi("color=red:size=320x240:rate=1", kSeconds) + lavfi(kTone, kSeconds);
    const QStringList codecs = {
        "-vf", QString("drawbox=c=blue:t=fill:enable='gte(t,%1)',select='eq(n\\,0)+eq(n\\,%1)+eq(n\\,%2)'")
                   .arg(kSecondPicture)
                   .arg(kSeconds - 1),
        "-fps_mode", "vfr", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    const QStringList paths =
        makeFiles({{"slides.mkv", slides + codecs},
                   {"silent.mkv", slides + codecs + QStringList{"-an"}}});
    ASSERT_TRUE(QFile::exists(paths[0]) && QFile::exists(paths[1]));

    for (const QString& path : paths) {
        const bool sound = path.endsWith("slides.mkv");
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        addAsCurrentRow(path);
        SlideWatch watch(ui(), sound);
        Steps run({
            {"past the second picture",
             [&] { return !watch.samples().empty() && watch.samples().back().at >= kWatchedTo; },
             endPlayback},
        });
        window().on_PlayButton_clicked();
        ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kPlayWatchdogMs));
        // The first sample of each fault, so a wrong run reads as one line each.
        std::optional<SlideWatch::Sample> early, late, label;
        int blue = 0;
        for (const SlideWatch::Sample& s : watch.samples()) {
            if (s.at < kSecondPicture - kSampled && s.colour == Colour::Blue && !early)
                early = s;
            if (s.at > kSecondPicture + kLate && s.colour != Colour::Blue && !late)
                late = s;
            if (s.at > kLate && std::abs(s.label - s.at) > kLate + 0.5 && !label)
                label = s;
            blue += s.colour == Colour::Blue;
        }
        EXPECT_FALSE(early) << "blue at " << early->at << " s";
        EXPECT_FALSE(late) << "not blue at " << late->at << " s";
        EXPECT_FALSE(label) << "the label read " << label->label << " s at " << label->at << " s";
        EXPECT_GT(blue, 0) << watch.samples().size() << " samples";
        window().on_StopButton_clicked();
        window().clean();
    }
}

// Camera clips joined end to end play as one movie: the label reads their summed length
// and counts on across the join instead of starting again, and a seek into the second
// clip lands there and shows its picture.
TEST_F(Pace, ClipsJoinedEndToEndPlayAsOneMovie)
{
    constexpr double kSeekTo = 15;
    const struct
    {
        const char* name;
        QList<double> seconds;
    } movies[] = {{"clips10-10.MTS", {10, 10}}, {"clips5-20.MTS", {5, 20}}};
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        const QString path = m_files.filePath(movie.name);
        ASSERT_TRUE(testsupport::makeJoinedClips(path, movie.seconds));
        const int first = int(movie.seconds.front());
        const double length = std::accumulate(movie.seconds.begin(), movie.seconds.end(), 0.0);
        const auto label = [this] { return labelSeconds(ui()->labelTime->text()); };
        addAsCurrentRow(path);
        int highest = -1;
        bool fellBack = false;
        QString lengthText;
        double landedAt = -1;
        Colour landedOn = Colour::None;
        int landedLabel = -1;
        Steps run({
            {"past the join",
             [&] {
                 const int now = label();
                 fellBack = fellBack || now < highest - 1;
                 highest = std::max(highest, now);
                 return pictureShown() && now >= first + 2;
             },
             [&] {
                 lengthText = ui()->labelTime->text().mid(11);
                 window().on_horizontalSlider_sliderPressed();
                 const int percent = int(kSeekTo / length * 100);
                 ui()->horizontalSlider->setValue(percent);
                 window().on_horizontalSlider_sliderMoved(percent);
                 window().on_horizontalSlider_sliderReleased();
             }},
            {"landed",
             [&] {
                 return !g_currentPlayer->seek_pending && g_currentPlayer->picture_shown &&
                        playPosition() >= kSeekTo && label() >= kSeekTo;
             },
             [&] {
                 landedAt = playPosition();
                 landedOn = previewColour();
                 landedLabel = label();
                 endPlayback();
             }},
        });
        window().on_PlayButton_clicked();
        ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished(); }, kPlayWatchdogMs));
        EXPECT_EQ(clockSeconds(lengthText), int(length)) << lengthText.toStdString();
        EXPECT_FALSE(fellBack) << "the label started again, highest " << highest;
        EXPECT_LT(landedAt, kSeekTo + 2);
        EXPECT_EQ(landedOn, Colour::Blue);
        EXPECT_LT(landedLabel, kSeekTo + 2);
        window().on_StopButton_clicked();
        window().clean();
    }
}

}  // namespace
