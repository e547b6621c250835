// Time to add generated files to the real window (probe by the staged encoder, row, job
// and first script per file, the fixed pause after each probe included) against the
// designed floor: a plain "ffmpeg -i" on each file followed by the same pause, taken from
// the constant the window uses. Paired and in alternation; prints one ratio with its
// spread and never fails on it.
// Run under an X server: xvfb-run -a ./adding_bench [pairs] [files]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>

#include "app/product.h"
#include "conversion/addingrules.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "pairedtiming.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kDefaultFiles = 40;

double floorSeconds(const QStringList& files)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-i", file});
        ffmpeg.waitForFinished(30000);  // ends with status 1: no output named
        QThread::msleep(AddingRules::kAfterProbePauseMs);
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
    const int pairs = bench::pairsFrom(argc, argv);
    const int count = argc > 2 ? QString(argv[2]).toInt() : kDefaultFiles;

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
    MainWindow window;
    window.show();
    QTemporaryDir out;
    window.form()->PathLine->setText(out.path());
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return files; });

    // Each run starts from the same script folder: the first free number is searched for.
    const QDir scripts(QCoreApplication::applicationDirPath() + "/tmp");
    const QStringList scriptsBefore = scripts.entryList(QDir::Files);
    auto removeNewScripts = [&] {
        for (const QString& name : scripts.entryList(QDir::Files)) {
            if (!scriptsBefore.contains(name))
                QFile::remove(scripts.filePath(name));
        }
    };

    bool allAdded = true;
    auto addAll = [&] {
        window.clean();
        removeNewScripts();
        QElapsedTimer clock;
        clock.start();
        window.on_actionOpen_triggered();
        const double seconds = clock.elapsed() / 1000.0;
        allAdded = allAdded && window.form()->treeWidget->topLevelItemCount() == count;
        return seconds;
    };
    const bench::PairedFigures figures =
        bench::timePairs(pairs, addAll, [&] { return floorSeconds(files); });

    removeNewScripts();
    std::printf("adding %d files against ffmpeg -i plus %d ms a file, %d pairs after a warm-up\n",
                count, AddingRules::kAfterProbePauseMs, pairs);
    bench::printFigures("adding files", "through the window:", "floor:", figures,
                        "as close to 1 as the row work allows");
    std::printf("  per file: window %.1f ms, floor %.1f ms\n", figures.oursMedian * 1000 / count,
                figures.peerMedian * 1000 / count);
    if (!allAdded)
        std::fprintf(stderr, "not every file was added\n");
    return allAdded ? 0 : 1;
}
