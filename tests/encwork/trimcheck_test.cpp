// Which trims a job takes: the times the list may give, and a span that holds nothing of
// its sources.
#include "trimcheck.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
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

// The sources' lengths come from a stand-in for ffprobe: "name=seconds" files.
TEST(TrimCheck, ASpanFromTheEndOnIsRefusedWhereTheSourcesLengthsAreKnown)
{
    QTemporaryDir dir;
    auto file = [&](const char* name) {
        const std::string path = dir.filePath(name).toStdString();
        std::fclose(std::fopen(path.c_str(), "w"));
        return path;
    };
    const std::map<std::string, std::string> lengths = {
        {file("forty"), "40.000000"}, {file("sixty"), "60.000000"}, {file("unknown"), "N/A"}};
    int asked = 0;
    auto lister = [&](const encwork::Args& argv) {
        ++asked;
        const auto it = lengths.find(argv.back().substr(5));  // after "file:"
        return it == lengths.end() ? std::string() : "[FORMAT]\nduration=" + it->second + "\n[/FORMAT]\n";
    };
    const std::string pipe = "/dev/stdin";
    const char* const kPast = "the trim starts after the end of the source";
    const struct
    {
        const char* name;
        std::vector<std::string> sources;
        double start, length;
        const char* words;
        int asks;
    } cases[] = {
        {"whole", {file("forty")}, 0, -1, "", 0},
        {"inside", {file("forty")}, 35, 10, "", 1},
        {"after", {file("forty")}, 50, 5, kPast, 1},
        {"at the end", {file("forty")}, 40, -1, kPast, 1},
        {"sound lasts longer", {file("forty"), file("sixty")}, 50, 5, "", 2},
        {"length unknown", {file("unknown")}, 50, 5, "", 1},
        {"pipe", {pipe}, 50, 5, "", 0},
        {"emptied by a script's own trim", {file("forty")}, 3, 0, kPast, 0},
    };
    for (const auto& c : cases) {
        encwork::JobPlan plan;
        for (const std::string& source : c.sources)
            plan.inputs.push_back({source, true});
        plan.inputs.push_back({file("forty"), false});  // a cover, read whole
        plan.spanStart = c.start;
        plan.spanLength = c.length;
        asked = 0;
        EXPECT_EQ(encwork::spanPastEnd(plan, lister), c.words) << c.name;
        EXPECT_EQ(asked, c.asks) << c.name;
    }
}

}  // namespace
