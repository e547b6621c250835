#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <ostream>

#include "conversion/fileitem.h"

namespace testsupport {

// A row's status word as tests compare it. A comparison that fails prints it with what tells
// why the row took it: the row's tooltip and the end of the window's log, which holds what
// the job printed. A word alone says nothing of a failure that does not come again.
struct RowWord
{
    QString word;
    QString tooltip;
    QString log;

    operator QString() const { return word; }
};

// The log's last characters are enough for a job's closing words.
inline constexpr qsizetype kRowWordLogTail = 4000;

inline RowWord rowWord(const QTreeWidgetItem* row, const QString& log)
{
    if (!row)
        return {QString(), QStringLiteral("(no such row)"), log.right(kRowWordLogTail)};
    return {row->data(StatusColumn, FileItemRoles::StatusWordRole).toString(),
            row->data(StatusColumn, Qt::ToolTipRole).toString(), log.right(kRowWordLogTail)};
}

inline bool operator==(const RowWord& a, const QString& b) { return a.word == b; }
inline bool operator==(const RowWord& a, const char* b) { return a.word == QLatin1String(b); }
inline bool operator!=(const RowWord& a, const QString& b) { return !(a == b); }
inline bool operator!=(const RowWord& a, const char* b) { return !(a == b); }

// gtest's printer for a failed comparison.
inline void PrintTo(const RowWord& row, std::ostream* out)
{
    *out << '"' << row.word.toStdString() << "\" (tooltip: \"" << row.tooltip.toStdString()
         << "\"; the log's end:\n"
         << row.log.toStdString() << "\n)";
}

}  // namespace testsupport

// The word a row is compared with prints as text, as it does beside a std::string, not as a
// pointer.
template <>
class testing::internal::FormatForComparison<const char*, testsupport::RowWord>
{
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(std::string(value)); }
};
