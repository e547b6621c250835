// The painted preview through the real window: how many distinct pictures reach the
// preview box, what one paint of the main window costs, how the memory moves over a
// playback, and how long a snapshot takes from the click to its finished file. Clips
// play with Play on the window, under X, with SDL's silent audio. Prints figures;
// never fails on them.
// Run under an X server: xvfb-run -a ./previewpaint_bench [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "conversion/fileitem.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/previewrules.h"
#include "pairedtiming.h"
#include "residentmemory.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kClipSeconds = 20;
constexpr int kClipFps = 25;
constexpr QSize kClipSize(1280, 720);
constexpr int kDefaultRuns = 3;
// The steady part of a playback, in seconds of the clip: past the start-up, short of
// the end, where the queues run dry.
constexpr double kSteadyFrom = 2.0;
constexpr double kSteadyTo = 18.0;
// RSS is read when the clip reaches these positions; the last one is its end.
constexpr double kEarlyRssAt = 2.0;
constexpr double kLateRssAt = kClipSeconds - 0.3;
constexpr int kProbeMs = 5;
constexpr int kPlayWatchdogMs = 60000;

constexpr double kDistinctTarget = 0.9;
constexpr double kMeanPaintTargetMs = 5.0;
constexpr double kRssGrowthTargetMb = 10.0;
// The spectrum of a sound file draws one column a refresh tick, every 20 ms.
constexpr double kSpectrumColumnsPerSecond = 50.0;

constexpr int kSnapshotsPerFormat = 5;
constexpr double kFirstSnapshotAt = 1.0;
constexpr int kSnapshotGapMs = 200;
// A file counts as finished once it reads back whole and its size has held this long.
constexpr int kSettledMs = 60;
constexpr int kSnapshotTimeoutMs = 5000;

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(share * values.size()));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / values.size();
}

struct Paint
{
    Clock::time_point at;
    double costMs;
    qint64 pictureKey;  // 0 without a picture
    double position;
    bool reachesBox;  // a paint of the time label alone shows no picture
};

// Times every paint event of the watched window from outside it, and notes which
// picture the paint found.
class PaintClock : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(QWidget* window) { m_window = window; }
    void record(std::vector<Paint>* paints) { m_paints = paints; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_paints || receiver != m_window || event->type() != QEvent::Paint)
            return QApplication::notify(receiver, event);
        const bool reachesBox = static_cast<QPaintEvent*>(event)->region().intersects(
            previewrules::previewBox().toAlignedRect());
        const Clock::time_point start = Clock::now();
        const bool done = QApplication::notify(receiver, event);
        const Clock::time_point end = Clock::now();
        qint64 key = 0;
        {
            // Right after the paint let go of the lock: the picture it drew.
            QMutexLocker hold(&g_previewImageLock);
            if (!g_previewImage.isNull())
                key = g_previewImage.cacheKey();
        }
        m_paints->push_back({end, msBetween(start, end), key, g_playPosition.load(), reachesBox});
        return done;
    }

private:
    QWidget* m_window = nullptr;
    std::vector<Paint>* m_paints = nullptr;
};

// Watches one file from a thread of its own, so that the moment its size last
// changed is seen within a fraction of a millisecond whatever the GUI thread does.
class FileWatch
{
public:
    explicit FileWatch(std::string path) : m_path(std::move(path)), m_thread([this] { run(); }) {}
    ~FileWatch()
    {
        m_stop = true;
        m_thread.join();
    }

    long long size() const { return m_size; }
    Clock::time_point lastChange() const { return Clock::time_point(Clock::duration(m_lastChange.load())); }

private:
    void run()
    {
        while (!m_stop) {
            struct stat info {};
            const long long size = ::stat(m_path.c_str(), &info) == 0 ? info.st_size : -1;
            if (size != m_size) {
                m_lastChange = Clock::now().time_since_epoch().count();
                m_size = size;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_size{-1};
    std::atomic<Clock::rep> m_lastChange{0};
    std::thread m_thread;  // last: starts once the fields above exist
};

// Counts the pictures the decoding thread converts into g_previewImage in the steady
// part, from a thread of its own, so that a shortfall of distinct paints can be told
// apart from a shortfall of pictures.
class ConversionCount
{
public:
    ConversionCount() : m_thread([this] { run(); }) {}
    ~ConversionCount()
    {
        m_stop = true;
        m_thread.join();
    }

    int steadyPictures() const { return m_count; }

private:
    void run()
    {
        qint64 last = 0;
        while (!m_stop) {
            qint64 key = 0;
            {
                QMutexLocker hold(&g_previewImageLock);
                if (!g_previewImage.isNull())
                    key = g_previewImage.cacheKey();
            }
            const double position = g_playPosition;
            if (key != last && position >= kSteadyFrom && position <= kSteadyTo)
                ++m_count;
            last = key;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::thread m_thread;  // last: starts once the fields above exist
};

MainWindow& window()
{
    return sharedwindow::window();
}

Ui::MainWindow* ui()
{
    return window().form();
}

// The clip as the current, checked row of the list, as adding it would leave it.
void addRow(const QString& clip)
{
    ui()->treeWidget->clear();
    auto* row = new QTreeWidgetItem(QStringList{"", clip});
    row->setCheckState(CheckColumn, Qt::Checked);
    row->setData(NameColumn, FileItemRoles::EncoderArgsRole,
                 QStringList{"-y", "-i", clip, "out.avi"});
    row->setData(OriginalColumn, FileItemRoles::DurationSecondsRole, kClipSeconds);
    ui()->treeWidget->addTopLevelItem(row);
    ui()->treeWidget->setCurrentItem(row);
    window().checkTimer();
}

// Presses Play and calls `probe` every few milliseconds from inside the playback
// until it ends.
void playWith(const std::function<void()>& probe)
{
    g_playbackFinished = 0;
    g_playerStopRequested = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, probe);
    ticker.start(kProbeMs);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "playback did not end; stopped\n");
        g_playerStopRequested = 1;
    });
    watchdog.start(kPlayWatchdogMs);
    ui()->PlayButton->click();
    ticker.stop();
    stopCurrentPlayer();
    window().on_StopButton_clicked();
    g_playbackFinished = 0;
    g_playerStopRequested = 0;
}

struct PaintRun
{
    double distinctShare = 0;  // distinct pictures per second / fps
    double convertedShare = 0;  // pictures converted per second / fps
    double boxPaintsPerSecond = 0;
    double longestGapMs = 0;  // between two paints of the box
    std::vector<double> costsMs;     // every paint of the window
    std::vector<double> boxCostsMs;  // those that reach the preview box
    double rssEarly = 0, rssLate = 0;
};

PaintRun paintRun(PaintClock& app)
{
    std::vector<Paint> paints;
    paints.reserve(4096);
    PaintRun run;
    app.record(&paints);
    auto converted = std::make_unique<ConversionCount>();
    playWith([&] {
        const double position = g_playPosition;
        if (run.rssEarly == 0 && position >= kEarlyRssAt)
            run.rssEarly = bench::residentMB();
        if (run.rssLate == 0 && position >= kLateRssAt)
            run.rssLate = bench::residentMB();
    });
    app.record(nullptr);
    const int convertedPictures = converted->steadyPictures();
    converted.reset();
    if (run.rssLate == 0)
        run.rssLate = bench::residentMB();

    qint64 previousKey = 0;
    int distinct = 0;
    const Paint* first = nullptr;
    const Paint* last = nullptr;
    for (const Paint& paint : paints) {
        const bool steady = paint.position >= kSteadyFrom && paint.position <= kSteadyTo;
        if (steady)
            run.costsMs.push_back(paint.costMs);
        if (!paint.reachesBox)
            continue;
        if (steady) {
            if (paint.pictureKey != 0 && paint.pictureKey != previousKey)
                ++distinct;
            if (last)
                run.longestGapMs = std::max(run.longestGapMs, msBetween(last->at, paint.at));
            if (!first)
                first = &paint;
            last = &paint;
            run.boxCostsMs.push_back(paint.costMs);
        }
        previousKey = paint.pictureKey;
    }
    if (first && last && last != first) {
        const double seconds = msBetween(first->at, last->at) / 1000.0;
        run.distinctShare = distinct / seconds / kClipFps;
        run.convertedShare = convertedPictures / seconds / kClipFps;
        run.boxPaintsPerSecond = (run.boxCostsMs.size() - 1) / seconds;
    }
    return run;
}

struct SnapshotFormatCase
{
    const char* name;
    void (MainWindow::*choose)();
};

const SnapshotFormatCase kSnapshotFormats[] = {
    {"BMP", &MainWindow::setbmp},
    {"PNG", &MainWindow::setpng},
    {"JPEG (standard)", &MainWindow::setjpgS},
};

// Click-to-file times in ms per format, in the order of kSnapshotFormats; a click
// whose file never came gives no time.
std::vector<std::vector<double>> snapshotRun()
{
    const QString folder = MainWindowInspector{window()}.snapshotFolder();
    std::vector<std::vector<double>> times(std::size(kSnapshotFormats));
    size_t take = 0;
    const size_t takes = std::size(kSnapshotFormats) * kSnapshotsPerFormat;

    enum class Phase { WaitStart, Gap, Waiting, Done } phase = Phase::WaitStart;
    std::unique_ptr<FileWatch> watch;
    QString path;
    Clock::time_point clicked;
    QElapsedTimer phaseClock;

    auto click = [&] {
        const SnapshotFormatCase& format = kSnapshotFormats[take / kSnapshotsPerFormat];
        (window().*format.choose)();
        path = previewrules::nextSnapshotPath(folder, MainWindowInspector{window()}.snapshotExt());
        watch = std::make_unique<FileWatch>(path.toStdString());
        clicked = Clock::now();
        ui()->captureButton->click();
        phase = Phase::Waiting;
        phaseClock.restart();
    };
    auto finished = [&] {
        if (watch->size() <= 0 || msBetween(watch->lastChange(), Clock::now()) < kSettledMs)
            return false;
        QImageReader reader(path);
        return reader.read().size() == kClipSize;
    };

    playWith([&] {
        switch (phase) {
        case Phase::WaitStart:
            if (g_playPosition >= kFirstSnapshotAt)
                click();
            break;
        case Phase::Gap:
            if (phaseClock.elapsed() >= kSnapshotGapMs)
                click();
            break;
        case Phase::Waiting:
            if (finished()) {
                times[take / kSnapshotsPerFormat].push_back(msBetween(clicked, watch->lastChange()));
            } else if (phaseClock.elapsed() < kSnapshotTimeoutMs) {
                break;
            } else {
                std::fprintf(stderr, "no finished file %s\n", qPrintable(path));
            }
            watch.reset();
            phase = ++take < takes ? Phase::Gap : Phase::Done;
            phaseClock.restart();
            break;
        case Phase::Done:
            g_playerStopRequested = 1;
            break;
        }
    });
    if (phase != Phase::Done)
        std::fprintf(stderr, "the clip ended after %zu of %zu snapshots\n", take, takes);
    window().setbmp();
    return times;
}

// Columns of the spectrum drawn per second in the steady part of a sound file's
// preview: the spectrum moves when this stays near one a refresh tick.
double spectrumRun(const QString& sound)
{
    addRow(sound);
    int lastColumn = -1;
    int columns = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    playWith([&] {
        const PlayerState* player = g_currentPlayer;
        const double position = g_playPosition;
        if (!player || position < kSteadyFrom || position > kSteadyTo)
            return;
        const int column = player->spectrum_column;
        if (lastColumn >= 0 && column != lastColumn) {
            if (columns == 0)
                first = Clock::now();
            ++columns;
            last = Clock::now();
        }
        lastColumn = column;
    });
    const double seconds = msBetween(first, last) / 1000.0;
    return columns > 1 && seconds > 0 ? (columns - 1) / seconds : 0;
}

void printRange(const char* what, const std::vector<double>& values, const char* unit,
                const char* target)
{
    if (values.empty()) {
        std::printf("%s: no figure\n", what);
        return;
    }
    std::printf("%s: median %.2f%s (min %.2f, max %.2f, %zu runs)  target %s\n", what,
                bench::median(values), unit, *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size(), target);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    PaintClock app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;

    QTemporaryDir work;
    const QString clip = work.filePath("moving.mp4");
    // testsrc2 moves and counts from picture to picture, so no two pictures match.
    if (testsupport::runCommand(
            "ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                 .arg(kClipSize.width()).arg(kClipSize.height()).arg(kClipFps).arg(kClipSeconds),
             "-f", "lavfi", "-i",
             QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(kClipSeconds),
             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-ac", "2", "-shortest", clip},
            nullptr, 300000) != 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }

    MainWindow& main = window();
    app.watch(&main);
    main.show();
    testsupport::spinUntil([&] { return main.isActiveWindow(); }, 3000);
    addRow(clip);

    std::printf("clip: %d s %dx%d %d fps H.264 + stereo AAC, played with Play on the window\n",
                kClipSeconds, kClipSize.width(), kClipSize.height(), kClipFps);
    std::printf("steady part: clip position %.0f s to %.0f s; SDL_AUDIODRIVER=%s\n\n", kSteadyFrom,
                kSteadyTo, qgetenv("SDL_AUDIODRIVER").constData());

    std::vector<double> shares, means, p95s, boxMeans, boxP95s, growths;
    double firstLate = 0, lastLate = 0;
    for (int i = 0; i < runs; ++i) {
        const double before = bench::residentMB();
        const PaintRun run = paintRun(app);
        const double growth = run.rssLate - run.rssEarly;
        std::printf("run %d: distinct/s / %d = %.3f (converted %.3f); box painted %.1f/s, "
                    "longest gap %.0f ms\n"
                    "       paints: %zu in all, mean %.2f ms, p95 %.2f ms; %zu of the box, "
                    "mean %.2f ms, p95 %.2f ms, max %.2f ms\n"
                    "       RSS %.1f MB before, %.1f at %.0f s, %.1f at %d s (%+.1f MB)\n",
                    i + 1, kClipFps, run.distinctShare, run.convertedShare, run.boxPaintsPerSecond, run.longestGapMs,
                    run.costsMs.size(), mean(run.costsMs), percentile(run.costsMs, 0.95),
                    run.boxCostsMs.size(), mean(run.boxCostsMs), percentile(run.boxCostsMs, 0.95),
                    run.boxCostsMs.empty() ? 0.0
                                           : *std::max_element(run.boxCostsMs.begin(),
                                                               run.boxCostsMs.end()),
                    before, run.rssEarly, kEarlyRssAt, run.rssLate, kClipSeconds, growth);
        std::fflush(stdout);
        shares.push_back(run.distinctShare);
        means.push_back(mean(run.costsMs));
        p95s.push_back(percentile(run.costsMs, 0.95));
        boxMeans.push_back(mean(run.boxCostsMs));
        boxP95s.push_back(percentile(run.boxCostsMs, 0.95));
        growths.push_back(growth);
        if (i == 0)
            firstLate = run.rssLate;
        lastLate = run.rssLate;
    }

    std::printf("\n");
    printRange("distinct pictures painted per second / 25", shares, "", ">= 0.9");
    printRange("paint of the main window, mean", means, " ms", "<= 5 ms");
    printRange("paint of the main window, p95", p95s, " ms", "none");
    printRange("  of them painting the box, mean", boxMeans, " ms", "<= 5 ms");
    printRange("  of them painting the box, p95", boxP95s, " ms", "none");
    printRange("RSS growth from 2 s to 20 s of a playback", growths, " MB", "<= 10 MB");
    if (runs > 1)
        std::printf("  RSS at the end of run 1 %.1f MB, of run %d %.1f MB (%+.1f MB)\n", firstLate,
                    runs, lastLate, lastLate - firstLate);
    std::printf("  verdict (medians): distinct %s, mean paint %s, RSS growth %s\n",
                bench::median(shares) >= kDistinctTarget ? "met" : "MISSED",
                std::max(bench::median(means), bench::median(boxMeans)) <= kMeanPaintTargetMs ? "met" : "MISSED",
                bench::median(growths) <= kRssGrowthTargetMb ? "met" : "MISSED");
    std::fflush(stdout);

    const QString sound = work.filePath("tone.mp3");
    if (testsupport::runCommand(
            "ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(kClipSeconds), "-ac",
             "2", "-c:a", "libmp3lame", "-b:a", "192k", sound},
            nullptr, 300000) == 0) {
        // Each column is drawn from the sound heard then, so a column per tick is a
        // moving spectrum.
        std::vector<double> rates;
        for (int i = 0; i < runs; ++i)
            rates.push_back(spectrumRun(sound));
        std::printf("\n");
        const std::string target =
            QString(">= %1 (one per 20 ms tick)").arg(0.9 * kSpectrumColumnsPerSecond).toStdString();
        printRange("spectrum columns drawn per second (mp3)", rates, "", target.c_str());
        addRow(clip);
    }
    std::fflush(stdout);

    std::printf("\nsnapshots: click on the capture button to a finished %dx%d file, %d per format\n",
                kClipSize.width(), kClipSize.height(), kSnapshotsPerFormat);
    const std::vector<std::vector<double>> snapshots = snapshotRun();
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const std::string what = std::string("  ") + kSnapshotFormats[i].name;
        printRange(what.c_str(), snapshots[i], " ms", "none set (one picture is 40 ms)");
    }
    return 0;
}
