// Time to add generated files to the real window (probe by the staged encoder, row,
// job and first script per file, the fixed pause after each probe included) next to
// the time of "ffmpeg -i" on each of them. Prints figures; never fails on them.
// Run under an X server: xvfb-run -a ./adding_bench [files]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

#include "app/product.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kPauseMsPerFile = 50;  // the fixed pause after each probe

double runProbesSeconds(const QStringList& files)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-i", file});
        ffmpeg.waitForFinished(30000);  // ends with status 1: no output named
    }
    return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The window makes its folders under Documents: keep them out of the user's home.
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 100;

    QTemporaryDir clips;
    const QString first = clips.filePath("clip000.mp4");
    if (!testsupport::makeClip(testsupport::Clip::VideoWithAudio, first, 2.0)) {
        std::fprintf(stderr, "cannot make a clip with ffmpeg\n");
        return 1;
    }
    QStringList files{first};
    for (int i = 1; i < count; ++i) {
        const QString copy = clips.filePath(QString("clip%1.mp4").arg(i, 3, 10, QChar('0')));
        QFile::copy(first, copy);
        files << copy;
    }

    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    QDir::setCurrent(stage.path());
    const QDir scripts(QCoreApplication::applicationDirPath() + "/tmp");
    const QStringList scriptsBefore = scripts.entryList(QDir::Files);

    MainWindow window;
    window.show();
    QTemporaryDir out;
    window.form()->PathLine->setText(out.path());
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return files; });

    QElapsedTimer clock;
    clock.start();
    window.on_actionOpen_triggered();
    const double addSeconds = clock.elapsed() / 1000.0;
    const int rows = window.form()->treeWidget->topLevelItemCount();
    const double probeSeconds = runProbesSeconds(files);

    for (const QString& name : scripts.entryList(QDir::Files)) {
        if (!scriptsBefore.contains(name))
            QFile::remove(scripts.filePath(name));
    }

    const double pauseSeconds = count * kPauseMsPerFile / 1000.0;
    std::printf("files added:                     %d of %d\n", rows, count);
    std::printf("adding through the window:       %.2f s (%.1f ms a file)\n", addSeconds,
                addSeconds * 1000.0 / count);
    std::printf("  of which the pause after probes: %.2f s\n", pauseSeconds);
    std::printf("ffmpeg -i on each file:          %.2f s (%.1f ms a file)\n", probeSeconds,
                probeSeconds * 1000.0 / count);
    std::printf("ratio adding / ffmpeg -i:        %.2f\n", addSeconds / probeSeconds);
    std::printf("ratio without the pause:         %.2f\n",
                (addSeconds - pauseSeconds) / probeSeconds);
    return rows == count ? 0 : 1;
}
