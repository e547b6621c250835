#pragma once

#include <QString>

#include <functional>

namespace platform {

// Shows a folder in the user's file manager. Nothing is reported when that fails.
void openFolder(const QString& folder);

// Tests put a recorder in place of the file manager; an empty function restores it.
using FolderOpener = std::function<void(const QString& folder)>;
void setFolderOpener(FolderOpener opener);

}  // namespace platform
