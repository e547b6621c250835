// CPU the window uses while nothing happens, as a percentage of one core, with what
// each of its threads ran: the staged program at rest (no file, no preview), and a
// window whose preview is paused or has played to its end. Prints figures; never
// fails on them.
// Run under an X server: xvfb-run -a ./idle_bench [seconds]
//
// The measured windows run as processes of their own, so that this side's waiting
// counts for none of them. The preview states need a window that plays a file; this
// program starts itself with "--window paused|ended CLIP" for that, a window built as
// the program's main() builds it, which adds the clip through its open command, plays
// it with Play and says "ready" once the state is reached.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fonts.h"
#include "app/product.h"
#include "app/singleapplication.h"
#include "app/startup.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "support/testsupport.h"
#include "threadcpu.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kDefaultSeconds = 10;
constexpr char kTarget[] = "< 1 %";
constexpr char kWindowMode[] = "--window";
constexpr char kPausedState[] = "paused";
constexpr char kEndedState[] = "ended";
constexpr char kReadyLine[] = "ready";

// Long enough that a pause always comes before the end.
constexpr int kPausedClipSeconds = 20;
constexpr int kEndedClipSeconds = 3;
constexpr double kPauseAtSeconds = 1.0;
constexpr int kStatePollMs = 50;
constexpr int kStartTimeoutMs = 60000;
// Start-up work (fonts, skin, the first paints, a player's start or end) settles first.
constexpr int kSettleMs = 2000;

bool makeClip(const QString& path, int seconds)
{
    const QString length = QString::number(seconds);
    return testsupport::runCommand(
               "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=1280x720:rate=25:duration=" + length, "-f", "lavfi",
                          "-i", "sine=frequency=440:duration=" + length, "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                          "-shortest", path})
           == 0;
}

bench::ProcessUse measure(qint64 pid, int seconds)
{
    QThread::msleep(kSettleMs);
    QElapsedTimer clock;
    const QList<bench::ThreadRun> before = bench::threadRuns(pid);
    clock.start();
    QThread::msleep(seconds * 1000);
    const QList<bench::ThreadRun> after = bench::threadRuns(pid);
    return bench::processUse(before, after, clock.nsecsElapsed() / 1e9);
}

// The window side: reaches the asked state, says so on standard output and rests.
int windowSide(int argc, char** argv)
{
    const QString state = argv[2];
    const QString clip = argv[3];
    prepareProcessEnvironment();
    SingleApplication app(argc, argv, singleInstanceKey());
    fonts::mapDesignedFonts();
    setSkin(&app, product::kStyleSheetFile);
    auto* window = new MainWindow(nullptr);  // lives until the process is ended
    window->show();
    Ui::MainWindow* ui = window->form();

    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return QStringList{clip}; });
    window->on_actionOpen_triggered();
    if (ui->treeWidget->topLevelItemCount() != 1) {
        std::fprintf(stderr, "the clip was not added\n");
        return 1;
    }

    bool playStarted = false;
    bool playReturned = false;
    bool sawPlayer = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Play waits for the list poller to enable it, like a user would.
        if (!playStarted && ui->PlayButton->isEnabled()) {
            playStarted = true;
            // Play returns when the playback ends; this poll runs inside it meanwhile.
            QTimer::singleShot(0, [&] {
                ui->PlayButton->click();
                playReturned = true;
            });
        }
        PlayerState* player = g_currentPlayer;
        sawPlayer = sawPlayer || player;
        bool reached = false;
        if (state == kPausedState) {
            if (player && !player->is_paused && g_playPosition >= kPauseAtSeconds)
                ui->PauseButton->click();
            reached = player && player->is_paused && ui->PlayButton->isVisible();
        } else {
            reached = playReturned && sawPlayer && ui->PlayButton->isVisible()
                      && !ui->StopButton->isEnabled();
        }
        if (!reached)
            return;
        poll.stop();  // its ticks must not count
        std::printf("%s\n", kReadyLine);
        std::fflush(stdout);
    });
    poll.start(kStatePollMs);
    return app.exec();
}

// Starts this program as a window in `state`, measures it once it is ready.
bool measureWindow(const char* what, const char* state, const QString& clip, int seconds)
{
    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(product::kSingleInstanceKeyEnv, testsupport::uniqueInstanceKey());
    window.setProcessEnvironment(env);
    window.setWorkingDirectory(stage.path());
    window.setStandardErrorFile(QProcess::nullDevice());  // the player reports each file it opens
    window.start(QCoreApplication::applicationFilePath(), {kWindowMode, state, clip});
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    while (!ready && window.state() != QProcess::NotRunning
           && clock.elapsed() < kStartTimeoutMs) {
        window.waitForReadyRead(1000);
        while (window.canReadLine())
            ready = ready || window.readLine().trimmed() == kReadyLine;
    }
    if (!ready) {
        std::printf("%s: the window never reached its state\n", what);
        window.kill();
        window.waitForFinished();
        return false;
    }
    bench::printProcessUse(what, measure(window.processId(), seconds), kTarget);
    window.kill();
    window.waitForFinished();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kWindowMode) == 0)
        return windowSide(argc, argv);

    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSeconds;

    QTemporaryDir work;
    const QString longClip = work.filePath("long.mp4");
    const QString shortClip = work.filePath("short.mp4");
    if (!makeClip(longClip, kPausedClipSeconds) || !makeClip(shortClip, kEndedClipSeconds)) {
        std::fprintf(stderr, "cannot make the clips with ffmpeg\n");
        return 1;
    }

    {
        testsupport::StageCopy stage;
        stage.remove(product::kSettingsFile);
        testsupport::ProgramRun program(stage.path(), stage.path(),
                                        testsupport::uniqueInstanceKey());
        if (!testsupport::waitForWindow(program.pid(), product::kName, kStartTimeoutMs)) {
            std::fprintf(stderr, "the program showed no window\n");
            return 1;
        }
        bench::printProcessUse("idle window (the staged program, no file)",
                               measure(program.pid(), seconds), kTarget);
    }
    measureWindow("paused preview (a 1280x720 clip paused at 1 s)", kPausedState, longClip,
                  seconds);
    measureWindow("after a preview ended (a 3 s clip played to its end)", kEndedState,
                  shortClip, seconds);
    return 0;
}
