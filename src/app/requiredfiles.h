#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct RequiredItem
{
    QString name;
    bool isFolder;
};

// What the run folder must hold, in the order it is checked.
const std::vector<RequiredItem>& requiredItems();

// Blocks for at least ms while the event loop keeps running.
void delayWithEvents(int ms);

// Shows the splash while every required item is tested in the current directory.
// Returns 0 when all are present, -1 after warning about the first missing one.
int checkRequiredFiles();

inline constexpr int kRequiredItemPauseMs = 20;
inline constexpr char kMissingFilesTitle[] = "Error";
inline constexpr char kMissingFilesText[] =
    "The software missing file(s),please visit the official website.";
