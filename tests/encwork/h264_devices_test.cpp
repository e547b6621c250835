// H.264 outputs keep to the profile and level their frame size calls for, so that the
// device a catalogue format is meant for decodes them: up to 640x480 Constrained
// Baseline at level 3.0 at most, up to 1280x720 Main at 3.1 at most, larger High at 4.1.
#include "encworkrun.h"
#include "jobplan.h"
#include "profiles/catalogue.h"
#include "profiles/encoderargs.h"
#include "profiles/profiledocument.h"
#include "support/testsupport.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace encworktest;

namespace {

constexpr char kH264[] = "H.264/MPEG-4 AVC";

struct Expected
{
    QString profile;
    int maxLevel;  // as ffprobe gives it: 30 for 3.0
};

Expected ruleFor(int width, int height)
{
    const auto fits = [&](int w, int h) {
        return (width <= w && height <= h) || (width <= h && height <= w);
    };
    if (fits(640, 480))
        return {"Constrained Baseline", 30};
    if (fits(1280, 720))
        return {"Main", 31};
    return {"High", 41};
}

QString shown(const ProfileChoice& choice)
{
    return choice.items.value(choice.current);
}

ProfileChoices stagedProfile(const ProfileCatalogue::FormatEntry& format)
{
    ProfileChoices profile;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(testsupport::stageDir());  // profiles are read from the run folder
    ProfileDocument::read(format.profileFile, &profile);
    QDir::setCurrent(previous);
    return profile;
}

// The catalogue formats whose default video codec is H.264; one test each, so they
// convert side by side.
std::vector<int> h264Formats()
{
    std::vector<int> found;
    for (int i = 0; i < ProfileCatalogue::kFormatCount; ++i) {
        if (shown(stagedProfile(ProfileCatalogue::formats()[i]).vcodec) == kH264)
            found.push_back(i);
    }
    return found;
}

class H264Devices : public ::testing::TestWithParam<int>
{
};

TEST_P(H264Devices, DefaultOfTheFormatGivesItsDevicesProfileAndLevel)
{
    const ProfileCatalogue::FormatEntry& format = ProfileCatalogue::formats()[GetParam()];
    const ProfileChoices profile = stagedProfile(format);
    ASSERT_EQ(shown(profile.vcodec), kH264) << format.profileFile;
    QTemporaryDir dir;
    const QString source = dir.filePath("phone.mp4");
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, source, 1.0));
    EncoderArgs::Choices c;
    c.vcodec = kH264;
    c.vsize = shown(profile.vsize);
    c.vbitrate = shown(profile.vbitrate);
    c.vframeRate = shown(profile.vframeRate);
    c.vaspect = "default";
    c.acodec = shown(profile.acodec);
    c.asampleRate = shown(profile.asampleRate);
    c.abitrate = shown(profile.abitrate);
    c.achannels = shown(profile.achannels);
    c.hasSampleRate = profile.asampleRate.current >= 0;
    c.hasAudioBitrate = profile.abitrate.current >= 0;
    const QString output = dir.filePath(QString("out.%1").arg(QString(format.outputWord).toLower()));
    const EncworkRun run = runEncwork(EncoderArgs::build(c, source, "1280x720", output));
    ASSERT_EQ(run.exitCode, 0) << format.displayName << "\n" << run.stderrAll().toStdString();

    QString text;
    testsupport::runCommand("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=width,height,profile,level,has_b_frames",
                                        "-of", "default=nw=1", output},
                            &text);
    QMap<QString, QString> f;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        f.insert(line.section('=', 0, 0), line.section('=', 1));
    const Expected rule = ruleFor(f["width"].toInt(), f["height"].toInt());
    const std::string what = std::string(format.displayName) + " " + f["width"].toStdString()
                             + "x" + f["height"].toStdString();
    EXPECT_EQ(f["profile"].toStdString(), rule.profile.toStdString()) << what;
    EXPECT_GT(f["level"].toInt(), 0) << what;
    EXPECT_LE(f["level"].toInt(), rule.maxLevel) << what;
    if (rule.profile == "Constrained Baseline")
        EXPECT_EQ(f["has_b_frames"], "0") << what;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, H264Devices, ::testing::ValuesIn(h264Formats()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "format" + std::to_string(info.param);
                         });

TEST(H264Limits, FrameRatesAboveWhatTheLevelCarriesAreCapped)
{
    struct Case
    {
        int width, height;
        const char* profile;
        const char* level;
        const char* maxRate;
    };
    const Case cases[] = {
        {320, 240, "baseline", "3.0", "120"},   {640, 480, "baseline", "3.0", "30"},
        {480, 640, "baseline", "3.0", "30"},    {800, 480, "main", "3.1", "60"},
        {1280, 720, "main", "3.1", "30"},       {1280, 800, "high", "4.1", "60"},
        {1920, 1080, "high", "4.1", "30"},      {3840, 2160, "high", "", ""},
    };
    for (const Case& c : cases) {
        const encwork::H264Limits limits = encwork::h264LimitsFor(c.width, c.height);
        EXPECT_EQ(limits.profile, c.profile) << c.width << "x" << c.height;
        EXPECT_EQ(limits.level, c.level) << c.width << "x" << c.height;
        EXPECT_EQ(limits.maxRate, c.maxRate) << c.width << "x" << c.height;
    }

    // A rate the list names is lowered; without one, ffmpeg's own choice is bounded.
    const auto plan = [](const encwork::Args& rate) {
        encwork::Args args = {"-i", "in.mp4", "-y", "-s", "640x480"};
        args.insert(args.end(), rate.begin(), rate.end());
        args.insert(args.end(), {"-vcodec", "libx264", "-acodec", "libfaac", "out.mp4"});
        return encwork::planJob(args, ".").ffmpegArgs;
    };
    const auto after = [](const encwork::Args& args, const std::string& word) {
        const auto at = std::find(args.begin(), args.end(), word);
        return at == args.end() || at + 1 == args.end() ? std::string() : *(at + 1);
    };
    EXPECT_EQ(after(plan({"-r", "60"}), "-r"), "30");
    EXPECT_EQ(after(plan({"-r", "25"}), "-r"), "25");
    EXPECT_EQ(after(plan({"-r", "29.97"}), "-r"), "30000/1001");
    EXPECT_EQ(after(plan({}), "-fpsmax"), "30");
    EXPECT_EQ(after(plan({}), "-level"), "3.0");
}

}  // namespace
