#include "mainwindow/updateschedule.h"

#include "app/product.h"
#include "app/settings.h"

namespace updateschedule {

namespace {

constexpr int kDaysPerWeek = 7;

std::function<QDate()>& clock()
{
    static std::function<QDate()> replaced;
    return replaced;
}

}  // namespace

int intervalDays(int cycle, const QDate& today)
{
    switch (cycle) {
    case AppSettings::EveryDay:
        return 1;
    case AppSettings::EveryMonth:
        return today.daysInMonth();
    case AppSettings::EveryWeek:
    default:
        return kDaysPerWeek;
    }
}

int elapsedDays(int storedDay, const QDate& today)
{
    const int day = today.dayOfYear();
    if (storedDay <= day)
        return day - storedDay;
    const int previousYearDays = QDate(today.year() - 1, 1, 1).daysInYear();
    return day + qMax(0, previousYearDays - storedDay);
}

bool checkDue(int cycle, int storedDay, const QDate& today)
{
    return intervalDays(cycle, today) <= elapsedDays(storedDay, today);
}

QStringList UpdaterArgs(const QString& folder)
{
    const QString host = product::kHomePage;
    return {"-p1", host + product::kUpdateCheckPath,
            "-p2", host + product::kDownloadPath,
            "-p3", folder + "/",
            "-v",  product::kVersion};
}

QDate today()
{
    return clock() ? clock()() : QDate::currentDate();
}

void setToday(std::function<QDate()> replacement)
{
    clock() = std::move(replacement);
}

}  // namespace updateschedule
