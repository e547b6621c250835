#pragma once

#include <QString>
#include <QStringList>

// The files every script loads: the first two plug-in files in name order (letter
// case ignored) and the header script beside the program.
struct AvsPluginPaths
{
    QStringList listed;   // every plug-in file, in the order taken
    QString importPath;   // first file
    QString pluginPath;   // second file; empty when there is only one
    QString headerPath;
};

AvsPluginPaths findAvsPluginPaths(const QString& applicationFolder);
