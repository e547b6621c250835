#pragma once

#include <QString>

class QTreeWidget;

// Clock text of whole seconds: "hh:mm:ss", hours keeping every digit from 100 on;
// "00:00:00" for a negative count.
QString secondsToTime(int seconds);

namespace RunProgress {

// Seconds of a row's length text "h:m:s"; a text without both colons counts 0.
int lengthSeconds(const QString& text);

// What a row's job counts for in a run: its length, at least one second. A clip
// shorter than a second is a job all the same and shows its end as progress.
int jobSeconds(const QString& lengthText);

// The sum of the checked rows' job seconds.
int checkedTotalSeconds(const QTreeWidget& list);

// The index of the last checked row; 0 also when none is checked.
int lastCheckedRow(const QTreeWidget& list);

}  // namespace RunProgress
