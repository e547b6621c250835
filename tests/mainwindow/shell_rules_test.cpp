// When the automatic update check is due, and the updater's command line.
#include <QDir>

#include <gtest/gtest.h>

#include "app/product.h"
#include "mainwindow/updateschedule.h"

namespace {

using updateschedule::checkDue;
using updateschedule::elapsedDays;
using updateschedule::intervalDays;

TEST(UpdateSchedule, IntervalFollowsTheCycleAndTheMonthTodayLiesIn)
{
    struct Case
    {
        int cycle;
        QDate today;
        int days;
    };
    const Case cases[] = {
        {0, {2023, 6, 15}, 1},  {1, {2023, 6, 15}, 7},  {2, {2023, 6, 15}, 30},
        {2, {2023, 7, 15}, 31}, {2, {2023, 2, 10}, 28}, {2, {2024, 2, 10}, 29},
        // Only a hand edit gives these; they must not stop the schedule.
        {3, {2023, 6, 15}, 7},  {-5, {2023, 6, 15}, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intervalDays(c.cycle, c.today), c.days)
            << c.cycle << " " << c.today.toString().toStdString();
}

TEST(UpdateSchedule, ElapsedDaysCountAcrossTheTurnOfTheYear)
{
    struct Case
    {
        int stored;
        QDate today;
        int elapsed;
    };
    const Case cases[] = {
        {166, {2023, 6, 15}, 0},
        {160, {2023, 6, 15}, 6},
        {365, {2024, 1, 1}, 1},   // 31 December 2023 to New Year
        {360, {2024, 1, 3}, 8},   // 26 December 2023
        {366, {2025, 1, 1}, 1},   // 31 December of the leap year 2024
        {365, {2025, 1, 1}, 2},   // 30 December 2024
        {200, {2023, 1, 5}, 170}, // a check long ago is long due
        {366, {2024, 1, 1}, 1},   // 2023 has no day 366: never negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(elapsedDays(c.stored, c.today), c.elapsed)
            << c.stored << " " << c.today.toString().toStdString();
}

TEST(UpdateSchedule, DueOnceTheCycleHasPassed)
{
    struct Case
    {
        int cycle;
        int stored;
        QDate today;
        bool due;
    };
    const QDate june15(2023, 6, 15);  // day 166 of a 30-day month
    const Case cases[] = {
        {0, 166, june15, false}, {0, 165, june15, true},
        {1, 160, june15, false}, {1, 159, june15, true},
        {2, 137, june15, false}, {2, 136, june15, true},
        {2, 166, june15, false},
        {2, 15, {2023, 2, 11}, false}, {2, 14, {2023, 2, 11}, true},  // February: 28 days
        {1, 361, {2024, 1, 2}, false}, {1, 360, {2024, 1, 2}, true},  // over New Year
        {0, 365, {2024, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkDue(c.cycle, c.stored, c.today), c.due)
            << c.cycle << " " << c.stored << " " << c.today.toString().toStdString();
}

TEST(UpdateSchedule, TodayComesFromTheSettableClock)
{
    const QDate fixed(2021, 3, 4);
    updateschedule::setToday([fixed] { return fixed; });
    EXPECT_EQ(updateschedule::today(), fixed);
    updateschedule::setToday({});
    EXPECT_EQ(updateschedule::today(), QDate::currentDate());
}

TEST(UpdateSchedule, UpdaterGetsEightArgumentsWithTheFolderEndingInASlash)
{
    const QString host = product::kHomePage;
    EXPECT_EQ(updateschedule::UpdaterArgs("/tmp/zelmoTmp"),
              QStringList({"-p1", host + "/update/mts-converter.php", "-p2",
                           host + "/download/Zelmo-MTS-Converter.exe", "-p3", "/tmp/zelmoTmp/",
                           "-v", "2.1.2.367"}));
}

}  // namespace
