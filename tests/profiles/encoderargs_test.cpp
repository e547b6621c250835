#include <gtest/gtest.h>

#include "conversion/probeinfo.h"
#include "profiles/codectables.h"
#include "profiles/encoderargs.h"

namespace EA = EncoderArgs;

namespace {

const QStringList kX264 = {"libx264", "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0"};

EA::Choices mpeg4Avi()
{
    EA::Choices c;
    c.vsize = "640x480";
    c.vbitrate = "1500K";
    c.vframeRate = "25fps";
    c.vaspect = "default";
    c.vcodec = "MPEG-4";
    c.acodec = "mp3";
    c.asampleRate = "44100";
    c.hasSampleRate = true;
    c.abitrate = "128K";
    c.hasAudioBitrate = true;
    c.achannels = "Stereo";
    return c;
}

TEST(BuildArgs, ListsFromTheCombos)
{
    EA::Choices h264 = mpeg4Avi();
    h264.vsize = "Auto";
    h264.vbitrate = "Auto";
    h264.vframeRate = "Auto";
    h264.vaspect = "16:9";
    h264.vcodec = "H.264/MPEG-4 AVC";
    h264.acodec = "MPEG-4 AAC";

    EA::Choices audio;
    audio.acodec = "mp3";
    audio.asampleRate = "44100";
    audio.hasSampleRate = true;
    audio.abitrate = "128K";
    audio.hasAudioBitrate = true;
    audio.achannels = "5.1";

    EA::Choices odd = mpeg4Avi();
    odd.vframeRate = "fps";
    odd.vcodec = "mpeg4";  // not a key: nothing follows "-vcodec"
    odd.acodec = "";
    odd.asampleRate = "";
    odd.hasAudioBitrate = false;
    odd.achannels = "Quad";

    const struct { const char* name; EA::Choices choices; QString sourceSize; QStringList expected; } cases[] = {
        {"defaults", mpeg4Avi(), "320x240",
         {"-i", "/in/a.mp4", "-y", "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2", "/out/a.avi"}},
        {"auto", h264, "320x240",
         QStringList{"-i", "/in/a.mp4", "-y", "-s", "320x240", "-b", "Auto", "-aspect", "16:9",
                     "-vcodec"} + kX264 +
             QStringList{"-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2", "/out/a.avi"}},
        {"audio only", audio, "",
         {"-i", "/in/a.mp4", "-y", "-vn", "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K",
          "-ac", "6", "/out/a.avi"}},
        {"odd texts", odd, "",
         {"-i", "/in/a.mp4", "-y", "-s", "640x480", "-b", "1500K", "-r", "", "-vcodec", "-acodec",
          "", "-ar", "", "/out/a.avi"}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(EA::build(t.choices, "/in/a.mp4", t.sourceSize, "/out/a.avi"), t.expected) << t.name;

    EA::Choices autoNoVideo = h264;
    EXPECT_EQ(EA::build(autoNoVideo, "i", "", "o").mid(3, 2), QStringList({"-s", ""}));
    EA::Choices shortRate = mpeg4Avi();
    shortRate.vframeRate = "25";
    EXPECT_EQ(EA::build(shortRate, "i", "", "o").mid(7, 2), QStringList({"-r", "25"}));
}

TEST(BuildArgs, RebuildCarriesTrimAndCropOver)
{
    const QStringList previous = {"-ss", "5", "-t", "10", "-i", "/in/a.mp4", "-cropbottom", "8",
                                  "-croptop", "4", "-y", "-vn", "-acodec", "mp2", "/out/a.mp2"};
    QStringList args = {"-i", "/in/a.mp4", "-y", "-vcodec", "mpeg4", "-acodec", "libfaac", "/out/a.mp4"};
    EA::carryOver(args, previous);
    EXPECT_EQ(args, QStringList({"-ss", "5", "-t", "10", "-i", "/in/a.mp4", "-croptop", "4",
                                 "-cropbottom", "8", "-y", "-vcodec", "mpeg4", "-acodec",
                                 "libfaac", "/out/a.mp4"}));

    ProbeInfo probe;
    EXPECT_EQ(EA::buildInputPath(probe, previous), "/in/a.mp4");
    EXPECT_EQ(EA::buildInputPath(probe, {"-y", "/out/x"}), "");
    probe.inputFormat = "mov";
    probe.inputFolder = "/media/";
    probe.fileName = "b.mov";
    EXPECT_EQ(EA::buildInputPath(probe, previous), "/media/b.mov");
}

TEST(OptionEdits, InsertAfterYNeverSplitsAPairAndMissingWordsChangeNothing)
{
    QStringList args = {"-ss", "1", "-t", "2", "-i", "in", "-cropleft", "4", "-y", "-vcodec",
                        "mpeg4", "-acodec", "libfaac", "-ar", "44100", "out"};
    EA::applyFrameSize(args, "640x480", "320x240");
    EA::applyFrameRate(args, "25");
    EA::applyAspect(args, 1, "4:3");
    EA::applyChannels(args, "Mono");
    EA::applyAudioBitrate(args, "96K");
    EXPECT_EQ(args, QStringList({"-ss", "1", "-t", "2", "-i", "in", "-cropleft", "4", "-y", "-ac",
                                 "1", "-aspect", "4:3", "-r", "25", "-s", "640x480", "-vcodec",
                                 "mpeg4", "-acodec", "libfaac", "-ab", "96K", "-ar", "44100", "out"}));

    // Choosing again replaces; "Auto" size keeps a missing "-s" missing.
    EA::applyFrameSize(args, "Auto", "320x240");
    EA::applyAspect(args, 0, "default");
    EA::applySampleRate(args, "22050");
    EXPECT_EQ(args.count("-s"), 1);
    EXPECT_EQ(args.at(args.indexOf("-s") + 1), "320x240");
    EXPECT_FALSE(args.contains("-aspect"));
    EXPECT_EQ(args.at(args.indexOf("-ar") + 1), "22050");
    QStringList noSize = {"-i", "in", "-y", "-acodec", "mp2", "out"};
    EA::applyFrameSize(noSize, "Auto", "320x240");
    EA::applyAspect(noSize, -1, "");
    EXPECT_EQ(noSize, QStringList({"-i", "in", "-y", "-acodec", "mp2", "out"}));

    // No "-y" or "-acodec": nothing lands at the front in place of element 0.
    QStringList bare = {"-i", "in", "out"};
    EA::applySampleRate(bare, "44100");
    EA::applyAudioBitrate(bare, "64K");
    EA::applyAudioCodec(bare, "mp2");
    EA::applyVideoBitrate(bare, "512K");
    EXPECT_EQ(bare, QStringList({"-i", "in", "out"}));
    // The output path is never taken for an option word.
    QStringList tricky = {"-i", "in", "-y", "-acodec", "mp2", "-ar"};
    EA::applySampleRate(tricky, "8000");
    EXPECT_EQ(tricky, QStringList({"-i", "in", "-y", "-ar", "8000", "-acodec", "mp2", "-ar"}));
}

TEST(OptionEdits, VideoCodecSwapsOnlyTheCodecBlock)
{
    auto list = [](const QStringList& block) {
        return QStringList{"-i", "in", "-y", "-vcodec"} + block + QStringList{"-acodec", "mp2", "out"};
    };
    const struct { QStringList from; const char* to; QStringList expected; } cases[] = {
        {kX264, "MPEG-4", {"mpeg4"}},
        {{"mpeg4"}, "H.264/MPEG-4 AVC", kX264},
        {{"mpeg4"}, "Xvid", {"libxvid"}},
        {{"libxvid", "-threads", "8"}, "MPEG-4", {"mpeg4", "-threads", "8"}},
        {{}, "wmv3", {"wmv2"}},
        {{"mpeg4"}, "nonsense", {}},
    };
    for (const auto& t : cases) {
        QStringList args = list(t.from);
        EXPECT_TRUE(EA::applyVideoCodec(args, CodecTables::videoCodecArgs(t.to)));
        EXPECT_EQ(args, list(t.expected)) << t.to;
    }
    QStringList audioJob = {"-i", "in", "-y", "-vn", "-acodec", "mp2", "out"};
    EXPECT_FALSE(EA::applyVideoCodec(audioJob, {"mpeg4"}));
    EXPECT_EQ(audioJob.size(), 7);
}

TEST(CodecTables, LookupsAreExact)
{
    EXPECT_EQ(CodecTables::videoCodecArgs("H.264/MPEG-4 AVC"), kX264);
    EXPECT_EQ(CodecTables::videoCodecArgs("Xvid"), QStringList({"libxvid", "-threads", "8"}));
    EXPECT_EQ(CodecTables::videoCodecArgs("wmv3"), QStringList{"wmv2"});
    EXPECT_TRUE(CodecTables::videoCodecArgs("xvid").isEmpty());
    EXPECT_TRUE(CodecTables::videoCodecArgs(" MPEG-4").isEmpty());
    EXPECT_TRUE(CodecTables::videoCodecForcesAspect("Xvid"));
    const struct { const char* text; const char* name; } audio[] = {
        {"mp3", "libmp3lame"}, {"MP3", "libmp3lame"}, {"AAC", "libfaac"}, {"mpeg4aac", "libfaac"},
        {"amr", "libopencore_amrnb"}, {"Windows Media Audio V7", "wmav1"}, {"pcm_mulaw", "pcm_mulaw"},
        {"Mp3", ""}, {"", ""}, {"flac ", ""},
    };
    for (const auto& a : audio)
        EXPECT_EQ(CodecTables::audioCodecName(a.text), a.name) << a.text;
}

TEST(OutputFacts, AutoAndUnitRules)
{
    EXPECT_EQ(EA::outputSize("Auto", "720x576"), "720x576");
    EXPECT_EQ(EA::outputSize("640x480", "720x576"), "640x480");
    EXPECT_EQ(EA::outputFrameRate("29.97fps", "25"), "29.97");
    EXPECT_EQ(EA::outputFrameRate("Auto", "23.98"), "23.98");
    EXPECT_EQ(EA::outputFrameRate("30", "25"), "30");
    EXPECT_EQ(EA::outputVideoBitrate("768K", "900"), "768");
    EXPECT_EQ(EA::outputVideoBitrate("Auto", "900"), "900");
    EXPECT_EQ(EA::outputVideoBitrate("1500k", "900"), "1500k");
    EXPECT_EQ(EA::outputAudioBitrate("Auto"), "64");
    EXPECT_EQ(EA::outputAudioBitrate("128K"), "128");
}

}  // namespace
