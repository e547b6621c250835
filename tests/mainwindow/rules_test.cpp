#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "conversion/avspluginpaths.h"
#include "mainwindow/windowrules.h"

namespace {

TEST(WindowDrag, FollowsTheBandStepAndPointerLimits)
{
    struct Case
    {
        QPoint press;
        QPoint pointer;
        bool drags;
    };
    const Case cases[] = {
        {{400, 25}, {420, 40}, true},   // lowest row of the band
        {{400, 26}, {420, 40}, false},  // just below it
        {{400, 10}, {499, 10}, true},   // 99 pixels either way
        {{400, 10}, {301, 10}, true},
        {{400, 10}, {500, 10}, false},  // one step too far
        {{400, 10}, {300, 10}, false},
        {{700, 10}, {777, 10}, true},   // pointer short of the title buttons
        {{700, 10}, {778, 10}, false},
        {{0, 0}, {50, 300}, true},      // before any press: the origin counts as in the band
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowrules::dragApplies(c.press, c.pointer), c.drags)
            << "press " << c.press.x() << "," << c.press.y() << " pointer " << c.pointer.x()
            << "," << c.pointer.y();
    }
}

// Makes appFolder/plugins with the given entries; names ending in "/" are folders.
QString makePluginFolder(const QTemporaryDir& appFolder, const QStringList& entries)
{
    const QString plugins = appFolder.path() + "/plugins";
    QDir().mkpath(plugins);
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            QDir().mkpath(plugins + "/" + entry);
        } else {
            QFile file(plugins + "/" + entry);
            file.open(QIODevice::WriteOnly);
        }
    }
    return plugins;
}

TEST(AvsPluginPaths, TakesFilesInNameOrderIgnoringCase)
{
    QTemporaryDir app;
    const QString plugins = makePluginFolder(app, {"b.dll", "notes.txt", "A.avsi", "sub/"});
    const AvsPluginPaths found = findAvsPluginPaths(app.path());
    EXPECT_EQ(found.listed, (QStringList{plugins + "/A.avsi", plugins + "/b.dll",
                                         plugins + "/notes.txt"}));
    EXPECT_EQ(found.importPath, plugins + "/A.avsi");
    EXPECT_EQ(found.pluginPath, plugins + "/b.dll");
    EXPECT_EQ(found.headerPath, app.path() + "/HEADER.avs");
}

TEST(AvsPluginPaths, OneFileOrNoneLeavesTheMissingPathsEmpty)
{
    {
        QTemporaryDir app;
        const QString plugins = makePluginFolder(app, {"only.avsi"});
        const AvsPluginPaths found = findAvsPluginPaths(app.path());
        EXPECT_EQ(found.importPath, plugins + "/only.avsi");
        EXPECT_TRUE(found.pluginPath.isEmpty());
    }
    for (const bool folderExists : {true, false}) {
        QTemporaryDir app;
        if (folderExists)
            makePluginFolder(app, {"empty/"});
        const AvsPluginPaths found = findAvsPluginPaths(app.path());
        EXPECT_TRUE(found.listed.isEmpty());
        EXPECT_TRUE(found.importPath.isEmpty());
        EXPECT_TRUE(found.pluginPath.isEmpty());
        EXPECT_EQ(found.headerPath, app.path() + "/HEADER.avs") << "header set all the same";
    }
}

}  // namespace
