#pragma once

#include <QApplication>
#include <QDir>

#include <cstdlib>

#include "app/product.h"
#include "mainwindow/mainwindow.h"
#include "support/testsupport.h"

// SDL embeds once per process, so the window tests of one process share one window,
// started in a copy of the run folder that has no settings file yet.
namespace sharedwindow {

inline testsupport::StageCopy& stage()
{
    static testsupport::StageCopy* copy = [] {
        auto* made = new testsupport::StageCopy;  // lives as long as the window
        made->remove(product::kSettingsFile);
        // The window is never destroyed, so its folder goes as the process ends.
        std::atexit([] { QDir(stage().path()).removeRecursively(); });
        return made;
    }();
    return *copy;
}

inline MainWindow& window()
{
    static MainWindow* built = [] {
        // Folder choices are answered by tests, which need Qt's own dialogs.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QDir::setCurrent(stage().path());
        return new MainWindow(nullptr);
    }();
    return *built;
}

}  // namespace sharedwindow
