// Wall time of a conversion driven through the real window (Convert pressed to the end of
// the run) next to the same conversion by plain ffmpeg, for a 20-second 1280x720 clip,
// paired and in alternation. Two jobs: the default one (General Video, AVI: MPEG-4 and
// MP3) and H.264 in MP4. Both rows stay in the list and only the timed one is checked, so
// the H.264 job comes after an unchecked row and the default job before one: passing
// them is part of the time. Prints figures; never fails on them.
// Run under an X server: xvfb-run -a ./running_bench [pairs] (9 pairs by default)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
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
#include "pairedtiming.h"
#include "plainffmpeg.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kMp4Format = 2;
constexpr int kH264 = 1;
constexpr int kPollMs = 5;
constexpr int kDefaultPairs = 9;
constexpr char kTarget[] = "<= 1.03";

// What encwork would give ffmpeg for the row's started list.
QStringList plainArgsFor(QTreeWidgetItem* row, const QString& stage)
{
    const QStringList started = RunRules::startedArgs(
        JobRow::encoderArgs(*row),
        row->data(NameColumn, FileItemRoles::EditParamsRole).toStringList(), 0);
    encwork::Args classic;
    for (const QString& arg : started)
        classic.push_back(arg.toStdString());
    const encwork::JobPlan plan = encwork::planJob(classic, stage.toStdString());
    if (!plan.error.empty()) {
        std::fprintf(stderr, "%s\n", plan.error.c_str());
        return {};
    }
    QStringList plain;
    for (const std::string& arg : plan.ffmpegArgs)
        plain << QString::fromStdString(arg);
    return plain;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? bench::pairsFrom(argc, argv) : kDefaultPairs;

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
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return QStringList{clip, clip}; });
    window.on_actionOpen_triggered();
    QTreeWidget* list = ui->treeWidget;
    if (list->topLevelItemCount() != 2) {
        std::fprintf(stderr, "the clip was not added twice\n");
        return 1;
    }
    // Row 0 keeps the default job; row 1 becomes MP4 with H.264 at the profile's defaults.
    QTreeWidgetItem* row = list->topLevelItem(1);
    list->setCurrentItem(row);
    ui->ProfileDetails->setCurrentIndex(kMp4Format);
    window.on_ProfileDetails_activated(kMp4Format);
    ui->Vcodec->setCurrentIndex(kH264);
    window.on_Vcodec_activated(kH264);

    const MainWindowInspector inspect{window};
    auto throughWindow = [&](int index) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(CheckColumn, i == index ? Qt::Checked : Qt::Unchecked);
        QElapsedTimer clock;
        clock.start();
        window.on_ConvertePushButton_clicked();
        // Waiting in an event loop keeps the benchmark itself off the processor.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (inspect.processMode() != 2)
                loop.quit();
        });
        poll.start(kPollMs);
        loop.exec();
        const double seconds = clock.elapsed() / 1000.0;
        if (list->topLevelItem(index)->data(StatusColumn, FileItemRoles::StatusWordRole).toString()
            != "finished")
            std::fprintf(stderr, "the window's job did not finish\n");
        return seconds;
    };

    std::printf("through the window against plain ffmpeg, %d pairs after a warm-up\n", pairs);
    const char* titles[] = {"General Video, AVI (MPEG-4 + MP3), 640x480",
                            "MP4 with H.264, 640x480"};
    for (int index : {0, 1}) {
        const QStringList plain = plainArgsFor(list->topLevelItem(index), stage.path());
        if (plain.isEmpty())
            return 1;
        const bench::PairedFigures figures = bench::timePairs(
            pairs, [&] { return throughWindow(index); }, [&] { return bench::plainSeconds(plain); });
        bench::printFigures(titles[index], "through the window:", "plain ffmpeg:", figures,
                            kTarget);
    }
    return 0;
}
