// The edit buttons in the real main window with a stand-in edit helper in the run
// folder: what it is given, the lock while it runs, and how its reply lands on the row.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "conversion/runrules.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "profiles/jobrow.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using namespace FileItemRoles;

namespace {

// Records its arguments and process id, then does what the mode file says.
const char kStandIn[] = R"SH(#!/bin/bash
dir="$(dirname "$0")"
printf '%s\n' "$@" > "$dir/relayargs.args.part" && mv "$dir/relayargs.args.part" "$dir/relayargs.args"
echo $$ > "$dir/relayargs.pid"
case "$(cat "$dir/relayargs.mode")" in
  silent) exit 0 ;;
  hang) exec sleep 600 ;;
  reply) cat "$dir/relayargs.reply" >&2 ;;
  wait) while [ ! -e "$dir/relayargs.go" ]; do sleep 0.05; done; cat "$dir/relayargs.reply" >&2 ;;
esac
)SH";

constexpr int kHelperMs = 20000;

// The toolkit's warnings, as a helper may print them around its reply.
const char kWarningBefore[] = "QStandardPaths: wrong permissions on runtime directory "
                              "/tmp/xdg-ss, 0755 instead of 0700\n";
const char kWarningAfter[] = "qt.qpa.xcb: could not connect to display -ss\n";

QString neutral(const QString& tail = "-drop 0")
{
    return "-cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 -saturation 0 -brightness 0 "
           "-contrast 0 " + tail;
}

class EditWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("a.mp4"), 6));
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("b.mp4"), 3));
        sharedwindow::window();
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }
    static QString staged(const QString& name) { return sharedwindow::stage().filePath(name); }

    void SetUp() override
    {
        window().show();
        window().clean();
        for (const char* name : {"relayargs.args", "relayargs.pid", "relayargs.go"})
            QFile::remove(staged(name));
        QFile::remove(staged("relayargs"));
        QFile helper(staged("relayargs"));
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        helper.write(kStandIn);
        helper.close();
        helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setMode("silent");
    }
    void TearDown() override
    {
        if (pid() > 0)
            ::kill(pid(), SIGKILL);
        testsupport::spinUntil([&] { return ui()->editVideo->isEnabled() || !locked(); }, 5000);
    }

    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{window()}; }
    QTreeWidget* tree() { return ui()->treeWidget; }
    QTreeWidgetItem* row(int i) { return tree()->topLevelItem(i); }
    QStringList args(int i) { return JobRow::encoderArgs(*row(i)); }
    QStringList params(int i) { return row(i)->data(NameColumn, EditParamsRole).toStringList(); }

    void setMode(const QString& mode, const QString& reply = {})
    {
        QFile file(staged("relayargs.mode"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mode.toUtf8());
        QFile text(staged("relayargs.reply"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(reply.toUtf8());
    }
    void openFiles(const QStringList& paths)
    {
        OpenFilesDialog::setChooser([paths](QWidget*, const QString&) { return paths; });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
    }
    qint64 pid() { return QString(readFile("relayargs.pid")).trimmed().toLongLong(); }
    QByteArray readFile(const QString& name)
    {
        QFile file(staged(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every named control's own switch and visibility, both drop switches, the poll
    // and the rows: what the helper must leave as it found it. One line each.
    std::string windowState()
    {
        QStringList state;
        for (const QWidget* w : ui()->centralWidget->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            state << w->objectName() + (w->testAttribute(Qt::WA_ForceDisabled) ? " off" : " on")
                         + (w->isVisible() ? " shown" : " hidden");
        }
        state << QString("drops %1 %2").arg(window().acceptDrops()).arg(tree()->acceptDrops())
              << QString("poll %1").arg(inspect().checkTimerActive())
              << QString("rows %1").arg(tree()->topLevelItemCount());
        return state.join('\n').toStdString();
    }
    QStringList helperArgs() { return QString::fromUtf8(readFile("relayargs.args")).split('\n', Qt::SkipEmptyParts); }
    bool locked()
    {
        return !ui()->editVideo->isEnabled() && !tree()->isEnabled() && !ui()->AddFile->isEnabled()
               && !inspect().checkTimerActive();
    }
    // Waits for the "Edit not applied" box and reports its text; empty when none came.
    QString expectNotApplied(const std::function<void()>& cause)
    {
        QString text;
        auto shown = testsupport::onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && box->windowTitle() == "Edit not applied")
                text = box->text();
            if (box)
                box->accept();
        }, kHelperMs);
        cause();
        testsupport::spinUntil([&] { return *shown; }, kHelperMs);
        testsupport::spin(50);
        return text;
    }
    // One edit through the stand-in that replies at once; true when the window unlocked.
    bool editWith(const QString& reply, QAbstractButton* button = nullptr)
    {
        setMode("reply", kWarningBefore + ("result " + reply + "\n") + kWarningAfter);
        (button ? button : static_cast<QAbstractButton*>(ui()->editVideo_Effect))->click();
        return testsupport::spinUntil([&] { return !locked() && ui()->editVideo->isEnabled(); },
                                      kHelperMs);
    }

    static QTemporaryDir* s_clips;
};

QTemporaryDir* EditWindow::s_clips = nullptr;

TEST_F(EditWindow, EachButtonStartsTheHelperWithTheRowsArguments)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    QAbstractButton* const buttons[] = {ui()->editVideo, ui()->editVideo_Trim, ui()->editVideo_Effect};
    for (int page = 0; page < 3; ++page) {
        const QString why = expectNotApplied([&] { buttons[page]->click(); });
        EXPECT_EQ(why, "The edit helper ended without a reply.") << page;
        EXPECT_EQ(helperArgs(),
                  QStringList({"-fileNa", clip("a.mp4"), "0", "0", "0", "0", "0", "0", "0", "0",
                               "-1", "20", QString::number(page), params(0).value(5), "-1"}))
            << page;
        EXPECT_TRUE(params(0).value(5).endsWith(".png"));
        EXPECT_FALSE(locked()) << "a silent helper unlocks the window at its end";
    }

    // An edited row hands its values back, its watermark text whole as the 16th argument.
    ASSERT_TRUE(editWith("-ss 1 -t 3 -cropleft 8 -croptop 0 -cropright 8 -cropbottom 2 "
                         "-saturation 10 -brightness 30 -contrast -50 -drop 0 "
                         "-watermark my  \"logo\""));
    setMode("silent");
    expectNotApplied([&] { ui()->editVideo_Trim->click(); });
    EXPECT_EQ(helperArgs(),
              QStringList({"-fileNa", clip("a.mp4"), "8", "0", "8", "2", "10", "30", "-50", "1",
                           "4", "20", "1", params(0).value(5), "-1", "-watermark my logo"}));
}

TEST_F(EditWindow, TheWindowStaysLockedWhileTheHelperRunsAndUnlocksAtItsEnd)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    const QStringList before = args(0);

    setMode("hang");
    ui()->editVideo->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return pid() > 0; }, kHelperMs));
    testsupport::spin(500);
    EXPECT_TRUE(locked()) << "poller and controls stay off while the helper is open";
    const QString killed = expectNotApplied([&] { ::kill(pid(), SIGKILL); });
    EXPECT_EQ(killed, "The edit helper was stopped before it replied.");
    EXPECT_FALSE(locked());
    EXPECT_TRUE(inspect().checkTimerActive());
    EXPECT_EQ(args(0), before);

    QFile::remove(staged("relayargs"));
    const QString missing = expectNotApplied([&] { ui()->editVideo->click(); });
    EXPECT_EQ(missing, "The edit helper could not be started.");
    EXPECT_FALSE(locked());
    EXPECT_EQ(args(0), before);
}

// While the helper is open nothing gives the window back: no new file, no deleted row,
// no run. Its reply lands on the edited row and the window returns exactly as it was.
TEST_F(EditWindow, NothingUnlocksTheWindowWhileTheHelperIsOpen)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return ui()->ConvertePushButton->isEnabled(); },
                                       kHelperMs));
    testsupport::spin(500);  // a few polls: the window has settled
    const std::string before = windowState();

    setMode("wait", "result -ss 2 -t 0 " + neutral() + "\n");
    ui()->editVideo_Trim->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return pid() > 0; }, kHelperMs));
    ASSERT_TRUE(locked());
    const std::string whileOpen = windowState();

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(clip("b.mp4"))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &dropped, Qt::LeftButton,
                          Qt::NoModifier);
    inspect().dragEnter(&enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    inspect().drop(&drop);
    bool asked = false;
    OpenFilesDialog::setChooser([&](QWidget*, const QString&) {
        asked = true;
        return QStringList{clip("b.mp4")};
    });
    window().on_actionOpen_triggered();
    OpenFilesDialog::setChooser({});
    EXPECT_FALSE(asked) << "File > Open waits for the helper too";
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    inspect().keyPress(&del);
    window().on_ConvertePushButton_clicked();
    testsupport::spin(700);  // more than three polls' time
    EXPECT_EQ(windowState(), whileOpen);
    EXPECT_NE(inspect().processMode(), 2);
    EXPECT_FALSE(inspect().jobTimerActive());
    EXPECT_NE(row(0)->text(StatusColumn), "waiting");

    QFile go(staged("relayargs.go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(testsupport::spinUntil([&] { return args(0).startsWith("-ss"); }, kHelperMs));
    EXPECT_EQ(args(0).mid(0, 4), QStringList({"-ss", "2", "-t", "0"}));
    EXPECT_EQ(row(0)->text(OutputColumn), "00:00:04") << "length 0 runs from the start to the end";
    ASSERT_TRUE(testsupport::spinUntil([&] { return !locked(); }, kHelperMs));
    EXPECT_EQ(windowState(), before);
}

TEST_F(EditWindow, ARejectedReplyOrAnUnwritableScriptChangesNothing)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    const QStringList argsBefore = args(0), paramsBefore = params(0);
    const QString outputBefore = row(0)->text(OutputColumn);
    const QString script = paramsBefore.value(4);
    const QByteArray scriptBefore = [&] {
        QFile f(script);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    setMode("reply", "result -ss 0 -t 0 " + neutral().replace("-cropleft 0", "-cropleft 400") + "\n");
    const QString crop = expectNotApplied([&] { ui()->editVideo->click(); });
    EXPECT_TRUE(crop.contains("16×16")) << crop.toStdString();

    // A script path that cannot be replaced: a folder stands there.
    ASSERT_TRUE(QFile::remove(script));
    ASSERT_TRUE(QDir().mkdir(script));
    setMode("reply", "result -ss 1 -t 1 " + neutral("-drop 0 -watermark Z") + "\n");
    const QString unwritable = expectNotApplied([&] { ui()->editVideo->click(); });
    EXPECT_TRUE(unwritable.contains(script)) << unwritable.toStdString();
    EXPECT_EQ(args(0), argsBefore);
    EXPECT_EQ(params(0), paramsBefore);
    EXPECT_EQ(row(0)->text(OutputColumn), outputBefore);
    EXPECT_EQ(row(0)->data(NameColumn, WatermarkRole).toString(), "");
    ASSERT_TRUE(QDir().rmdir(script));
    QFile restored(script);
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    restored.write(scriptBefore);
}

TEST_F(EditWindow, AnEditedRowStartsWithItsScriptACropOnlyRowWithItsMedia)
{
    openFiles({clip("a.mp4")});
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    const QString media = clip("a.mp4");

    ASSERT_TRUE(editWith("-ss 0 -t 0 -cropleft 40 -croptop 20 -cropright 0 -cropbottom 0 "
                         "-saturation 0 -brightness 0 -contrast 0 -drop 0 -watermark"));
    QStringList started = RunRules::startedArgs(args(0), params(0), 0);
    EXPECT_EQ(started.value(started.indexOf("-i") + 1), media);
    for (const char* crop : {"-cropleft", "-croptop", "-cropright", "-cropbottom"})
        EXPECT_TRUE(started.contains(crop)) << crop;
    EXPECT_EQ(started.value(started.indexOf("-cropleft") + 1), "40");
    EXPECT_FALSE(started.contains("-ss") || started.contains("-t"));

    ASSERT_TRUE(editWith("-ss 1 -t 3 -cropleft 40 -croptop 20 -cropright 0 -cropbottom 0 "
                         "-saturation 0 -brightness 30 -contrast 0 -drop 0 -watermark ZELMO"));
    EXPECT_EQ(params(0).mid(0, 3), QStringList({"1", "76.5", "1"}));
    EXPECT_EQ(row(0)->data(NameColumn, WatermarkRole).toString(), "-watermark ZELMO");
    EXPECT_EQ(row(0)->text(OutputColumn), "00:00:03");
    started = RunRules::startedArgs(args(0), params(0), 0);
    EXPECT_EQ(started.value(started.indexOf("-i") + 1), params(0).value(4));
    EXPECT_FALSE(started.contains("-ss") || started.contains("-t") || started.contains("-cropleft"));
    QFile script(params(0).value(4));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(script.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("clip = clip.Tweak(0.0,1,76.5,1)"));
    EXPECT_TRUE(lines.contains("clip = clip.Crop(40, 20, 280, 220)"));
    EXPECT_TRUE(lines.contains(QString("clip = clip.Logo2(\"%1\")").arg(params(0).value(5))));
    EXPECT_TRUE(lines.contains("clip = clip.Trim(21, 84)"));

    // An empty watermark text clears the row's text and the script's watermark line.
    ASSERT_TRUE(editWith("-ss 1 -t 3 " + neutral("-drop 0 -watermark")));
    EXPECT_EQ(row(0)->data(NameColumn, WatermarkRole).toString(), "");
    script.close();
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_FALSE(script.readAll().contains("Logo2"));
}

}  // namespace
