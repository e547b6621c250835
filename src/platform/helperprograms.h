#pragma once

#include <QString>

namespace platform {

// Helper programs are named without a folder and live in the current directory;
// QProcess on Linux would only search PATH, so the absolute path is built here.
QString helperProgramPath(const QString& name);

// Folder the updater downloads into, and which start-up cleans.
QString updaterFolder();

}  // namespace platform
