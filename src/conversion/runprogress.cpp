#include "conversion/runprogress.h"

#include <QTreeWidget>

#include <algorithm>

#include "conversion/fileitem.h"
#include "conversion/filerow.h"

namespace {

QString twoDigits(int value)
{
    return value <= 9 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

}  // namespace

QString secondsToTime(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("00:00:00");
    const int hours = seconds / 3600;
    const int rest = seconds - hours * 3600;
    const int minutes = rest / 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':')
        + twoDigits(rest - minutes * 60);
}

namespace RunProgress {

int lengthSeconds(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    if (first < 0)
        return 0;
    const QString rest = text.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(':'));
    if (second < 0)
        return 0;
    const int hours = text.left(first).toInt();
    const int minutes = rest.left(second).toInt();
    const int secs = rest.mid(second + 1).toInt();
    return (hours * 60 + minutes) * 60 + secs;
}

int jobSeconds(const QString& lengthText)
{
    return std::max(1, lengthSeconds(lengthText));
}

int checkedTotalSeconds(const QTreeWidget& list)
{
    int total = 0;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list.topLevelItem(i);
        if (FileRow::isChecked(*row))
            total += jobSeconds(row->text(OriginalColumn));
    }
    return total;
}

int lastCheckedRow(const QTreeWidget& list)
{
    int last = 0;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (FileRow::isChecked(*list.topLevelItem(i)))
            last = i;
    }
    return last;
}

}  // namespace RunProgress
