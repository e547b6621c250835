#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "profiles/avsscript.h"

namespace {

AvsScript::FirstScriptValues sample()
{
    AvsScript::FirstScriptValues v;
    v.pluginPath = "/app/plugins/mediasource.plugin";
    v.importPath = "/app/plugins/clipfuncs.avsi";
    v.headerPath = "/app/HEADER.avs";
    v.inputPath = "/home/u/Videos/holiday.mp4";
    v.sourceSize = "1918x1080";
    v.displayAspect = "1.778";
    v.channelText = "5.1";
    v.sampleRate = "44100";
    v.durationTenths = "83.4";
    return v;
}

TEST(FirstScript, TheWholeFileLineByLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tmp/avsifile0.avs");  // the folder is made on demand
    ASSERT_TRUE(AvsScript::writeFirstScript(path, sample()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const QStringList expected = {
        "LoadPlugin(\"/app/plugins/mediasource.plugin\")",
        "Import(\"/app/plugins/clipfuncs.avsi\")",
        "Import(\"/app/HEADER.avs\")",
        "",
        "#User parameters",
        "OutputWidth = 1918/4*4",
        "OutputHeight = 1080/2*2",
        "OutputFrameRate = 21",
        "OutputChannels = 6",
        "OutputSamplesPerSec = 44100",
        "OutputBitsPerSample = 16",
        "",
        "# Parse the media source",
        "clip = FFmpegSource2(\"/home/u/Videos/holiday.mp4\",atrack = -1, seekmode = 1,colorspace = \"yv12\")",
        "clip = (clip.frameRate/OutputFrameRate >= 1.5) ? clip.SWScale(colorspace=\"YUY2\").ConvertFPS(OutputFrameRate, zone=80).SWScale(colorspace=\"YV12\") : clip.ConvertFPS(OutputFrameRate)",
        "clip = clip.DelayAudio(0)",
        "clip = clip.DisplayRatio(1.778)",
        "clip = clip.Crop(0, 0, 1916, 1080)",
        "clip = clip.Tweak(0,1,0,1)",
        "audio = FFmpegSource2(\"/home/u/Videos/holiday.mp4\", atrack = -1).KillVideo()",
        "audio = audio.DelayAudio(0)",
        "clip = AudioDubEx(clip, audio).Trim(0, clip.FrameCount)",
        "clip = clip.ResizeLetterBox(OutputWidth, OutputHeight)",
        "clip = clip.Trim(0, 1751)",
        "return clip",
        "",  // the last line ends too
    };
    EXPECT_EQ(lines, expected);
    // Never written over: the number was free when chosen.
    EXPECT_FALSE(AvsScript::writeFirstScript(path, sample()));
}

TEST(FirstScript, ValuesFromSourceChannelsInputAndLength)
{
    auto lines = [](auto change) {
        AvsScript::FirstScriptValues v = sample();
        change(v);
        return AvsScript::firstScriptLines(v);
    };
    const QStringList noVideo = lines([](auto& v) { v.sourceSize.clear(); v.channelText = "Mono"; });
    EXPECT_EQ(noVideo.at(5), "OutputWidth = /4*4");
    EXPECT_EQ(noVideo.at(6), "OutputHeight = /2*2");
    EXPECT_EQ(noVideo.at(8), "OutputChannels = 1");
    EXPECT_EQ(noVideo.at(17), "clip = clip.Crop(0, 0, 0, 0)");
    const QStringList dat = lines([](auto& v) { v.inputPath = "/vcd/AVSEQ01.dat"; v.durationTenths = "10"; });
    EXPECT_EQ(dat.at(13), "clip = DirectShowSource(\"/vcd/AVSEQ01.dat\")");
    EXPECT_EQ(dat.at(19), "audio = DirectShowSource(\"/vcd/AVSEQ01.dat\").KillVideo()");
    EXPECT_EQ(dat.at(23), "clip = clip.Trim(0, 210)");
    const QStringList upper = lines([](auto& v) { v.inputPath = "/vcd/A.DAT"; v.durationTenths = ""; });
    EXPECT_TRUE(upper.at(13).startsWith("clip = FFmpegSource2("));
    EXPECT_EQ(upper.at(23), "clip = clip.Trim(0, 0)");
    EXPECT_EQ(lines([](auto& v) { v.channelText = "Quad"; }).at(8), "OutputChannels = 2");
    // A ratio the probe could not give is the picture's own shape.
    for (const char* aspect : {"", "nan", "0.000", "inf"})
        EXPECT_EQ(lines([&](auto& v) { v.sourceSize = "640x480"; v.displayAspect = aspect; }).at(16),
                  "clip = clip.DisplayRatio(1.333)") << aspect;
    for (const QStringList& script : {noVideo, dat, upper}) {
        EXPECT_EQ(script.size(), 25);
        EXPECT_EQ(script.indexOf("#User parameters"), 4);
    }
}

TEST(FirstScript, PathsThatWouldBreakTheQuotesAreRefused)
{
    QTemporaryDir dir;
    const char* bad[] = {"/v/a\"b.mp4", "/v/a\nb.mp4", "/v/a\rb.mp4"};
    for (const char* input : bad) {
        AvsScript::FirstScriptValues v = sample();
        v.inputPath = input;
        EXPECT_FALSE(AvsScript::writeFirstScript(dir.filePath("s.avs"), v));
        EXPECT_FALSE(QFile::exists(dir.filePath("s.avs")));
    }
    // Nor is a picture whose size the probe did not learn.
    AvsScript::FirstScriptValues unknownSize = sample();
    unknownSize.sourceSize = "0x0";
    EXPECT_FALSE(AvsScript::writeFirstScript(dir.filePath("s.avs"), unknownSize));
    EXPECT_FALSE(QFile::exists(dir.filePath("s.avs")));
    AvsScript::FirstScriptValues header = sample();
    header.headerPath = "/opt/\"x\"/HEADER.avs";
    EXPECT_FALSE(AvsScript::writeFirstScript(dir.filePath("s.avs"), header));
}

TEST(ScriptNumbers, FirstFreeScriptNumberCountsScriptsOnly)
{
    QTemporaryDir dir;
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(AvsScript::nextPaths(dir.path()).script, dir.filePath("avsifile0.avs"));
    touch("avsifile0.png");
    EXPECT_EQ(AvsScript::nextPaths(dir.path()).script, dir.filePath("avsifile0.avs"));
    touch("avsifile0.avs");
    touch("avsifile2.avs");
    const AvsScript::Paths next = AvsScript::nextPaths(dir.path());
    EXPECT_EQ(next.script, dir.filePath("avsifile1.avs"));
    EXPECT_EQ(next.picture, dir.filePath("avsifile1.png"));
    EXPECT_TRUE(AvsScript::folder().endsWith("/tmp"));
    EXPECT_NE(AvsScript::folder(), "/tmp");
}

// Programs that add files at the same moment into one scripts folder (test runs beside each
// other do): every row gets a script of its own, which names its own input.
TEST(ScriptNumbers, WritersAtOnceEachClaimAScriptOfTheirOwn)
{
    QTemporaryDir dir;
    constexpr int kWriters = 8, kEach = 40;
    std::vector<std::vector<AvsScript::Paths>> claimed(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                AvsScript::FirstScriptValues v = sample();
                v.inputPath = QString("/v/%1-%2.mp4").arg(w).arg(i);
                claimed[w].push_back(AvsScript::claimFirstScript(dir.path(), v));
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    QSet<QString> scripts;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            const QString path = claimed[w][i].script;
            scripts.insert(path);
            QFile script(path);
            ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_TRUE(script.readAll().contains(QString("\"/v/%1-%2.mp4\"").arg(w).arg(i).toUtf8()))
                << path.toStdString();
        }
    }
    EXPECT_EQ(scripts.size(), kWriters * kEach);
}

}  // namespace
