#pragma once

#include <QString>

class QTreeWidgetItem;

// The six output-information texts of the settings panel for one row.
struct OutputInfoTexts
{
    QString outputFormat, audioCodec, videoCodec, frameRate, videoSize, videoBitrate;

    // Under "General Audio" the four video texts stay empty.
    static OutputInfoTexts forRow(const QTreeWidgetItem& row, int deviceCategory);
};
