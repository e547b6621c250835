#include "platform/desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {

FolderOpener& replacedOpener()
{
    static FolderOpener opener;
    return opener;
}

}  // namespace

void openFolder(const QString& folder)
{
    if (replacedOpener()) {
        replacedOpener()(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void setFolderOpener(FolderOpener opener)
{
    replacedOpener() = std::move(opener);
}

}  // namespace platform
