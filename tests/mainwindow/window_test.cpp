// The real main window, built in this process with a private copy of the run folder
// as current directory; starts that end the process run in a helper program.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <SDL.h>

#include <gtest/gtest.h>

#include "app/fonts.h"
#include "app/product.h"
#include "app/settings.h"
#include "app/startup.h"
#include "dialogs/exitdialog.h"
#include "windowaccess.h"
#include "sharedwindow.h"
#include "mainwindow/windowrules.h"
#include "player/playerglobals.h"
#include "support/testsupport.h"
#include "support/textwidth.h"
#include "ui_mainwindow.h"

namespace {

MainWindow& theWindow()
{
    return sharedwindow::window();
}

class Window : public ::testing::Test
{
protected:
    // As the program starts: its faces are set before the window is built.
    static void SetUpTestSuite() { fonts::mapDesignedFonts(); }
    void SetUp() override
    {
        window().show();
        testsupport::spin(30);
    }
    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
};

const char* const kFormObjects[] = {
    "actionOpen", "actionExit_X", "actionRemove_del", "centralWidget", "ConvertePushButton",
    "groupBox", "label", "label_4", "VframeRate", "Vcodec", "label_2", "VSize", "label_5",
    "VBitrate", "Vaspect", "label_3", "groupBox_2", "label_7", "Acodec", "ASamplerate", "label_8",
    "ABitrate", "label_9", "AChannels", "label_10", "progressAll", "label_12", "label_13",
    "PathLine", "browsePushButton", "pushButton_2", "textEdit", "pushButton_3", "widgetSetting",
    "label_pic", "ProfileDetails", "ProfileDevice", "label_11", "lab_OutputFormat", "label_15",
    "lab_AudioCodec", "label_17", "lab_FrameRate", "lab_VideoCodec", "label_20", "lab_VideoSize",
    "label_22", "lab_VodecBitrate", "label_24", "SettingButton", "toolButton", "openPushButton",
    "MovieWidget", "horizontalSlider", "PauseButton", "StopButton", "volumeHSlider",
    "tableWidget", "frameBackPic", "MuteButton", "PreviousButton", "NextButton", "AddFile",
    "DelFile", "CleanFile", "labeltext", "closeAll", "minimaziAll", "labelFileName",
    "captureButton", "setCaptureButton", "MoveUpButton", "MoveDownButton", "DeleteButton",
    "DeleteAllButton", "labelShowState", "StopConvertePushButton", "labelTime", "sysInfo",
    "widgetTryMovie", "PausePushButton", "PlayButton", "unMuteButton", "PauseContinue",
    "editVideo", "editVideo_Trim", "treeWidget", "editVideo_Effect", "menuBar", "menuFiles_F",
    "menuEdit_E", "mainToolBar",
};

TEST_F(Window, FormHoldsEveryObjectOnceUnderItsName)
{
    ASSERT_EQ(std::size(kFormObjects), 92u);
    QHash<QString, int> count;
    for (QObject* object : window().findChildren<QObject*>())
        ++count[object->objectName()];
    for (const char* name : kFormObjects)
        EXPECT_EQ(count.value(name), 1) << name;
    EXPECT_EQ(window().objectName(), "MainWindow");
    EXPECT_EQ(count.value("MainWindow"), 0);
}

TEST_F(Window, IsTitledFramelessAndKeepsItsSize)
{
    EXPECT_EQ(window().windowTitle(), "Zelmo MTS Converter");
    EXPECT_EQ(ui()->labeltext->text(), "Zelmo MTS Converter");
    EXPECT_EQ(window().windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    window().resize(900, 700);
    testsupport::spin(30);
    EXPECT_EQ(window().size(), QSize(860, 600));
    EXPECT_EQ(window().minimumSize(), QSize(860, 600));
    EXPECT_EQ(window().maximumSize(), QSize(860, 600));
    // The bars are hidden, so the central widget's coordinates are the window's.
    EXPECT_EQ(ui()->centralWidget->geometry(), QRect(0, 0, 860, 600));
}

TEST_F(Window, HidesAndLocksWhatNeedsFiles)
{
    const QList<QWidget*> hidden = {
        ui()->menuBar, ui()->mainToolBar, ui()->textEdit, ui()->pushButton_2, ui()->pushButton_3,
        ui()->toolButton, ui()->MoveUpButton, ui()->MoveDownButton, ui()->DelFile,
        ui()->CleanFile, ui()->tableWidget, ui()->PauseContinue, ui()->PauseButton,
        ui()->unMuteButton, ui()->MovieWidget};
    for (QWidget* w : hidden)
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    const QList<QWidget*> disabled = {
        ui()->ConvertePushButton, ui()->label_pic, ui()->ProfileDetails, ui()->ProfileDevice,
        ui()->groupBox, ui()->groupBox_2, ui()->label_12, ui()->progressAll, ui()->PathLine,
        ui()->label_13, ui()->widgetSetting, ui()->PlayButton, ui()->PreviousButton,
        ui()->NextButton, ui()->horizontalSlider, ui()->DeleteButton, ui()->DeleteAllButton,
        ui()->editVideo, ui()->editVideo_Trim, ui()->editVideo_Effect, ui()->frameBackPic,
        ui()->StopConvertePushButton, ui()->PausePushButton, ui()->StopButton,
        ui()->captureButton, ui()->widgetTryMovie};
    for (QWidget* w : disabled)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    const QList<QWidget*> usable = {ui()->AddFile,  ui()->treeWidget,  ui()->sysInfo,
                                    ui()->closeAll, ui()->minimaziAll, ui()->volumeHSlider,
                                    ui()->MuteButton, ui()->browsePushButton,
                                    ui()->openPushButton, ui()->setCaptureButton};
    for (QWidget* w : usable) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(ui()->frameBackPic->isVisible());

    EXPECT_EQ(ui()->labelTime->text(), "00:00:00 / 00:00:00");
    EXPECT_TRUE(ui()->labelFileName->text().isEmpty());
    EXPECT_TRUE(ui()->labelShowState->text().isEmpty());
    EXPECT_EQ(ui()->horizontalSlider->value(), 0);
    EXPECT_TRUE(inspect().updateTimerActive());
    EXPECT_EQ(inspect().updateTimerInterval(), 11000);
}

TEST_F(Window, ListTakesClicksThroughTheFrameAboveIt)
{
    // The frame is the topmost child of the central widget...
    QWidget* topmost = nullptr;
    for (QObject* child : ui()->centralWidget->children()) {
        if (child->isWidgetType())
            topmost = static_cast<QWidget*>(child);
    }
    EXPECT_EQ(topmost, ui()->frameBackPic) << topmost->metaObject()->className();
    // ...yet a press inside it lands in the list.
    const QPoint inList = ui()->treeWidget->geometry().center();
    QWidget* hit = ui()->centralWidget->childAt(inList);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == ui()->treeWidget || ui()->treeWidget->isAncestorOf(hit))
        << hit->objectName().toStdString();
}

TEST_F(Window, FileListHasItsColumnsAndCheckAllBox)
{
    QTreeWidget* tree = ui()->treeWidget;
    EXPECT_EQ(tree->geometry(), QRect(15, 97, 509, 305));
    ASSERT_EQ(tree->columnCount(), 9);
    const QStringList labels = {"", "Name", "Status", "Original", "Output", "Size", "Output File"};
    const int widths[] = {40, 100, 70, 60, 60, 60};
    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(tree->isColumnHidden(column), column >= 7) << column;
        EXPECT_EQ(tree->headerItem()->data(column, Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignCenter));
        if (column < 7)
            EXPECT_EQ(tree->headerItem()->text(column), labels[column]);
        if (column < 6)
            EXPECT_EQ(tree->columnWidth(column), widths[column]) << column;
    }
    // "Output File" takes what columns 0 to 5 leave.
    EXPECT_EQ(tree->columnWidth(6), tree->viewport()->width() - 390);
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);

    QCheckBox* box = inspect().checkAllBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), tree->header()->viewport());
    EXPECT_EQ(box->pos(), QPoint(10, -4));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(Window, EveryPictureItsStyleSheetsNameLoads)
{
    QFile qss(product::kStyleSheetFile);
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(qss.readAll());
    for (QWidget* w : window().findChildren<QWidget*>())
        text += w->styleSheet();
    const QRegularExpression url("url\\(([^)]+)\\)");
    QSet<QString> pictures;
    for (const QRegularExpressionMatch& m : url.globalMatch(text))
        pictures << m.captured(1).trimmed().remove('"');
    EXPECT_GE(pictures.size(), 40);
    for (const QString& picture : pictures)
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture.toStdString();
    EXPECT_FALSE(QPixmap("skins/default/background.png").isNull());
    for (const char* status : {"status_finished.png", "status_err.png", "status_stoped.png"})
        EXPECT_FALSE(QPixmap(QString("skins/default/") + status).isNull()) << status;
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(Window, MainMenuHasSevenPositionsAndBothLinksOpenTheHomePage)
{
    QMenu* menu = ui()->sysInfo->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    const QStringList texts = {"&Support", "&Homepage", "", "Pre&ference", "&Check update...",
                               "", "&About"};
    ASSERT_EQ(actions.size(), texts.size());
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), texts[i].isEmpty()) << i;
        EXPECT_EQ(actions[i]->text(), texts[i]);
        EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    }

    UrlCatcher catcher;
    const QUrl home(product::kHomePage);
    QDesktopServices::setUrlHandler(home.scheme(), &catcher, "open");
    actions[0]->trigger();
    actions[1]->trigger();
    QDesktopServices::unsetUrlHandler(home.scheme());
    EXPECT_EQ(catcher.urls, (QList<QUrl>{home, home}));
}

TEST_F(Window, SnapshotMenuStartsAtBmpAndEachFormatSetsItsValues)
{
    QMenu* menu = ui()->setCaptureButton->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), "S&et Snapshot Folder");
    EXPECT_EQ(entries[1]->text(), "Ope&n Snapshot Folder");
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->menu(), inspect().snapshotFormatMenu());

    const QList<QAction*> formats = inspect().snapshotFormatMenu()->actions();
    ASSERT_EQ(formats.size(), 6);
    EXPECT_TRUE(formats[1]->isChecked());
    EXPECT_EQ(formats[1]->text(), "BMP");
    EXPECT_EQ(inspect().snapshotExt(), ".bmp");
    EXPECT_EQ(inspect().snapshotFormat(), 1);
    EXPECT_EQ(g_jpegQuality.load(), -1);

    struct Case
    {
        const char* text;
        const char* ext;
        int quality;  // -1: left as it was
    };
    const Case cases[] = {{"TIFF", ".tiff", -1},
                          {"BMP", ".bmp", -1},
                          {"PNG", ".png", -1},
                          {"JPG(High Quality)", ".jpg", 100},
                          {"JPG(Standard Quality)", ".jpg", 90},
                          {"JPG(Low Quality)", ".jpg", 60}};
    for (int i = 0; i < 6; ++i) {
        g_jpegQuality = -1;
        formats[i]->trigger();
        EXPECT_EQ(formats[i]->text(), cases[i].text);
        EXPECT_TRUE(formats[i]->isChecked());
        EXPECT_EQ(inspect().snapshotExt(), cases[i].ext);
        EXPECT_EQ(inspect().snapshotFormat(), i);
        EXPECT_EQ(g_jpegQuality.load(), cases[i].quality);
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(formats[other]->isChecked(), other == i);
    }
    formats[1]->trigger();
    g_jpegQuality = -1;
}

TEST_F(Window, SdlDrawsIntoThePreviewWidget)
{
    ASSERT_NE(g_sdlScreen, nullptr);
    EXPECT_EQ(g_sdlScreen->w, 297);
    EXPECT_EQ(g_sdlScreen->h, 237);
    EXPECT_EQ(qEnvironmentVariable("SDL_WINDOWID"),
              QString::number(static_cast<long>(ui()->MovieWidget->winId())));
    EXPECT_TRUE(ui()->MovieWidget->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(ui()->MovieWidget->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_EQ(ui()->MovieWidget->paintEngine(), nullptr);
    EXPECT_EQ(g_playerStopRequested.load(), 0);
    EXPECT_EQ(g_snapshotRequested.load(), 0);
}

void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint local)
{
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST_F(Window, DragsByTheTitleBandWithinItsLimits)
{
    struct Case
    {
        QPoint press;
        QPoint moveTo;
        bool moves;
    };
    const Case cases[] = {
        {{400, 25}, {420, 40}, true},  {{400, 26}, {420, 40}, false},
        {{400, 10}, {499, 10}, true},  {{400, 10}, {301, 10}, true},
        {{400, 10}, {500, 10}, false}, {{400, 10}, {300, 10}, false},
        {{700, 10}, {777, 10}, true},  {{700, 10}, {778, 10}, false},
    };
    for (const Case& c : cases) {
        window().move(50, 50);
        testsupport::spin(20);
        const QPoint before = window().pos();
        sendMouse(&window(), QEvent::MouseButtonPress, Qt::LeftButton, c.press);
        const QPoint global = window().mapToGlobal(c.moveTo);
        sendMouse(&window(), QEvent::MouseMove, Qt::LeftButton, c.moveTo);
        EXPECT_EQ(window().pos() != before, c.moves)
            << "press " << c.press.x() << "," << c.press.y() << " to " << c.moveTo.x();
        if (c.moves) {
            // The pressed point stays under the pointer.
            EXPECT_EQ(window().pos(), global - c.press);
        }
        sendMouse(&window(), QEvent::MouseButtonRelease, Qt::LeftButton, c.moveTo);
    }

    // A right press keeps the last left press, and a move then still drags.
    sendMouse(&window(), QEvent::MouseButtonPress, Qt::LeftButton, {200, 5});
    sendMouse(&window(), QEvent::MouseButtonPress, Qt::RightButton, {200, 300});
    EXPECT_EQ(inspect().pressPos(), QPoint(200, 5));
    window().move(50, 50);
    testsupport::spin(20);
    const QPoint before = window().pos();
    sendMouse(&window(), QEvent::MouseMove, Qt::RightButton, {220, 300});
    EXPECT_NE(window().pos(), before);
}

TEST_F(Window, CloseAsksOnlyWhileTheListHasRows)
{
    // Empty list: closes at once, no dialog.
    ui()->closeAll->click();
    EXPECT_FALSE(window().isVisible());

    auto* row = new QTreeWidgetItem(ui()->treeWidget, QStringList{"", "clip.mp4"});
    struct Case
    {
        const char* answer;
        std::function<void(QWidget*)> act;
        bool closes;
    };
    auto clickNamed = [](const char* name) {
        return [name](QWidget* dialog) {
            if (auto* button = dialog->findChild<QAbstractButton*>(name))
                button->click();
        };
    };
    const Case cases[] = {
        {"OK", clickNamed("OKpushButton"), true},
        {"Cancel", clickNamed("CancelpushButton"), false},
        {"close button", clickNamed("closeButton"), false},
        {"Escape",
         [](QWidget* dialog) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(dialog, &escape);
         },
         false},
    };
    for (const Case& c : cases) {
        window().show();
        testsupport::spin(20);
        bool wasExitDialog = false;
        auto act = c.act;
        auto ran = testsupport::onNextModal([&wasExitDialog, act](QWidget* modal) {
            wasExitDialog = qobject_cast<exitDialog*>(modal) != nullptr;
            act(modal);
        });
        ui()->closeAll->click();
        EXPECT_TRUE(*ran) << c.answer;
        EXPECT_TRUE(wasExitDialog) << c.answer;
        EXPECT_EQ(!window().isVisible(), c.closes) << c.answer;
    }
    delete row;
    window().show();
}

TEST_F(Window, TitleBandButtonsPopUpTheMenuAndMinimise)
{
    // The menu runs a loop of its own; close it from inside once it shows.
    QMenu* shown = nullptr;
    int ticks = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&]() {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup)
            shown = qobject_cast<QMenu*>(popup);
        if (popup && (shown || ++ticks > 250))
            popup->close();
    });
    closer.start(20);
    ui()->sysInfo->click();
    closer.stop();
    EXPECT_EQ(shown, ui()->sysInfo->menu());

    ui()->minimaziAll->click();
    EXPECT_TRUE(window().isMinimized());
    window().showNormal();
    EXPECT_FALSE(window().isMinimized());
}

TEST_F(Window, CaptionsFitTheirLabelsUnderTheSkin)
{
    // The program's own style sheet decides the fonts the user sees.
    ASSERT_TRUE(setSkin(qApp, product::kStyleSheetFile));
    testsupport::spin(50);
    int checked = 0;
    for (QLabel* label : window().findChildren<QLabel*>()) {
        const QRect area(label->mapTo(&window(), QPoint(0, 0)), label->size());
        if (!label->isVisibleTo(&window()) || !window().rect().contains(area) ||
            label->text().isEmpty() || Qt::mightBeRichText(label->text()))
            continue;
        label->ensurePolished();
        EXPECT_LE(testsupport::drawnTextWidth(label->fontMetrics(), label->text()),
                  label->contentsRect().width())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 8);
    qApp->setStyleSheet(QString());
}

TEST_F(Window, HiddenLogKeepsItsLatestLinesAndClears)
{
    ui()->textEdit->clear();
    const int total = windowrules::kLogMaxLines + 200;
    for (int i = 0; i < total; ++i)
        window().appendLog(QString("line %1").arg(i));
    QTextDocument* log = ui()->textEdit->document();
    EXPECT_EQ(log->blockCount(), windowrules::kLogMaxLines);
    EXPECT_EQ(log->lastBlock().text(), QString("line %1").arg(total - 1));
    ui()->pushButton_2->click();
    EXPECT_TRUE(ui()->textEdit->toPlainText().isEmpty());
}

TEST_F(Window, UsesTheDefaultFoldersWithoutSavedOnes)
{
    EXPECT_EQ(ui()->PathLine->text(), AppSettings::defaultOutputFolder());
    EXPECT_TRUE(QFileInfo(ui()->PathLine->text()).isDir());
    EXPECT_EQ(inspect().snapshotFolder(), AppSettings::defaultSnapshotFolder());
    EXPECT_TRUE(QFileInfo(inspect().snapshotFolder()).isDir());
    EXPECT_EQ(inspect().lastOpenFolder(), AppSettings::defaultOpenFolder());
    EXPECT_EQ(inspect().avsHeaderPath(), QCoreApplication::applicationDirPath() + "/HEADER.avs");
}

// Runs the window in a helper process and returns its printed facts by key.
struct ScenarioRun
{
    int exitCode = -1;
    QHash<QString, QString> facts;
    QString output;
};

ScenarioRun runScenario(const QString& workFolder, const QProcessEnvironment& env,
                        const QStringList& args = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workFolder);
    process.start(ZELMO_SCENARIO_PROGRAM, args);
    ScenarioRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const QString& line : run.output.split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            run.facts.insert(line.left(eq), line.mid(eq + 1));
    }
    run.output += QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A home of its own, so the folders made at start are seen being made.
QProcessEnvironment freshHome(const QTemporaryDir& home)
{
    QDir(home.path()).mkpath("Documents");
    QDir(home.path()).mkpath("Desktop");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_DOCUMENTS_DIR");
    env.remove("XDG_DESKTOP_DIR");
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    return env;
}

TEST(StartInOwnProcess, FirstStartMakesTheFoldersUnderDocuments)
{
    testsupport::StageCopy stage;
    stage.remove(product::kSettingsFile);
    QTemporaryDir home;
    const ScenarioRun run = runScenario(stage.path(), freshHome(home));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString product = home.path() + "/Documents/Zelmo MTS Converter";
    EXPECT_EQ(run.facts.value("output"), product + "/output");
    EXPECT_EQ(run.facts.value("snapshot"), product + "/snap");
    EXPECT_EQ(run.facts.value("open"), home.path() + "/Desktop");
    EXPECT_TRUE(QFileInfo(product + "/output").isDir());
    EXPECT_TRUE(QFileInfo(product + "/snap").isDir());
    EXPECT_FALSE(QFileInfo::exists(stage.filePath(product::kSettingsFile)))
        << "construction writes no setting";
}

TEST(StartInOwnProcess, SavedFoldersAreShownAndNotCreated)
{
    testsupport::StageCopy stage;
    QTemporaryDir home;
    const QString saved = home.path() + "/saved";
    {
        AppSettings settings(stage.filePath(product::kSettingsFile));
        settings.setOutputFolder(saved + "/out");
        settings.setSnapshotFolder(saved + "/shots");
        settings.setOpenFolder(saved + "/media");
    }
    const ScenarioRun run = runScenario(stage.path(), freshHome(home));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.facts.value("output"), saved + "/out");
    EXPECT_EQ(run.facts.value("snapshot"), saved + "/shots/");
    EXPECT_EQ(run.facts.value("open"), saved + "/media");
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(QFileInfo(home.path() + "/Documents/Zelmo MTS Converter/output").isDir());
}

TEST(StartInOwnProcess, SdlThatCannotStartEndsWithItsBoxAndStatusOne)
{
    testsupport::StageCopy stage;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // SDL 1.2 lets its init pass whatever the audio driver; an unknown video
    // driver is what makes SDL_Init fail.
    env.insert("SDL_VIDEODRIVER", "no-such-driver");
    const ScenarioRun run = runScenario(stage.path(), env);
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    EXPECT_TRUE(run.facts.value("box").startsWith("Could not initialize SDL - "))
        << run.output.toStdString();
    EXPECT_TRUE(run.facts.value("box").endsWith("\\n"));
    EXPECT_FALSE(run.facts.contains("output")) << "the window was never finished";
}

TEST(StartInOwnProcess, ClosingAfterAPreviewEndedShutsThePlayerDownAndEndsWithZero)
{
    testsupport::StageCopy stage;
    const ScenarioRun run = runScenario(stage.path(), QProcessEnvironment::systemEnvironment(),
                                        {"close-after-preview"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.facts.contains("output")) << "the window was built";
    EXPECT_FALSE(run.facts.contains("loop")) << "the event loop never got back to main";
    EXPECT_FALSE(QFileInfo::exists(stage.filePath("acd.bmp")));
}

}  // namespace

#include "window_test.moc"
