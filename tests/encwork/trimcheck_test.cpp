// Which trims a job takes: the times the list may give.
#include "trimcheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(TrimCheck, ListTimesAreSecondsOrClockTimesOfRealLength)
{
    const struct
    {
        const char* text;
        bool usable;
        double seconds;
    } cases[] = {
        {"90", true, 90},          {"12.25", true, 12.25},     {".5", true, 0.5},
        {"0", true, 0},            {"1:30", true, 90},         {"1:02:03.5", true, 3723.5},
        {"", false, 0},            {"1e12", false, 0},         {"-3", false, 0},
        {"inf", false, 0},         {"nan", false, 0},          {"0x10", false, 0},
        {"9999999999", false, 0},  {"1:2:3:4", false, 0},
        {"1.5:30", false, 0},      {"1:", false, 0},           {":30", false, 0},
        {".", false, 0},           {"12 ", false, 0},          {"1..2", false, 0},
        // ffmpeg's own forms, refused on purpose
        {"5s", false, 0},          {"500ms", false, 0},        {"+5", false, 0},
    };
    for (const auto& c : cases) {
        double seconds = -1.0;
        EXPECT_EQ(encwork::readListTime(c.text, seconds), c.usable) << c.text;
        if (c.usable)
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(TrimCheck, TrimOptionsGiveTheWindowOrSayWhichValueIsUnusable)
{
    const struct
    {
        std::map<std::string, std::string> options;
        double start, length;
        const char* error;
    } cases[] = {
        {{}, 0, -1, ""},
        {{{"-ss", "5"}, {"-t", "3"}}, 5, 3, ""},
        {{{"-ss", "5"}, {"-t", "0"}}, 5, -1, ""},  // the converter's "no length"
        {{{"-ss", "1e12"}, {"-t", "1"}}, 0, 0, "the trim start is not a usable time"},
        {{{"-ss", "5"}, {"-t", "abc"}}, 0, 0, "the trim length is not a usable time"},
    };
    for (const auto& c : cases) {
        encwork::TimeWindow trim;
        std::string error;
        EXPECT_EQ(encwork::readTrim(c.options, trim, error), !*c.error) << c.error;
        EXPECT_EQ(error, c.error);
        if (!*c.error) {
            EXPECT_EQ(trim.start, c.start);
            EXPECT_EQ(trim.length, c.length);
        }
    }
}

}  // namespace
