#include "platform/helperprograms.h"

#include <QDir>

#include "app/product.h"

namespace platform {

QString helperProgramPath(const QString& name)
{
    return QDir::current().absoluteFilePath(name);
}

QString updaterFolder()
{
    return QDir::tempPath() + "/" + product::kUpdaterFolderName;
}

}  // namespace platform
