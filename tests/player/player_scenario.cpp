// Builds the window in the current folder, brings a preview of the clip to a state
// and leaves the program one way; the test reads how the process ended.
//   player_scenario CLIP STATE WAY
//   STATE: never (nothing played), playing, paused (the Pause button, the sound
//          device resting), ended (the clip played to its end, the device resting)
//   WAY:   close (the window's close), exit (the Exit command)
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "scenariosteps.h"
#include "soundthread.h"
#include "ui_mainwindow.h"

namespace {

// Wide enough for a machine with four busy threads per processor.
constexpr int kStateTimeoutMs = 90000;
// How long the sound thread must be seen resting.
constexpr int kRestingSpanMs = 300;

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const QString state = argv[2];
    const QString way = argv[3];
    MainWindow window;
    Ui::MainWindow* ui = window.form();
    window.show();

    const auto leave = [&] {
        std::printf("%s with%s blank picture\n", way == "exit" ? "exiting" : "closing",
                    QFile::exists(kBlankPictureFile) ? "" : "out");
        std::fflush(stdout);
        if (way == "exit")
            ui->actionExit_X->trigger();
        else
            window.close();
        std::printf("%s returned\n", qPrintable(way));
        std::fflush(stdout);
    };
    const auto playing = [] { return previewPictureShown() && g_playPosition > 0.5; };
    std::vector<ScenarioStep> steps;
    if (state == "never") {
        steps = {{[&window] { return window.isVisible(); }, leave}};
    } else if (state == "playing") {
        steps = {{playing, leave}};
    } else if (state == "paused") {
        steps = {{playing, [&window] { window.on_PauseButton_clicked(); }},
                 {soundThreadRests(kRestingSpanMs), leave}};
    } else if (state == "ended") {
        auto resting = soundThreadRests(kRestingSpanMs);
        steps = {{[ui, resting] { return previewEndShown(ui) && resting(); }, leave}};
    } else {
        return 2;
    }

    if (state != "never") {
        OpenFilesDialog::setChooser([clip](QWidget*, const QString&) { return QStringList{clip}; });
        window.on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
        ui->treeWidget->setCurrentItem(ui->treeWidget->topLevelItem(0));
        // Play blocks while the preview plays; the steps run from the preview's loop.
        QTimer::singleShot(0, &window, &MainWindow::on_PlayButton_clicked);
    }

    ScenarioSteps run;
    run.start(std::move(steps));
    // Bounds the way to the state only: a way out that hangs is the test's to find.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (!run.done()) {
            std::printf("state %s never reached\n", qPrintable(state));
            std::fflush(stdout);
            std::_Exit(4);
        }
    });
    giveUp.start(kStateTimeoutMs);
    return app.exec();
}
