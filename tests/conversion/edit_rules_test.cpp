// The edit helper's command line, its reply and the rewritten script, without a window.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "conversion/editreply.h"
#include "conversion/effectvalues.h"
#include "profiles/avsscript.h"

namespace {

struct Conversion
{
    QString (*convert)(const QString&);
    const char* name;
    QList<std::pair<QString, QString>> cases;
};

TEST(EffectValues, ConvertBetweenPercentsAndTweakUnits)
{
    const Conversion table[] = {
        {EffectValues::brightnessToPercent, "brightnessToPercent",
         {{"0", "0"}, {"255", "100"}, {"-255", "-100"}, {"1", "0.392157"}, {"10", "3.92157"},
          {"128", "50.1961"}, {"127.5", "50"}, {"510", "200"}, {"abc", "0"}}},
        {EffectValues::percentToBrightness, "percentToBrightness",
         {{"0", "0"}, {"100", "255"}, {"-100", "-255"}, {"50", "127.5"}, {"33", "84.15"},
          {"1", "2.55"}, {"-10", "-25.5"}, {"abc", "0"}}},
        {EffectValues::tweakFactorToPercent, "tweakFactorToPercent",
         {{"1", "0"}, {"0", "-100"}, {"0.5", "-50"}, {"0.75", "-25"}, {"10", "100"},
          {"2", "11.1111"}, {"5.5", "50"}, {"1.5", "5.55556"}, {"19", "200"}, {"abc", "-100"}}},
        {EffectValues::percentToTweakFactor, "percentToTweakFactor",
         {{"0", "1"}, {"-100", "0"}, {"-50", "0.5"}, {"-25", "0.75"}, {"100", "10"},
          {"50", "5.5"}, {"1", "1.09"}, {"10", "1.9"}, {"-150", "-0.5"}, {"0.0001", "1.00001"},
          {"abc", "1"}}},
    };
    for (const Conversion& c : table) {
        for (const auto& [in, out] : c.cases)
            EXPECT_EQ(c.convert(in), out) << c.name << "(" << in.toStdString() << ")";
    }
}

TEST(EffectValues, WholePercentsAndTwoDecimalFactorsSurviveTheRoundTrip)
{
    for (int p = -100; p <= 100; ++p) {
        const QString percent = QString::number(p);
        EXPECT_EQ(EffectValues::tweakFactorToPercent(EffectValues::percentToTweakFactor(percent)),
                  percent);
        EXPECT_EQ(EffectValues::brightnessToPercent(EffectValues::percentToBrightness(percent)),
                  percent);
        // The script's Tweak line takes no exponent.
        EXPECT_FALSE(EffectValues::percentToTweakFactor(percent).contains('e')) << p;
        EXPECT_FALSE(EffectValues::percentToBrightness(percent).contains('e')) << p;
    }
    for (int hundredths = 0; hundredths <= 1000; ++hundredths) {
        const QString factor = QString::number(hundredths / 100.0);
        EXPECT_EQ(EffectValues::percentToTweakFactor(EffectValues::tweakFactorToPercent(factor)),
                  factor);
    }
}

const QStringList kFreshArgs = {"-i", "/m/clip.mts", "-y", "-s", "320x240", "/out/clip.avi"};
const QStringList kFreshParams = {"1", "0", "1", "/m/clip.mts", "/app/tmp/avsifile0.avs",
                                  "/app/tmp/avsifile0.png"};

TEST(EditHelperArgs, FromTheRowsListsPerPosition)
{
    const QStringList tail = {"/app/tmp/avsifile0.png", "-1"};
    struct Case
    {
        const char* name;
        QStringList args, params;
        QString watermark;
        QStringList expected;  // positions 1 to 12
    } cases[] = {
        {"never edited", kFreshArgs, kFreshParams, "",
         {"-fileNa", "/m/clip.mts", "0", "0", "0", "0", "0", "0", "0", "0", "-1", "20"}},
        {"trim 10 for 25",
         {"-ss", "10", "-t", "25", "-i", "/m/clip.mts", "-y", "/out/clip.avi"}, kFreshParams, "",
         {"-fileNa", "/m/clip.mts", "0", "0", "0", "0", "0", "0", "0", "10", "35", "20"}},
        {"non-numeric trim start passes as sent",
         {"-ss", "12.5", "-t", "3", "-i", "/m/clip.mts", "-y", "/out/clip.avi"}, kFreshParams, "",
         {"-fileNa", "/m/clip.mts", "0", "0", "0", "0", "0", "0", "0", "12.5", "3", "20"}},
        {"only the left crop",
         {"-i", "/m/clip.mts", "-cropleft", "8", "-y", "/out/clip.avi"}, kFreshParams, "",
         {"-fileNa", "/m/clip.mts", "8", "0", "0", "0", "0", "0", "0", "0", "-1", "20"}},
        {"effects in percent",
         kFreshArgs, {"1.9", "76.5", "0.5", "/m/clip.mts", "/s.avs", "/app/tmp/avsifile0.png"}, "",
         {"-fileNa", "/m/clip.mts", "0", "0", "0", "0", "10", "30", "-50", "0", "-1", "20"}},
        {"no edit list: media after -i and the placeholders", kFreshArgs, {}, "",
         {"-fileNa", "/m/clip.mts", "0", "0", "0", "0", "1", "2", "3", "0", "-1", "20"}},
    };
    for (const Case& c : cases) {
        for (const char* page : {EditReply::kCropPage, EditReply::kTrimPage, EditReply::kEffectPage}) {
            const QStringList args = EditReply::helperArgs(c.args, c.params, c.watermark, page);
            QStringList expected = c.expected;
            expected << page << c.params.value(5) << "-1";
            EXPECT_EQ(args, expected) << c.name << " page " << page;
        }
    }
    const QStringList withText = EditReply::helperArgs(kFreshArgs, kFreshParams,
                                                       "-watermark my  logo", "2");
    ASSERT_EQ(withText.size(), 16);
    EXPECT_EQ(withText.last(), "-watermark my  logo");
    EXPECT_EQ(withText.mid(13, 2), tail);
}

const EditReply::Limits kLimits{320, 240, 60.0};

QString reply(const QString& values)
{
    return "result " + values + "\n";
}

TEST(EditReplyParse, ReadsTheTenValuesAndTheWatermark)
{
    const EditReply::Result r = EditReply::parse(
        "noise\nresult -ss 10 -t 30  -cropleft 8 -croptop 0 -cropright 8 -cropbottom 0 "
        "-saturation 10 -brightness -20 -contrast 0 -drop 0 -watermark   \"my\"  logo \n",
        kLimits);
    ASSERT_TRUE(r.valid) << r.why.toStdString();
    EXPECT_EQ(r.logText, "-ss 10 -t 30  -cropleft 8 -croptop 0 -cropright 8 -cropbottom 0 "
                         "-saturation 10 -brightness -20 -contrast 0 -drop 0 -watermark   "
                         "\"my\"  logo ");
    const EditReply::Values& v = r.values;
    EXPECT_EQ(QStringList({v.start, v.length, v.left, v.top, v.right, v.bottom, v.saturation,
                           v.brightness, v.contrast}),
              QStringList({"10", "30", "8", "0", "8", "0", "10", "-20", "0"}));
    EXPECT_TRUE(v.watermarkTag);
    EXPECT_TRUE(v.hasWatermark);
    EXPECT_EQ(v.watermark, "-watermark my logo");

    const EditReply::Result empty = EditReply::parse(
        reply("-ss 0 -t 0 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 -saturation 0 "
              "-brightness 0 -contrast 0 -drop 0 -watermark \"\""), kLimits);
    ASSERT_TRUE(empty.valid);
    EXPECT_TRUE(empty.values.watermarkTag);
    EXPECT_FALSE(empty.values.hasWatermark);
    EXPECT_EQ(empty.values.watermark, "");

    const EditReply::Result none = EditReply::parse(
        reply("-ss 0 -t 0 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 -saturation 0 "
              "-brightness 0 -contrast 0 -drop 0"), kLimits);
    ASSERT_TRUE(none.valid);
    EXPECT_FALSE(none.values.watermarkTag);
}

TEST(EditReplyParse, RejectsEveryReplyThatIsNotWhole)
{
    const QString good = "-ss 1 -t 2 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 "
                         "-saturation 0 -brightness 0 -contrast 0 -drop 0";
    struct Case
    {
        const char* name;
        QString text;
        bool found;
    } cases[] = {
        {"nothing", "", false},
        {"-ss at the very start", good, false},
        {"a tag missing", reply(QString(good).replace("-croptop 0 ", "")), true},
        {"a tag repeated", reply(good + " -t 5"), true},
        {"two tags swapped", reply(QString(good).replace("-cropleft", "-CL").replace("-croptop", "-cropleft").replace("-CL", "-croptop")), true},
        {"watermark before -drop", reply("-ss 1 -t 2 -watermark x -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 -saturation 0 -brightness 0 -contrast 0 -drop 0"), true},
        {"a fractional start", reply(QString(good).replace("-ss 1", "-ss 12.5")), true},
        {"a negative length", reply(QString(good).replace("-t 2", "-t -2")), true},
        {"a start at the file's end", reply(QString(good).replace("-ss 1", "-ss 60")), true},
        {"a negative crop", reply(QString(good).replace("-cropleft 0", "-cropleft -2")), true},
        {"a crop keeping 15 pixels across", reply(QString(good).replace("-cropleft 0", "-cropleft 300").replace("-cropright 0", "-cropright 5")), true},
        {"a crop keeping 15 pixels down", reply(QString(good).replace("-croptop 0", "-croptop 225")), true},
        {"a fractional percent", reply(QString(good).replace("-saturation 0", "-saturation 5.5")), true},
        {"a percent past 100", reply(QString(good).replace("-brightness 0", "-brightness 101")), true},
        {"a percent below -100", reply(QString(good).replace("-contrast 0", "-contrast -101")), true},
        {"a value missing", reply(QString(good).replace("-ss 1 ", "-ss ")), true},
    };
    for (const Case& c : cases) {
        const EditReply::Result r = EditReply::parse(c.text, kLimits);
        EXPECT_FALSE(r.valid) << c.name;
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_FALSE(r.why.isEmpty()) << c.name;
    }
    // The edges that still fit: 16×16 kept, percents at ±100.
    const EditReply::Result edge = EditReply::parse(
        reply("-ss 59 -t 0 -cropleft 300 -croptop 224 -cropright 4 -cropbottom 0 "
              "-saturation -100 -brightness 100 -contrast 0 -drop 0"), kLimits);
    EXPECT_TRUE(edge.valid) << edge.why.toStdString();
    // A picture of unknown size takes no crop at all.
    EXPECT_FALSE(EditReply::parse(reply(QString(good).replace("-cropleft 0", "-cropleft 2")),
                                  EditReply::Limits{}).valid);
}

// The helper's standard error also carries the toolkit's warnings, before and after the
// reply; only the last line that opens with the result tag is the reply.
TEST(EditReplyParse, FindsTheReplyByItsResultTag)
{
    const QString values = "-ss 3 -t 4 -cropleft 8 -croptop 0 -cropright 8 -cropbottom 0 "
                           "-saturation 0 -brightness 0 -contrast 0 -drop 0 -watermark Hi";
    const QString warning = "QStandardPaths: wrong permissions on runtime directory "
                            "/tmp/xdg-ss, 0755 instead of 0700\n";
    struct Case
    {
        const char* name;
        QString text;
        bool found;
        QString start, watermark;  // of a found reply
    } cases[] = {
        {"a warning holding -ss before it", warning + reply(values), true, "3", "-watermark Hi"},
        {"a warning after it", reply(values) + "qt.qpa.xcb: -ss gone\n", true, "3", "-watermark Hi"},
        {"no line end", "result " + values, true, "3", "-watermark Hi"},
        {"a CR LF line end", "result " + values + "\r\n", true, "3", "-watermark Hi"},
        {"the last of two", reply(values) + reply(QString(values).replace("-ss 3", "-ss 5")),
         true, "5", "-watermark Hi"},
        {"a tab after the tag", "result\t" + values + "\n", true, "3", "-watermark Hi"},
        {"the tag inside a line", "note: result " + values + "\n", false, {}, {}},
        {"a longer word", "results " + values + "\n", false, {}, {}},
        {"the tag alone on its line", "result\n" + values + "\n", false, {}, {}},
        {"a result line without -ss", "result done\n" + warning, false, {}, {}},
        {"a warning holding -ss alone", warning, false, {}, {}},
    };
    for (const Case& c : cases) {
        const EditReply::Result r = EditReply::parse(c.text, kLimits);
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(r.valid, c.found) << c.name << ": " << r.why.toStdString();
        if (!c.found) {
            EXPECT_EQ(r.why, "The edit helper ended without a reply.") << c.name;
            continue;
        }
        EXPECT_EQ(r.values.start, c.start) << c.name;
        EXPECT_EQ(r.values.watermark, c.watermark) << c.name;
        EXPECT_TRUE(r.logText.startsWith("-ss " + c.start)) << c.name;
        EXPECT_FALSE(r.logText.contains('\n') || r.logText.contains('\r')) << c.name;
    }
}

EditReply::Values values(const QString& text)
{
    return EditReply::parse(reply(text), kLimits).values;
}

TEST(EditReplyApply, FirstAndSecondEditOfTheRowsList)
{
    QStringList args = kFreshArgs;
    const EditReply::Values first = values(
        "-ss 10 -t 30 -cropleft 8 -croptop 0 -cropright 8 -cropbottom 0 -saturation 0 "
        "-brightness 0 -contrast 0 -drop 0");
    EditReply::applyToArgs(args, first);
    EXPECT_EQ(args, QStringList({"-ss", "10", "-t", "30", "-i", "/m/clip.mts", "-cropleft", "8",
                                 "-croptop", "0", "-cropright", "8", "-cropbottom", "0", "-y",
                                 "-s", "320x240", "/out/clip.avi"}));
    EXPECT_EQ(EditReply::outputLength(first, 60), "00:00:30");

    const EditReply::Values second = values(
        "-ss 5 -t 3725 -cropleft 2 -croptop 4 -cropright 6 -cropbottom 8 -saturation 0 "
        "-brightness 0 -contrast 0 -drop 0");
    EditReply::applyToArgs(args, second);
    EXPECT_EQ(args, QStringList({"-ss", "5", "-t", "3725", "-i", "/m/clip.mts", "-cropleft", "2",
                                 "-croptop", "4", "-cropright", "6", "-cropbottom", "8", "-y",
                                 "-s", "320x240", "/out/clip.avi"}));
    EXPECT_EQ(EditReply::outputLength(second, 60), "01:02:05");
    // Length 0 runs to the end of the file.
    EXPECT_EQ(EditReply::outputLength(values("-ss 12 -t 0 -cropleft 0 -croptop 0 -cropright 0 "
                                             "-cropbottom 0 -saturation 0 -brightness 0 "
                                             "-contrast 0 -drop 0"), 83),
              "00:01:11");

    const QStringList params = EditReply::editedParams(
        kFreshParams, values("-ss 0 -t 0 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 "
                             "-saturation 10 -brightness 30 -contrast -50 -drop 0"));
    EXPECT_EQ(params, QStringList({"1.9", "76.5", "0.5", "/m/clip.mts", "/app/tmp/avsifile0.avs",
                                   "/app/tmp/avsifile0.png"}));
}

AvsScript::EditScriptValues scriptValues()
{
    AvsScript::EditScriptValues v;
    v.base.pluginPath = "/app/plugins/mediasource.plugin";
    v.base.importPath = "/app/plugins/clipfuncs.avsi";
    v.base.headerPath = "/app/HEADER.avs";
    v.base.inputPath = "/m/clip.mts";
    v.base.sourceSize = "720x576";
    v.base.displayAspect = "1.250";
    v.base.channelText = "Stereo";
    v.base.sampleRate = "44100";
    v.base.durationTenths = "83.4";
    v.cropLeft = v.cropTop = v.cropRight = v.cropBottom = "0";
    v.saturation = "1";
    v.brightness = "0";
    v.contrast = "1";
    v.trimStart = "10";
    v.trimLength = "30";
    return v;
}

QByteArray scriptBytes(const QStringList& lines)
{
    return lines.join('\n').toUtf8() + '\n';
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(EditScript, TheTwentySixAndTwentySevenLineScriptsByteForByte)
{
    const QStringList head = {
        "LoadPlugin(\"/app/plugins/mediasource.plugin\")",
        "Import(\"/app/plugins/clipfuncs.avsi\")",
        "Import(\"/app/HEADER.avs\")",
        "",
        "#User parameters",
        "OutputWidth = 720/4*4",
        "OutputHeight = 576/2*2",
        "OutputFrameRate = 21",
        "OutputChannels = 2",
        "OutputSamplesPerSec = 44100",
        "OutputBitsPerSample = 16",
        "",
        "# Parse the media source",
        "clip = FFmpegSource2(\"/m/clip.mts\",atrack = -1, seekmode = 1,colorspace = \"yv12\")",
        "clip = (clip.frameRate/OutputFrameRate >= 1.5) ? clip.SWScale(colorspace=\"YUY2\").ConvertFPS(OutputFrameRate, zone=80).SWScale(colorspace=\"YV12\") : clip.ConvertFPS(OutputFrameRate)",
        "clip = clip.DelayAudio(0)",
        "clip = clip.DisplayRatio(1.250)",
    };
    const QStringList audio = {
        "audio = FFmpegSource2(\"/m/clip.mts\", atrack = -1).KillVideo()",
        "audio = audio.DelayAudio(0)",
        "clip = AudioDubEx(clip, audio).Trim(0, clip.FrameCount)",
        "clip = clip.ResizeLetterBox(OutputWidth, OutputHeight)",
        "clip = clip.Trim(0, 1751)",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("avsifile0.avs");
    {
        QFile old(path);  // a longer former script leaves nothing behind
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(8000, 'x'));
    }

    AvsScript::EditScriptValues plain = scriptValues();
    ASSERT_TRUE(AvsScript::writeEditScript(path, plain));
    QStringList expected = head;
    expected << "clip = clip.Crop(0, 0, 720, 576)" << "clip = clip.Tweak(0.0,1,0,1)" << audio
             << "clip = clip.Trim(210, 840)" << "return clip";
    ASSERT_EQ(expected.size(), 26);
    EXPECT_EQ(readAll(path), scriptBytes(expected));

    AvsScript::EditScriptValues edited = scriptValues();
    edited.cropLeft = "5";
    edited.cropTop = "3";
    edited.cropRight = "6";
    edited.cropBottom = "2";
    edited.saturation = "1.9";
    edited.brightness = "76.5";
    edited.contrast = "0.5";
    edited.watermarkPicture = "/app/tmp/avsifile0.png";
    edited.base.channelText = "5.1";
    ASSERT_TRUE(AvsScript::writeEditScript(path, edited));
    expected = head;
    expected[8] = "OutputChannels = 6";
    expected << "clip = clip.Crop(4, 2, 708, 570)" << "clip = clip.Tweak(0.0,1.9,76.5,0.5)"
             << audio << "clip = clip.Logo2(\"/app/tmp/avsifile0.png\")"
             << "clip = clip.Trim(210, 840)" << "return clip";
    ASSERT_EQ(expected.size(), 27);
    EXPECT_EQ(readAll(path), scriptBytes(expected));
}

TEST(EditScript, ValueEdgesAndUnwritableScripts)
{
    struct Case
    {
        const char* name;
        std::function<void(AvsScript::EditScriptValues&)> change;
        int line;  // 0-based
        QString expected;
    } cases[] = {
        {"crop sent as 00", [](auto& v) { v.cropLeft = v.cropTop = v.cropRight = v.cropBottom = "00"; },
         17, "clip = clip.Crop(0, 0, 720, 576)"},
        {"odd size stays unrounded without crop", [](auto& v) { v.base.sourceSize = "718x575"; },
         17, "clip = clip.Crop(0, 0, 718, 575)"},
        {"trim start 12.5 counts as 0", [](auto& v) { v.trimStart = "12.5"; },
         23 + 1, "clip = clip.Trim(0, 630)"},
        {"trim to the end", [](auto& v) { v.trimLength = "0"; }, 24, "clip = clip.Trim(210, 210)"},
        {"a .dat folder", [](auto& v) { v.base.inputPath = "/m/vcd.dat/x.mpg"; },
         13, "clip = DirectShowSource(\"/m/vcd.dat/x.mpg\")"},
        {"a .DAT name", [](auto& v) { v.base.inputPath = "/m/X.DAT"; },
         19, "audio = FFmpegSource2(\"/m/X.DAT\", atrack = -1).KillVideo()"},
        {"mono", [](auto& v) { v.base.channelText = "Mono"; }, 8, "OutputChannels = 1"},
        {"no channel choice", [](auto& v) { v.base.channelText = ""; }, 8, "OutputChannels = 2"},
        {"no picture size", [](auto& v) { v.base.sourceSize = ""; }, 5, "OutputWidth = 0/4*4"},
    };
    for (const Case& c : cases) {
        AvsScript::EditScriptValues v = scriptValues();
        c.change(v);
        EXPECT_EQ(AvsScript::editScriptLines(v).value(c.line), c.expected) << c.name;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("avsifile1.avs");
    ASSERT_TRUE(AvsScript::writeEditScript(path, scriptValues()));
    const QByteArray before = readAll(path);
    AvsScript::EditScriptValues quoted = scriptValues();
    quoted.base.inputPath = "/m/a\"b.mts";
    EXPECT_FALSE(AvsScript::writeEditScript(path, quoted));
    AvsScript::EditScriptValues markQuoted = scriptValues();
    markQuoted.watermarkPicture = "/t/\n.png";
    EXPECT_FALSE(AvsScript::writeEditScript(path, markQuoted));
    EXPECT_FALSE(AvsScript::writeEditScript(dir.filePath("missing/avsifile2.avs"), scriptValues()));
    // A picture whose size the probe did not learn: no script can hold it.
    for (const char* size : {"0x0", "720x0", "0x576"}) {
        AvsScript::EditScriptValues unknown = scriptValues();
        unknown.base.sourceSize = size;
        EXPECT_FALSE(AvsScript::writeEditScript(path, unknown)) << size;
    }
    EXPECT_EQ(readAll(path), before);
}

}  // namespace
