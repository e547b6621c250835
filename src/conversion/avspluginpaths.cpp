#include "conversion/avspluginpaths.h"

#include <QDir>

#include <algorithm>

AvsPluginPaths findAvsPluginPaths(const QString& applicationFolder)
{
    AvsPluginPaths paths;
    const QString folder = applicationFolder + "/plugins";
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    // Names equal apart from case keep the file system's order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.toLower() < b.toLower();
    });
    for (const QString& name : names)
        paths.listed << folder + "/" + name;
    if (!paths.listed.isEmpty())
        paths.importPath = paths.listed.at(0);
    if (paths.listed.size() > 1)
        paths.pluginPath = paths.listed.at(1);
    paths.headerPath = applicationFolder + "/HEADER.avs";
    return paths;
}
