// The real window's preferences, update check, shut-down after a run and closing,
// with a private copy of the run folder as current directory. This binary has a
// folder of its own, since the update check and closing work in the program's folder.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/openprogress.h"
#include "dialogs/preferencedialog.h"
#include "windowaccess.h"
#include "sharedwindow.h"
#include "mainwindow/updateschedule.h"
#include "platform/desktop.h"
#include "platform/helperprograms.h"
#include "player/playerglobals.h"
#include "profiles/avsscript.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_openprogress.h"
#include "ui_preferencedialog.h"

namespace {

MainWindow& theWindow()
{
    static MainWindow& window = []() -> MainWindow& {
        MainWindow& built = sharedwindow::window();
        // Tests run the schedule themselves, with a date of their choice.
        MainWindowInspector{built}.stopUpdateTimer();
        return built;
    }();
    return window;
}

QString stageIni()
{
    return sharedwindow::stage().filePath(product::kSettingsFile);
}

QVariant stored(const char* key)
{
    return testsupport::iniValue(stageIni(), key);
}

void pressEscape(QWidget* widget)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &escape);
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Runs the dialog modally and lets answer act inside it; returns exec()'s result.
int runAnswered(QDialog& dialog, std::function<void(QDialog&)> answer)
{
    auto ran = testsupport::onNextModal([&](QWidget*) { answer(dialog); });
    const int result = dialog.exec();
    EXPECT_TRUE(*ran);
    return result;
}

class Shell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window().show();
        testsupport::spin(20);
        QFile::remove(stageIni());
        platform::setFolderOpener({});
    }
    void TearDown() override { platform::setFolderOpener({}); }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
};

// Preferences --------------------------------------------------------------------

TEST_F(Shell, PreferencesShowTheDefaultsWithoutASettingsFile)
{
    preferenceDialog dialog;
    Ui::preferenceDialog* form = dialog.form();
    EXPECT_EQ(form->OutputPath->text(), AppSettings::defaultOutputFolder());
    EXPECT_EQ(form->SnapPath->text(), AppSettings::defaultSnapshotFolder());
    EXPECT_EQ(itemsOf(form->SnapFormatComboBox),
              QStringList({"TIFF", "BMP", "PNG", "JPG(High Quality)", "JPG(Standard Quality)",
                           "JPG(Low Quality)"}));
    EXPECT_EQ(form->SnapFormatComboBox->currentIndex(), 1);
    EXPECT_TRUE(form->checkBoxUpdate->isChecked());
    EXPECT_EQ(itemsOf(form->CycleComboBox),
              QStringList({"Every Day", "Every Week", "Every Month"}));
    EXPECT_EQ(form->CycleComboBox->currentIndex(), 1);
    EXPECT_EQ(itemsOf(form->ShutdownComboBox), QStringList({"Do Nothing", "Shut Down"}));
    EXPECT_EQ(form->ShutdownComboBox->currentIndex(), 0);
    EXPECT_EQ(form->tabWidget->currentWidget(), form->tab);
    EXPECT_EQ(form->tabWidget->tabText(0), "General");
    EXPECT_EQ(form->tabWidget->tabText(1), "Others");
    // Only the folders handed in or browsed to come back, not what the lines show.
    EXPECT_TRUE(dialog.outputPath().isEmpty());
    EXPECT_TRUE(dialog.snapshotPath().isEmpty());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(541, 411));
    EXPECT_FALSE(QFileInfo::exists(stageIni())) << "opening writes nothing";
}

// Moves the pointer from a left press at press to pointer; true when the dialog moved.
bool dragMoves(QWidget* dialog, QPoint press, QPoint pointer)
{
    dialog->move(100, 100);
    testsupport::spin(20);
    const QPoint before = dialog->pos();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(press), QPointF(dialog->mapToGlobal(press)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &down);
    QMouseEvent move(QEvent::MouseMove, QPointF(pointer), QPointF(dialog->mapToGlobal(pointer)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &move);
    return dialog->pos() != before;
}

TEST_F(Shell, PreferencesTakeTheirSkinWhenPaintedAndDragByBandOrRightEdge)
{
    preferenceDialog dialog;
    EXPECT_TRUE(dialog.skinPicture().endsWith("skins/default/config.png"));
    EXPECT_TRUE(dialog.mask().isEmpty()) << "no skin before the first paint";
    dialog.show();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !dialog.mask().isEmpty(); }, 5000));
    EXPECT_EQ(dialog.size(), QPixmap(dialog.skinPicture()).size());

    EXPECT_TRUE(dragMoves(&dialog, {100, 25}, {120, 30}));
    EXPECT_FALSE(dragMoves(&dialog, {100, 26}, {120, 200}));
    EXPECT_TRUE(dragMoves(&dialog, {100, 200}, {519, 200}));
    EXPECT_FALSE(dragMoves(&dialog, {100, 200}, {518, 200}));
}

TEST_F(Shell, PreferencesShowTheSavedValues)
{
    {
        AppSettings settings;
        settings.setOutputFolder("/srv/out");
        settings.setSnapshotFolder("/srv/shots");
        settings.setUpdateEnabled(false);
        settings.setUpdateCycle(AppSettings::EveryMonth);
    }
    preferenceDialog dialog;
    EXPECT_EQ(dialog.form()->OutputPath->text(), "/srv/out");
    EXPECT_EQ(dialog.form()->SnapPath->text(), "/srv/shots/");
    EXPECT_FALSE(dialog.form()->checkBoxUpdate->isChecked());
    EXPECT_EQ(dialog.form()->CycleComboBox->currentIndex(), 2);
    EXPECT_TRUE(dialog.form()->CycleComboBox->isEnabled()) << "whatever the box shows";
}

TEST_F(Shell, PreferencesSaveUpdateChoicesAtOnceAndTheActionOnlyOnOk)
{
    struct Case
    {
        const char* answer;
        std::function<void(preferenceDialog&)> act;
        int result;
        QVariant update1;  // the box was clicked off, then checked again without a click
        QVariant down;
    };
    const Case cases[] = {
        {"OK", [](preferenceDialog& d) { d.form()->pushButtonOK->click(); }, 1, true, 1},
        {"Cancel", [](preferenceDialog& d) { d.form()->pushButtonCancel->click(); }, 0, true,
         {}},
        {"close button", [](preferenceDialog& d) { d.form()->closeButton->click(); }, 0, false,
         {}},
        {"Escape", [](preferenceDialog& d) { pressEscape(&d); }, 0, false, {}},
    };
    for (const Case& c : cases) {
        QFile::remove(stageIni());
        preferenceDialog dialog;
        const int result = runAnswered(dialog, [&](QDialog&) {
            Ui::preferenceDialog* form = dialog.form();
            form->checkBoxUpdate->click();
            EXPECT_EQ(stored(AppSettings::kUpdateEnabled), false) << c.answer;
            form->CycleComboBox->setCurrentIndex(2);
            emit form->CycleComboBox->activated(2);
            EXPECT_EQ(stored(AppSettings::kUpdateCycle), 2) << c.answer;
            form->ShutdownComboBox->setCurrentIndex(1);
            form->checkBoxUpdate->setChecked(true);
            EXPECT_FALSE(stored(AppSettings::kAfterConvert).isValid()) << c.answer;
            c.act(dialog);
        });
        EXPECT_EQ(result, c.result) << c.answer;
        EXPECT_EQ(stored(AppSettings::kUpdateEnabled), c.update1) << c.answer;
        EXPECT_EQ(stored(AppSettings::kUpdateCycle), 2) << c.answer;
        EXPECT_EQ(stored(AppSettings::kAfterConvert), c.down) << c.answer;
    }
}

TEST_F(Shell, PreferencesBrowseStoresTheSnapshotFolderWithItsSeparatorAndTheOutputWithout)
{
    QTemporaryDir out;
    QTemporaryDir shots;
    QTemporaryDir given;
    QTemporaryDir typed;
    preferenceDialog dialog;
    dialog.setOutputPath(given.path());
    dialog.setSnapshotPath(given.path() + "/");
    Ui::preferenceDialog* form = dialog.form();

    // A cancelled choice changes nothing; the output browse starts at what is typed,
    // the snapshot browse at the folder it holds.
    form->OutputPath->setText(typed.path());
    form->SnapPath->setText(typed.path());
    QStringList startFolders;
    for (QPushButton* browse : {form->BrowseOutputButton, form->BrowseSnapButton}) {
        testsupport::onNextModal([&](QWidget* modal) {
            auto* folderDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(folderDialog, nullptr);
            EXPECT_EQ(folderDialog->windowTitle(), "Open Directory");
            EXPECT_TRUE(folderDialog->testOption(QFileDialog::ShowDirsOnly));
            startFolders << folderDialog->directory().absolutePath();
            folderDialog->reject();
        });
        browse->click();
    }
    EXPECT_EQ(startFolders, QStringList({typed.path(), given.path()}));
    EXPECT_EQ(dialog.outputPath(), given.path());
    EXPECT_EQ(dialog.snapshotPath(), given.path() + "/");
    EXPECT_FALSE(QFileInfo::exists(stageIni()));

    QString caption;
    auto answered = testsupport::answerFolderDialog(out.path(), &caption);
    form->BrowseOutputButton->click();
    ASSERT_TRUE(*answered);
    EXPECT_EQ(form->OutputPath->text(), out.path());
    EXPECT_EQ(dialog.outputPath(), out.path());
    EXPECT_EQ(stored(AppSettings::kOutput), out.path());

    answered = testsupport::answerFolderDialog(shots.path(), &caption);
    form->BrowseSnapButton->click();
    ASSERT_TRUE(*answered);
    EXPECT_EQ(form->SnapPath->text(), shots.path() + "/");
    EXPECT_EQ(dialog.snapshotPath(), shots.path() + "/");
    EXPECT_EQ(stored(AppSettings::kSnapshot), shots.path() + "/");
}

TEST_F(Shell, PreferencesOpenTheTypedFolders)
{
    QStringList opened;
    platform::setFolderOpener([&](const QString& folder) { opened << folder; });
    preferenceDialog dialog;
    dialog.setOutputPath("/given/out");
    dialog.form()->OutputPath->setText("/typed/out");
    dialog.form()->SnapPath->setText("/typed/shots");
    dialog.form()->OpenOutputButton->click();
    dialog.form()->OpenSnapButton->click();
    EXPECT_EQ(opened, QStringList({"/typed/out", "/typed/shots"}));
}

TEST_F(Shell, AcceptedPreferencesApplyFoldersAndFormatToTheWindowCancelledOnesNothing)
{
    QTemporaryDir out;
    QTemporaryDir shots;
    const QString pathBefore = ui()->PathLine->text();
    const QString snapBefore = inspect().snapshotFolder();
    auto browseAndChoose = [&](QDialog& modal) {
        auto& dialog = static_cast<preferenceDialog&>(modal);
        QString caption;
        testsupport::answerFolderDialog(out.path(), &caption);
        dialog.form()->BrowseOutputButton->click();
        testsupport::answerFolderDialog(shots.path(), &caption);
        dialog.form()->BrowseSnapButton->click();
        dialog.form()->SnapFormatComboBox->setCurrentIndex(4);
    };

    // Cancel: the folders are saved for the next start, the running window keeps its own.
    auto ran = testsupport::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<preferenceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->form()->OutputPath->text(), pathBefore);
        EXPECT_EQ(dialog->form()->SnapFormatComboBox->currentIndex(), inspect().snapshotFormat());
        browseAndChoose(*dialog);
        dialog->form()->pushButtonCancel->click();
    });
    window().preferenceFun();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(ui()->PathLine->text(), pathBefore);
    EXPECT_EQ(inspect().snapshotFolder(), snapBefore);
    EXPECT_EQ(inspect().snapshotFormat(), 1);
    EXPECT_EQ(stored(AppSettings::kOutput), out.path());

    ran = testsupport::onNextModal([&](QWidget* modal) {
        browseAndChoose(*qobject_cast<QDialog*>(modal));
        modal->findChild<QPushButton*>("pushButtonOK")->click();
    });
    window().preferenceFun();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(ui()->PathLine->text(), out.path());
    EXPECT_EQ(inspect().snapshotFolder(), shots.path() + "/");
    EXPECT_EQ(inspect().snapshotFormat(), 4);
    EXPECT_EQ(inspect().snapshotExt(), ".jpg");
    EXPECT_EQ(g_jpegQuality.load(), 90);
    EXPECT_TRUE(inspect().snapshotFormatMenu()->actions().at(4)->isChecked());
    EXPECT_EQ(stored(AppSettings::kAfterConvert), 0);

    // Accepted at once: the window gets back what it handed in.
    ran = testsupport::onNextModal([](QWidget* modal) {
        modal->findChild<QPushButton*>("pushButtonOK")->click();
    });
    window().preferenceFun();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(ui()->PathLine->text(), out.path());
    EXPECT_EQ(inspect().snapshotFolder(), shots.path() + "/");
    EXPECT_EQ(inspect().snapshotFormat(), 4);

    inspect().snapshotFormatMenu()->actions().at(1)->trigger();
    ui()->PathLine->setText(pathBefore);
    g_jpegQuality = -1;
}

TEST_F(Shell, AcceptedPreferencesDecideWhetherAScheduledShutDownStillComes)
{
    struct Case
    {
        int action;
        int progress;
        bool stillComes;
    };
    const Case cases[] = {{0, 100, false}, {1, 100, true}, {1, 40, false}, {0, 40, false}};
    for (const Case& c : cases) {
        ui()->progressAll->setValue(c.progress);
        inspect().armShutdownTimer(60000);  // long enough not to fire while the dialog runs
        auto ran = testsupport::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<preferenceDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->form()->ShutdownComboBox->setCurrentIndex(c.action);
            dialog->form()->pushButtonOK->click();
        });
        window().preferenceFun();
        ASSERT_TRUE(*ran);
        EXPECT_EQ(inspect().shutdownTimerActive(), c.stillComes) << c.action << " " << c.progress;
        EXPECT_EQ(inspect().takeShutdownConnection(), c.stillComes);
        EXPECT_EQ(stored(AppSettings::kAfterConvert), c.action);
        inspect().stopShutdownTimer();
    }
    ui()->progressAll->setValue(0);
}

// Update check --------------------------------------------------------------------

// The updater's stand-in records each start: the case it ran for, then its arguments.
class UpdaterRecorder
{
public:
    UpdaterRecorder()
    {
        const QString path = platform::helperProgramPath(product::kUpdaterProgram);
        QFile::remove(path);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "log=\"$(dirname \"$0\")/renewer.log\"\n"
                     "{ echo \"case $ZELMO_UPDATE_CASE\"; printf '%s\\n' \"$@\"; } >> \"$log\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile::remove(logPath());
    }
    static QString logPath() { return sharedwindow::stage().filePath("renewer.log"); }

    QStringList lines() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList cases() const { return lines().filter(QRegularExpression("^case ")); }
};

struct ScheduleCase
{
    const char* name;
    QDate today;
    QVariant update1, update2, data;  // invalid: key missing
    bool starts;
    QVariant update2After, dataAfter;
};

TEST_F(Shell, UpdateScheduleStartsTheUpdaterOnlyWhenItsCycleHasPassed)
{
    const QString appIni = QCoreApplication::applicationDirPath() + "/" + product::kSettingsFile;
    const QDate june15(2023, 6, 15);  // day 166
    const ScheduleCase cases[] = {
        {"first run", june15, {}, {}, {}, false, 0, 166},
        {"daily, checked yesterday", june15, {}, 0, 165, true, 0, 166},
        {"daily, checked today", june15, true, 0, 166, false, 0, 166},
        {"weekly, six days back", june15, true, 1, 160, false, 1, 160},
        {"weekly, seven days back", june15, true, 1, 159, true, 1, 166},
        {"monthly in June, 29 days", june15, true, 2, 137, false, 2, 137},
        {"monthly in June, 30 days", june15, true, 2, 136, true, 2, 166},
        {"weekly over New Year", QDate(2024, 1, 2), true, 1, 360, true, 1, 2},
        {"weekly over New Year, too soon", QDate(2024, 1, 2), true, 1, 362, false, 1, 362},
        {"switched off", june15, false, {}, 100, false, {}, 100},
        {"hand-edited day", june15, true, 1, "soon", false, 1, 166},
    };

    const QImage defaultPicture = ui()->label_pic->pixmap().toImage();
    UpdaterRecorder recorder;
    QStringList expectedCases;
    for (const ScheduleCase& c : cases) {
        QFile::remove(appIni);
        {
            QSettings ini(appIni, QSettings::IniFormat);
            if (c.update1.isValid())
                ini.setValue(AppSettings::kUpdateEnabled, c.update1);
            if (c.update2.isValid())
                ini.setValue(AppSettings::kUpdateCycle, c.update2);
            if (c.data.isValid())
                ini.setValue(AppSettings::kLastCheckDay, c.data);
        }
        qputenv("ZELMO_UPDATE_CASE", c.name);
        const QDate today = c.today;
        updateschedule::setToday([today] { return today; });

        // The schedule shows the default device picture, whatever category is chosen.
        ui()->ProfileDevice->setCurrentIndex(3);
        window().on_ProfileDevice_activated(ui()->ProfileDevice->itemText(3));
        ASSERT_NE(ui()->label_pic->pixmap().toImage(), defaultPicture);
        window().updateTimer();
        EXPECT_EQ(ui()->label_pic->pixmap().toImage(), defaultPicture) << c.name;
        EXPECT_EQ(ui()->ProfileDevice->currentIndex(), 3) << c.name;
        EXPECT_FALSE(inspect().updateTimerActive());

        EXPECT_EQ(inspect().autoUpdate(), c.update1.isValid() ? c.update1.toBool() : true);
        const QVariant update2 = testsupport::iniValue(appIni, AppSettings::kUpdateCycle);
        const QVariant data = testsupport::iniValue(appIni, AppSettings::kLastCheckDay);
        EXPECT_EQ(update2.isValid() ? update2.toInt() : QVariant(), c.update2After) << c.name;
        EXPECT_EQ(data.toInt(), c.dataAfter.toInt()) << c.name;
        if (c.starts) {
            expectedCases << QString("case ") + c.name;
            EXPECT_TRUE(testsupport::spinUntil(
                [&] { return recorder.cases().size() >= expectedCases.size(); }, 10000))
                << c.name;
        }
    }
    updateschedule::setToday({});
    ui()->ProfileDevice->setCurrentIndex(0);
    window().on_ProfileDevice_activated(ui()->ProfileDevice->itemText(0));

    // A check started by hand goes ahead with automatic checks off and writes nothing.
    QFile::remove(appIni);
    {
        QSettings ini(appIni, QSettings::IniFormat);
        ini.setValue(AppSettings::kUpdateEnabled, false);
    }
    qputenv("ZELMO_UPDATE_CASE", "menu");
    QAction* menuEntry = ui()->sysInfo->menu()->actions().at(4);
    ASSERT_EQ(menuEntry->text(), "&Check update...");
    menuEntry->trigger();
    expectedCases << "case menu";
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return recorder.cases().size() >= expectedCases.size(); }, 10000));
    EXPECT_EQ(recorder.cases(), expectedCases);
    EXPECT_FALSE(testsupport::iniValue(appIni, AppSettings::kUpdateCycle).isValid());
    EXPECT_FALSE(testsupport::iniValue(stageIni(), AppSettings::kUpdateCycle).isValid());

    const QString folder = QDir::tempPath() + "/zelmoTmp";
    const QString host = product::kHomePage;
    EXPECT_EQ(recorder.lines().mid(1, 8),
              QStringList({"-p1", host + "/update/mts-converter.php", "-p2",
                           host + "/download/Zelmo-MTS-Converter.exe", "-p3", folder + "/", "-v",
                           "2.1.2.367"}));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QFile::remove(appIni);
}

// Shut-down after a run -----------------------------------------------------------

// Every power-off request of this process goes to the recorder; none can reach the system.
class ShutDown : public Shell
{
protected:
    void SetUp() override
    {
        qputenv("ZELMO_POWEROFF_COMMAND", ZELMO_TEST_SOURCE_DIR "/support/poweroff-recorder");
        qputenv("ZELMO_POWEROFF_LOG", m_logDir.filePath("poweroff.log").toLocal8Bit());
        Shell::SetUp();
    }
    QStringList requests() const
    {
        QFile log(m_logDir.filePath("poweroff.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_logDir;
};

TEST_F(ShutDown, CountdownShowsThirtyCountsDownAndPowersOffOnlyWhenAccepted)
{
    struct Case
    {
        const char* answer;
        std::function<void(openProgress&)> act;
    };
    // The accepting answer comes last, so a stray request of an earlier case shows.
    const Case cases[] = {
        {"Cancel", [](openProgress& d) { d.form()->pushButtonCancel->click(); }},
        {"close button", [](openProgress& d) { d.form()->closeButton->click(); }},
        {"Escape", [](openProgress& d) { pressEscape(&d); }},
        {"ShutDown", [](openProgress& d) { d.form()->pushButtonShutDown->click(); }},
    };
    for (const Case& c : cases) {
        QStringList shown;
        bool answered = false;
        QTimer watch;  // runs inside the countdown's own event loop
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            auto* countdown = qobject_cast<openProgress*>(QApplication::activeModalWidget());
            if (!countdown || answered)
                return;
            const QString text = countdown->form()->labelFileNum->text();
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
            EXPECT_EQ(countdown->form()->labeltext->text(), "ShutDown");
            if (text.contains("29")) {
                answered = true;
                c.act(*countdown);
            }
        });
        watch.start(20);
        inspect().armShutdownTimer(500);
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return answered && QApplication::activeModalWidget() == nullptr; }, 20000))
            << c.answer;
        watch.stop();
        ASSERT_GE(shown.size(), 2) << c.answer;
        EXPECT_EQ(shown[0], "Your Systems will shut down in 30 seconds.") << c.answer;
        EXPECT_EQ(shown[1], "Your Systems will shut down in 29 seconds.") << c.answer;
        EXPECT_FALSE(inspect().shutdownTimerActive()) << c.answer;
        EXPECT_FALSE(inspect().takeShutdownConnection()) << c.answer;
    }
    EXPECT_TRUE(testsupport::spinUntil([&] { return !requests().isEmpty(); }, 10000));
    testsupport::spin(200);
    EXPECT_EQ(requests(), QStringList({"poweroff "}));
}

// Closing ---------------------------------------------------------------------------

void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x\n");
}

TEST_F(Shell, ClosingEmptiesTheScriptFolderWithoutFollowingLinks)
{
    const QString scripts = AvsScript::folder();
    QDir(scripts).removeRecursively();
    QTemporaryDir outside;

    // Without the folder nothing is made.
    window().close();
    EXPECT_FALSE(QFileInfo::exists(scripts));

    // A hidden file is never listed, so it and its folder stay.
    window().show();
    writeFile(scripts + "/avsifile0.avs");
    writeFile(scripts + "/.hidden");
    window().close();
    EXPECT_FALSE(QFileInfo::exists(scripts + "/avsifile0.avs"));
    EXPECT_TRUE(QFileInfo::exists(scripts + "/.hidden"));
    QDir(scripts).removeRecursively();

    window().show();
    writeFile(scripts + "/avsifile0.avs");
    writeFile(scripts + "/avsifile1.avs");
    writeFile(scripts + "/sub/inner.avs");
    writeFile(outside.filePath("keep.png"));
    writeFile(outside.filePath("dir/deep.png"));
    ASSERT_TRUE(QFile::link(outside.filePath("keep.png"), scripts + "/avsifile0.png"));
    ASSERT_TRUE(QFile::link(outside.filePath("dir"), scripts + "/linked"));
    ASSERT_TRUE(QFile::link(outside.filePath("dir"), scripts + "/sub/linked"));

    // With no run and no preview the close ends the event loop normally.
    QTimer::singleShot(0, &window(), &QWidget::close);
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(QFileInfo::exists(scripts));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.png")));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("dir/deep.png")));
}

}  // namespace
