#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// When the automatic update check is due, and what the updater is handed.
namespace updateschedule {

// The stored day of the last check is a day of the year, without its year.
constexpr int kFirstDay = 1;
constexpr int kLastDay = 366;

// Days between checks for a cycle: every day, week or month (the month today lies
// in). A cycle only a hand edit can produce counts as weekly.
int intervalDays(int cycle, const QDate& today);

// Days since the stored day. A stored day later in the year than today was in the
// previous year, so that year's remaining days count too.
int elapsedDays(int storedDay, const QDate& today);

bool checkDue(int cycle, int storedDay, const QDate& today);

// "-p1" check address, "-p2" download address, "-p3" folder with a trailing "/",
// "-v" version.
QStringList UpdaterArgs(const QString& folder);

// Today's date as the schedule sees it; tests set their own, an empty function
// restores the system's clock.
QDate today();
void setToday(std::function<QDate()> clock);

}  // namespace updateschedule
