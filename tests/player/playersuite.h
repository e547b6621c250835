// A suite of tests that play clips through the shared window: the clips are made once
// into a folder that lasts the suite, and no player outlives it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

#include "mainwindow/sharedwindow.h"
#include "player/playershutdown.h"
#include "support/testsupport.h"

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
