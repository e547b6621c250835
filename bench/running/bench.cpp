// Wall time of a conversion driven through the real window (Convert pressed to the end of
// the run) next to the same conversion by plain ffmpeg, for a 20-second 1280x720 clip.
// Prints figures; never fails on them. Run under an X server: xvfb-run -a ./running_bench
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "app/product.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "conversion/runrules.h"
#include "jobplan.h"
#include "mainwindow/windowaccess.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kMp4Format = 2;
constexpr int kH264 = 1;

double plainSeconds(const QStringList& args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitCode() != 0)
        std::fprintf(stderr, "plain ffmpeg failed\n");
    return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 3;

    QTemporaryDir work;
    const QString clip = work.filePath("clip.mp4");
    if (testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f",
                                           "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20",
                                           "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                           "yuv420p", "-c:a", "aac", "-shortest", clip})
        != 0) {
        std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
        return 1;
    }

    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    QDir::setCurrent(stage.path());
    MainWindow window;
    window.show();
    Ui::MainWindow* ui = window.form();
    ui->PathLine->setText(work.path());
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return QStringList{clip}; });
    window.on_actionOpen_triggered();
    QTreeWidget* list = ui->treeWidget;
    if (list->topLevelItemCount() != 1) {
        std::fprintf(stderr, "the clip was not added\n");
        return 1;
    }
    // MP4 with H.264 at the profile's default size, bitrate and rates.
    QTreeWidgetItem* row = list->topLevelItem(0);
    list->setCurrentItem(row);
    ui->ProfileDetails->setCurrentIndex(kMp4Format);
    window.on_ProfileDetails_activated(kMp4Format);
    ui->Vcodec->setCurrentIndex(kH264);
    window.on_Vcodec_activated(kH264);

    // The plain conversion takes what encwork would give ffmpeg for the started list.
    const QStringList started = RunRules::startedArgs(
        JobRow::encoderArgs(*row),
        row->data(NameColumn, FileItemRoles::EditParamsRole).toStringList(), 0);
    encwork::Args classic;
    for (const QString& arg : started)
        classic.push_back(arg.toStdString());
    const encwork::JobPlan plan = encwork::planJob(classic, stage.path().toStdString());
    if (!plan.error.empty()) {
        std::fprintf(stderr, "%s\n", plan.error.c_str());
        return 1;
    }
    QStringList plain;
    for (const std::string& arg : plan.ffmpegArgs)
        plain << QString::fromStdString(arg);

    const MainWindowInspector inspect{window};
    double best[2] = {1e9, 1e9};
    for (int i = 0; i < rounds; ++i) {
        row->setCheckState(CheckColumn, Qt::Checked);
        QElapsedTimer clock;
        clock.start();
        window.on_ConvertePushButton_clicked();
        while (inspect.processMode() == 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        best[0] = std::min(best[0], clock.elapsed() / 1000.0);
        if (row->data(StatusColumn, FileItemRoles::StatusWordRole).toString() != "finished")
            std::fprintf(stderr, "the window's job did not finish\n");
        best[1] = std::min(best[1], plainSeconds(plain));
    }
    std::printf("through the window: %.3f s\nplain ffmpeg:       %.3f s\n"
                "ratio:              %.4f (target <= 1.05)\n",
                best[0], best[1], best[0] / best[1]);
    return 0;
}
