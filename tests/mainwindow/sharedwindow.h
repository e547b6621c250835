#pragma once

#include <QApplication>
#include <QDir>

#include "app/product.h"
#include "mainwindow/mainwindow.h"
#include "support/testsupport.h"

// SDL embeds once per process, so the window tests of one process share one window,
// started in a copy of the run folder that has no settings file yet.
namespace sharedwindow {

inline testsupport::StageCopy& stage()
{
    // Removed with the process's statics: the window is never destroyed, and needs its
    // folder no longer then.
    static testsupport::StageCopy copy = [] {
        testsupport::StageCopy made;
        made.remove(product::kSettingsFile);
        return made;
    }();
    return copy;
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
