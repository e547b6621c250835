// A suite of tests that play clips through the shared window: the clips are made once
// into a folder that lasts the suite, and no player outlives it.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

#include "mainwindow/sharedwindow.h"
#include "player/playershutdown.h"
#include "support/testsupport.h"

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
