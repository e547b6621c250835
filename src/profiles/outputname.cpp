#include "outputname.h"

#include <QDir>
#include <QFileInfo>

#include "platform/outputnumbering.h"

namespace OutputName {

namespace {

// Nothing stands on disk under path, not even a broken link.
bool isFreeOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

}  // namespace

QString folderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withFormat(const QString& outputPath, const QString& formatWord)
{
    const int dot = outputPath.lastIndexOf(QLatin1Char('.'));
    return outputPath.left(dot + 1) + formatWord.toLower();
}

QString unique(const QString& path, const QStringList& takenPaths, int rowCount)
{
    auto taken = [&](const QString& candidate) {
        if (!isFreeOnDisk(candidate))
            return true;
        const QString clean = QDir::cleanPath(candidate);
        for (const QString& other : takenPaths) {
            if (!other.isEmpty() && QDir::cleanPath(other) == clean)
                return true;
        }
        return false;
    };
    if (!taken(path))
        return path;
    const std::string plain = path.toStdString();
    for (int n = qMax(rowCount, 0);; ++n) {
        const QString candidate = QString::fromStdString(outputnumbering::numbered(plain, n));
        if (!taken(candidate))
            return candidate;
    }
}

QString redirect(const QString& outputPath, const QString& folder)
{
    QString target = folder;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    return target + fileNameOf(outputPath);
}

}  // namespace OutputName
