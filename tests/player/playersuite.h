// A suite of tests that play clips through the shared window: the clips are made once
// into a folder that lasts the suite, and no player outlives it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "player/playerglobals.h"
#include "player/previewrules.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "player/playsteps.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

// The names of this process's threads but Qt's pooled ones, which come and go on their
// own (painting the preview may start one under load): a player's must all be gone
// once it is.
inline QStringList threadNames()
{
    QStringList names;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;  // ended meanwhile
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        if (name != "Thread (pooled)")
            names << name;
    }
    names.sort();
    return names;
}

// A joined thread can stay listed a moment after the join returns (the kernel drops it
// later), so the count is waited for; the names say which one stayed.
inline void expectThreadsBackTo(const QStringList& before)
{
    const auto back = [&] { return threadNames().size() <= before.size(); };
    EXPECT_TRUE(testsupport::spinUntil(back, playsteps::kEventTimeoutMs))
        << "threads " << threadNames().join(' ').toStdString() << "; before "
        << before.join(' ').toStdString();
}

// Inputs and codecs of the clips the suites make with ffmpeg at test time.
namespace suiteclips {

// seconds of a lavfi source as an ffmpeg input.
inline QStringList lavfi(const char* source, int seconds)
{
    return {"-f", "lavfi", "-i", QString("%1:duration=%2").arg(source).arg(seconds)};
}

inline const char* const kPicture = "testsrc2=size=320x240:rate=25";
inline const char* const kTone = "sine=frequency=440:sample_rate=48000";
inline const QStringList kCameraCodecs = {"-c:v", "libx264", "-pix_fmt", "yuv420p",
                                          "-c:a", "ac3",     "-f",       "mpegts"};

}  // namespace suiteclips

// "00:01:02" in seconds; -1 for another text.
inline int clockSeconds(const QString& hms)
{
    const QStringList parts = hms.split(':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt()
                             : -1;
}

// The position the label shows, in seconds; -1 for another text.
inline int labelSeconds(const QString& label)
{
    return clockSeconds(label.left(8));
}

// Where the current player's playback is in its file, in seconds; -1 with no player.
inline double playPosition()
{
    const PlayerState* player = g_currentPlayer;
    return player ? previewrules::filePosition(g_playPosition, player->input_start_us) : -1;
}

// What the screen shows in the preview box.
inline QImage previewBoxShot()
{
    const QPoint origin = sharedwindow::window().mapToGlobal(
        QPoint(previewrules::kBoxLeft, previewrules::kBoxTop));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), previewrules::kBoxWidth,
                     previewrules::kBoxHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Counts changes of the preview box between shots taken at least a quarter second
// apart, each sample taking a shot once that much has passed.
class PictureChanges
{
public:
    void reset()
    {
        m_last = QImage();
        m_clock.invalidate();
    }
    // Adds to changes and shots when a shot was due.
    void sample(int& changes, int& shots)
    {
        if (m_clock.isValid() && m_clock.elapsed() < kShotMs)
            return;
        m_clock.start();
        const QImage shot = previewBoxShot();
        changes += !m_last.isNull() && shot != m_last;
        ++shots;
        m_last = shot;
    }

private:
    static constexpr int kShotMs = 250;
    QElapsedTimer m_clock;
    QImage m_last;
};

struct SuiteClip
{
    const char* name;
    testsupport::Clip kind;
    double seconds;
};

class PlayerSuite : public testing::Test
{
protected:
    // For a suite's SetUpTestSuite: makes the clips and shows the shared window.
    static void prepareSuite(std::initializer_list<SuiteClip> clips)
    {
        s_clips = std::make_unique<QTemporaryDir>();
        for (const SuiteClip& clip : clips)
            ASSERT_TRUE(testsupport::makeClip(clip.kind, clipPath(clip.name), clip.seconds));
        sharedwindow::window().show();
        testsupport::spinUntil([] { return sharedwindow::window().isActiveWindow(); }, 3000);
    }

    static void TearDownTestSuite()
    {
        stopCurrentPlayer();
        s_clips.reset();
    }

    static QString clipPath(const QString& name) { return s_clips->filePath(name); }

private:
    inline static std::unique_ptr<QTemporaryDir> s_clips;
};

// A suite that puts its own rows into the list and leaves it empty after each test.
class ListedRowSuite : public PlayerSuite
{
protected:
    void SetUp() override
    {
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        ui()->treeWidget->clear();
    }

    void TearDown() override
    {
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        ui()->treeWidget->clear();
    }

    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
};

// A suite that plays clips from rows of the list, added through the real adding path.
class RowPlayerSuite : public PlayerSuite
{
public:
    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
    QTreeWidget* list() { return ui()->treeWidget; }

protected:
    void SetUp() override
    {
        ui()->PathLine->setText(m_out.path());
        window().clean();
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    void TearDown() override
    {
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        window().clean();
        OpenFilesDialog::setChooser({});
    }

    // A file that ffmpeg writes from args into the suite's own folder.
    QString makeFile(const QString& name, const QStringList& args)
    {
        return makeFiles({{name, args}}).front();
    }

    // Files as makeFile writes them, by as many ffmpeg processes at once: starting one
    // costs more than writing a short clip.
    QStringList makeFiles(const std::vector<std::pair<QString, QStringList>>& files)
    {
        constexpr int kMakeFileMs = 120000;
        QStringList paths;
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const auto& [name, args] : files) {
            paths << m_files.filePath(name);
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessChannelMode(QProcess::MergedChannels);
            runs.back()->start("ffmpeg", QStringList{"-v", "error", "-y"} + args << paths.back());
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            QProcess& run = *runs[i];
            const bool made = run.waitForFinished(kMakeFileMs) &&
                              run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
            EXPECT_TRUE(made) << files[i].first.toStdString() << ": "
                              << run.readAll().toStdString();
        }
        return paths;
    }

    // The open command with its file dialog answered; the last row ends current.
    void addFiles(const QStringList& paths)
    {
        OpenFilesDialog::setChooser([paths](QWidget*, const QString&) { return paths; });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
    }

    // The suite's clips as rows, none of them played yet.
    void addRows(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << clipPath(name);
        addFiles(paths);
        ASSERT_EQ(list()->topLevelItemCount(), names.size());
        window().checkTimer();
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    // The file as the list's only and current row.
    void addAsCurrentRow(const QString& path)
    {
        addFiles({path});
        ASSERT_EQ(list()->topLevelItemCount(), 1);
        select(0);
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
    }

    // A camera's 30 s file whose bytes from two fifths to nine tenths read as zeros: a
    // seek into them is refused, while the reading before them goes on as usual. Its
    // sound is dense enough that the reading runs only some four seconds ahead.
    QString refusingCamera(const QString& name)
    {
        const QString path = makeFile(name, refusingCameraArgs());
        blankMiddle(path);
        return path;
    }
    static QStringList refusingCameraArgs()
    {
        using namespace suiteclips;
        return lavfi(kPicture, 30) + lavfi(kTone, 30) + kCameraCodecs +
               QStringList{"-ac", "2", "-b:a", "640k", "-mpegts_m2ts_mode", "1"};
    }
    static void blankMiddle(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 from = file.size() * 2 / 5;
        file.seek(from);
        file.write(QByteArray(file.size() * 9 / 10 - from, '\0'));
    }

    QTemporaryDir m_out;
    QTemporaryDir m_files;
};
