#pragma once

#include <QString>

class QApplication;

// Applies the "Windows" style and the style sheet with its line breaks removed.
// Returns false, and changes nothing, when the file is missing or unreadable.
bool setSkin(QApplication* app, const QString& fileName);

// Removes the file the updater leaves behind, then its folder when empty.
void removeUpdaterLeftovers();

// Environment the program needs before the application object exists.
void prepareProcessEnvironment();

// The single-instance key, overridable only for tests.
QString singleInstanceKey();
