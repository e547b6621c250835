// Two figures of editing, each printed as the median ratio over alternating pairs after a
// warm-up, with its min–max:
//  (a) the edit helper from its start to its window shown with the first picture of a
//      1920x1080 H.264 clip, next to "ffmpeg -ss 10 -i clip -frames:v 1 -f null -":
//      wall time (target <= 2.0) and peak resident memory (target <= 1.5);
//  (b) an edited conversion (crop, 10 s trim, brightness, watermark) of a 20-second
//      1280x720 clip through the window, next to plain ffmpeg on the command encwork plans
//      for it (target <= 1.05).
// Prints figures; never fails on them. Run under an X server: xvfb-run -a ./editing_bench
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/product.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "conversion/runrules.h"
#include "editdialog.h"
#include "jobplan.h"
#include "mainwindow/windowaccess.h"
#include "pairedtiming.h"
#include "plainffmpeg.h"
#include "residentmemory.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kWarmUp = 1;
constexpr int kPairs = 5;
constexpr int kMp4Format = 2;
constexpr int kH264 = 1;

struct Run
{
    double seconds = 0;
    double peakMB = 0;
};

struct Figure
{
    std::vector<double> ratios;
    void print(const char* what, double target) const
    {
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return;
        std::printf("%-34s median %.3f (min %.3f, max %.3f; target <= %.2f)\n", what,
                    sorted[sorted.size() / 2], sorted.front(), sorted.back(), target);
    }
};

pid_t spawn(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

Run ffmpegFrame(const QString& clip)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn({"ffmpeg", "-hide_banner", "-ss", "10", "-i", clip.toStdString(),
                             "-frames:v", "1", "-f", "null", "-"});
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    return {clock.elapsed() / 1000.0, usage.ru_maxrss / 1024.0};
}

double peakMB(pid_t pid)
{
    return bench::statusMB(QStringLiteral("/proc/%1/status").arg(pid), "VmHWM:");
}

bool windowShown(pid_t pid)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                             "^Edit: "});
    search.waitForFinished(5000);
    return !search.readAllStandardOutput().trimmed().isEmpty();
}

Run helperWindow(const QString& program, const QString& clip, const QString& picture)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn({program.toStdString(), "-fileNa", clip.toStdString(), "0", "0", "0",
                             "0", "0", "0", "0", "10", "-1", "20", "0", picture.toStdString(),
                             "-1"});
    while (!windowShown(pid) && clock.elapsed() < 30000)
        QThread::usleep(500);
    Run run{clock.elapsed() / 1000.0, peakMB(pid)};
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
}

bool makeClip(const QString& path, const QString& video, int seconds)
{
    return testsupport::runCommand(
               "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          video + ":duration=" + QString::number(seconds), "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=" + QString::number(seconds), "-c:v",
                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                          "-shortest", path},
               nullptr, 300000)
           == 0;
}

void helperFigures(const QString& work)
{
    const QString clip = work + "/full-hd.mp4";
    if (!makeClip(clip, "testsrc2=size=1920x1080:rate=25", 20)) {
        std::fprintf(stderr, "cannot make the 1080p clip\n");
        return;
    }
    const QString program = testsupport::stageDir() + "/relayargs";
    Figure wall, memory;
    for (int i = 0; i < kWarmUp + kPairs; ++i) {
        const Run ours = helperWindow(program, clip, work + "/mark.png");
        const Run peer = ffmpegFrame(clip);
        if (i < kWarmUp)
            continue;
        wall.ratios.push_back(ours.seconds / peer.seconds);
        memory.ratios.push_back(ours.peakMB / peer.peakMB);
        std::printf("  helper %.3f s %.1f MB   ffmpeg %.3f s %.1f MB\n", ours.seconds,
                    ours.peakMB, peer.seconds, peer.peakMB);
    }
    wall.print("(a) helper window / ffmpeg, time:", 2.0);
    memory.print("(a) helper window / ffmpeg, memory:", 1.5);
}

// The edit helper in the run folder replies at once with the benchmark's edit.
bool installReplyingHelper(const QString& stage)
{
    QFile helper(stage + "/relayargs");
    QFile::remove(helper.fileName());
    if (!helper.open(QIODevice::WriteOnly))
        return false;
    helper.write("#!/bin/sh\necho 'result -ss 2 -t 10 -cropleft 40 -croptop 20 -cropright 40 "
                 "-cropbottom 20 -saturation 0 -brightness 20 -contrast 0 -drop 0 "
                 "-watermark ZELMO' >&2\n");
    helper.close();
    return helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void conversionFigure(const QString& work)
{
    const QString clip = work + "/clip.mp4";
    if (!makeClip(clip, "testsrc2=size=1280x720:rate=25", 20)) {
        std::fprintf(stderr, "cannot make the 720p clip\n");
        return;
    }
    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    if (!installReplyingHelper(stage.path()))
        return;
    QDir::setCurrent(stage.path());
    MainWindow window;
    window.show();
    Ui::MainWindow* ui = window.form();
    ui->PathLine->setText(work);
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return QStringList{clip}; });
    window.on_actionOpen_triggered();
    QTreeWidget* list = ui->treeWidget;
    if (list->topLevelItemCount() != 1) {
        std::fprintf(stderr, "the clip was not added\n");
        return;
    }
    QTreeWidgetItem* row = list->topLevelItem(0);
    list->setCurrentItem(row);
    ui->ProfileDetails->setCurrentIndex(kMp4Format);
    window.on_ProfileDetails_activated(kMp4Format);
    ui->Vcodec->setCurrentIndex(kH264);
    window.on_Vcodec_activated(kH264);

    const MainWindowInspector inspect{window};
    window.on_editVideo_Effect_clicked();
    testsupport::spinUntil([&] { return JobRow::encoderArgs(*row).startsWith("-ss"); }, 30000);
    const QStringList params = row->data(NameColumn, FileItemRoles::EditParamsRole).toStringList();
    QString error;
    if (!relayargs::writeWatermarkPicture(params.value(5), "ZELMO", 720, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    const QStringList started = RunRules::startedArgs(JobRow::encoderArgs(*row), params,
                                                      QFileInfo(params.value(5)).size());
    encwork::Args classic;
    for (const QString& arg : started)
        classic.push_back(arg.toStdString());
    const encwork::JobPlan plan = encwork::planJob(classic, stage.path().toStdString());
    if (!plan.error.empty()) {
        std::fprintf(stderr, "%s\n", plan.error.c_str());
        return;
    }
    QStringList plain;
    for (const std::string& arg : plan.ffmpegArgs)
        plain << QString::fromStdString(arg);

    const auto throughWindow = [&] {
        row->setCheckState(CheckColumn, Qt::Checked);
        QElapsedTimer clock;
        clock.start();
        window.on_ConvertePushButton_clicked();
        while (inspect.processMode() == 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        const double seconds = clock.elapsed() / 1000.0;
        if (row->data(StatusColumn, FileItemRoles::StatusWordRole).toString() != "finished")
            std::fprintf(stderr, "the window's job did not finish\n");
        return seconds;
    };
    const bench::PairedFigures figures = bench::timePairs(
        kPairs, throughWindow, [&] { return bench::plainSeconds(plain); });
    bench::printFigures("(b) edited conversion (crop, trim, brightness, watermark)", "window",
                        "plain ffmpeg", figures, "<= 1.05");
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    QTemporaryDir work;
    helperFigures(work.path());
    conversionFigure(work.path());
    return 0;
}
