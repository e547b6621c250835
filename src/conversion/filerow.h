#pragma once

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
struct ProbeInfo;

// The current texts of the output combos a new row takes its output facts from.
struct RowChoices
{
    QString vsize, vcodec, acodec, vframeRate, vbitrate, abitrate;
};

namespace FileRow {

inline constexpr int kRowHeight = 22;  // the list's context menu counts rows of this height
inline constexpr int kFileInfoCount = 17;

// The only flags a row carries: selectable and tickable, never edited or dragged.
void setFlags(QTreeWidgetItem& row);

// Fills a new row from the probe record and the combos, and writes the derived output
// facts back into the record. fileBytes is the input's size; 0 leaves the record's.
void fillProbedRow(QTreeWidgetItem& row, ProbeInfo& probe, const RowChoices& choices,
                   qint64 fileBytes);

// The row takes part in a run only when its box is fully checked.
bool isChecked(const QTreeWidgetItem& row);

// The file facts of a row as the information dialog reads them; empty texts for none.
QStringList fileInfoList(const QTreeWidgetItem* row);

}  // namespace FileRow
