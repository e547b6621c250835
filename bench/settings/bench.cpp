// Time from the settings button to the dialog on screen and from its OK to the patched
// script, over every output format, and the memory the program keeps after many runs.
// Prints figures; never fails on them. Run under an X server:
//   xvfb-run -a ./settings_bench [runs for the memory figure, 500 by default]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/product.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "profiles/catalogue.h"
#include "profiles/settingdialog.h"
#include "residentmemory.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_settingdialog.h"

namespace {

constexpr double kTargetMs = 100.0;
constexpr double kTargetGrowthMB = 2.0;
constexpr int kWarmUpRuns = 20;

// Presses OK at the dialog's first paint and notes the times of both.
class OkAtFirstPaint : public QObject
{
public:
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 okAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<settingDialog*>(watched);
        if (dialog && event->type() == QEvent::Paint && shownAt < 0) {
            shownAt = clock.elapsed();
            QTimer::singleShot(0, dialog, [this, dialog] {
                okAt = clock.elapsed();
                dialog->form()->pushButtonOk->click();
            });
        }
        return false;
    }
};

struct Run
{
    double toShownMs;
    double okToPatchedMs;
};

Run advanceAndOk(MainWindow& window, OkAtFirstPaint& watcher)
{
    watcher.shownAt = watcher.okAt = -1;
    watcher.clock.start();
    window.on_SettingButton_clicked();
    const qint64 done = watcher.clock.elapsed();
    return {double(watcher.shownAt), double(done - watcher.okAt)};
}

void printFigures(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-32s median %6.1f ms, worst %6.1f ms (target worst <= %.0f ms: %s)\n", what,
                median, ms.back(), kTargetMs, ms.back() <= kTargetMs ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    testsupport::useScratchHome(home);
    QApplication app(argc, argv);
    const int memoryRuns = argc > 1 ? QString(argv[1]).toInt() : 500;

    QTemporaryDir clips;
    const QString clip = clips.filePath("clip.mp4");
    if (!testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip, 2.0)) {
        std::fprintf(stderr, "cannot make a clip with ffmpeg\n");
        return 1;
    }
    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    QDir::setCurrent(stage.path());

    MainWindow window;
    window.show();
    QTemporaryDir out;
    Ui::MainWindow* ui = window.form();
    ui->PathLine->setText(out.path());
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) { return QStringList{clip}; });
    window.on_actionOpen_triggered();
    OpenFilesDialog::setChooser({});
    if (ui->treeWidget->topLevelItemCount() != 1) {
        std::fprintf(stderr, "the clip was not added\n");
        return 1;
    }

    OkAtFirstPaint watcher;
    app.installEventFilter(&watcher);
    const auto chooseFormat = [&](int category, int format) {
        ui->ProfileDevice->setCurrentIndex(category);
        window.on_ProfileDevice_activated(ui->ProfileDevice->currentText());
        ui->ProfileDetails->setCurrentIndex(format);
        window.on_ProfileDetails_activated(format);
    };

    for (int i = 0; i < kWarmUpRuns; ++i)
        advanceAndOk(window, watcher);

    std::vector<double> toShown, okToPatched;
    for (int category = 0; category < ProfileCatalogue::kCategoryCount; ++category) {
        for (int format = 0; format < ProfileCatalogue::formatCount(category); ++format) {
            chooseFormat(category, format);
            const Run run = advanceAndOk(window, watcher);
            toShown.push_back(run.toShownMs);
            okToPatched.push_back(run.okToPatchedMs);
        }
    }

    const double before = bench::residentMB();
    for (int i = 0; i < memoryRuns; ++i) {
        const int code = i % ProfileCatalogue::kFormatCount;
        int category = 0;
        int format = code;
        while (format >= ProfileCatalogue::formatCount(category))
            format -= ProfileCatalogue::formatCount(category++);
        chooseFormat(category, format);
        advanceAndOk(window, watcher);
    }
    const double growth = bench::residentMB() - before;

    std::printf("formats run:                     %zu\n", toShown.size());
    printFigures("settings button to dialog shown:", toShown);
    printFigures("OK to patched script:", okToPatched);
    std::printf("resident memory growth over %d open/OK runs: %.2f MB (target <= %.0f MB: %s)\n",
                memoryRuns, growth, kTargetGrowthMB, growth <= kTargetGrowthMB ? "met" : "missed");
    return 0;
}
