// The real encwork on clips made at test time, checked with ffprobe and with
// the converter's own reading of its output.
#include "conversion/encoderoutput.h"
#include "encworkrun.h"
#include "profiles/avsscript.h"
#include "support/testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace encworktest;
using testsupport::Clip;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

// Overwrites the length a Matroska file's header states: its Duration element, an 8-byte
// float counted in milliseconds at the default timestamp scale.
bool stateMatroskaLength(const QString& path, double seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3));
    if (at < 0 || !file.seek(at + 3))
        return false;
    QDataStream out(&file);  // big-endian IEEE doubles, as EBML's floats are
    out << seconds * 1000.0;
    return out.status() == QDataStream::Ok;
}

// Clips are made on first use: ctest runs every case in a process of its own.
QString clip(const QString& name)
{
    const QString path = g_dir->filePath(name);
    if (QFile::exists(path))
        return path;
    const QMap<QString, std::pair<Clip, double>> clips = {
        {"av.mp4", {Clip::VideoWithAudio, 1.0}}, {"long.mp4", {Clip::VideoWithAudio, 3.0}},
        {"wide.mp4", {Clip::Wide16x9, 1.0}},     {"tone.mp3", {Clip::Mp3, 1.0}},
        {"tone.wav", {Clip::Wav, 1.0}},          {"text.mp4", {Clip::TextAsMp4, 1.0}},
        {"cut.mp4", {Clip::Truncated, 1.0}},     {"camera.MTS", {Clip::CameraTs, 6.0}},
        {"bordered.mp4", {Clip::Bordered, 1.0}}, {"keyed20.mp4", {Clip::Keyframed, 20.0}},
        {"song.mp3", {Clip::CoveredSong, 3.0}},  {"song.m4a", {Clip::CoveredSong, 3.0}}};
    if (clips.contains(name))
        EXPECT_TRUE(testsupport::makeClip(clips[name].first, path, clips[name].second)) << name.toStdString();
    else if (name == "vcd.dat")
        EXPECT_TRUE(QFile::copy(clip("long.mp4"), path));
    else if (name == "logo.png")
        EXPECT_TRUE(makePicture(path, 64, 32));
    else if (name.startsWith("turned"))  // turnedN.mp4: the bordered clip tagged N
        EXPECT_TRUE(testsupport::tagRotation(clip("bordered.mp4"), path, name.mid(6).chopped(4).toInt()));
    else if (name == "wrapped.MTS")  // the camera clip with its time stamps wrapping at 2.3 s
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                  clip("camera.MTS"), "-c", "copy", "-output_ts_offset", "95440", "-f", "mpegts", path}), 0);
    else if (name == "sound5.m4a")
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=5", "-c:a", "aac", path}), 0);
    else if (name == "picture3.mp4")
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=25:duration=3", "-c:v", "libx264", path}), 0);
    else if (name.startsWith("latepicture."))  // 5 s of sound, its picture from 2 s to 5 s
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                  clip("sound5.m4a"), "-itsoffset", "2", "-i", clip("picture3.mp4"), "-map", "1:v", "-map", "0:a",
                  "-c", "copy", path}), 0);
    else if (name.startsWith("hole")) {  // holeN.ext: 10 s whose sound stops for N s from 3 s
        const QString hole = QString("aselect='not(between(t,3,%1))'").arg(3 + name.mid(4, 1).toInt());
        const QStringList picture = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10"};
        EXPECT_EQ(testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"}
                  + (name.endsWith(".mka") ? QStringList() : picture)
                  + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-af", hole, "-c:v", "libx264",
                                "-c:a", "aac", path}), 0);
    } else if (name.startsWith("late") && (name.endsWith("s.ts") || name.endsWith("s.mkv"))) {
        // lateNs.ts, lateNs.mkv: its 3 s picture from N s on
        const QString late = name.mid(4, name.indexOf("s.") - 4);
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=" + QString::number(late.toInt() + 4), "-itsoffset", late, "-i",
                  clip("picture3.mp4"), "-map", "1:v", "-map", "0:a", "-c:v", "copy", "-c:a", "aac", path}), 0);
    } else if (name == "nopicture.ts") {  // 20 s of sound, and a picture declared without packets
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                  "-filter_complex", "[0:v]trim=start=5[v]", "-map", "[v]", "-map", "1:a", "-c:v", "mpeg2video",
                  "-c:a", "mp2", "-f", "mpegts", path}), 0);
    } else if (name == "unfinished.mkv") {  // 20 s whose header says 5 s
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                  clip("keyed20.mp4"), "-c", "copy", path}), 0);
        EXPECT_TRUE(stateMatroskaLength(path, 5.0));
        EXPECT_NEAR(probeFile(path).value("format.duration").toDouble(), 5.0, 0.01);
    }
    return path;
}

class EncworkJobs : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_dir = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { g_dir.reset(); }
};

encoderoutput::ProbeResult probeThroughPipe(const QString& file, EncworkRun* runOut = nullptr)
{
    const EncworkRun run = runEncwork({"-i", file});
    encoderoutput::ProbeOutputReader reader;
    for (const QByteArray& piece : run.stderrPieces)
        reader.append(piece);
    if (runOut)
        *runOut = run;
    return reader.finish();
}

// The words of a failed job's verdict as the converter reads them; empty when none came.
QString failedWords(const EncworkRun& run)
{
    const QList<encoderoutput::ConversionChunk> chunks = chunksOf(run);
    for (const auto& c : chunks) {
        if (c.kind == encoderoutput::ConversionChunk::Failed)
            return c.detail;
    }
    return {};
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST_F(EncworkJobs, ProbeBannerReadsAsTheConverterReadsIt)
{
    const struct {
        const char* file; bool video; bool audio; const char* seconds; const char* size;
        const char* aspect; const char* rate; const char* vcodec; const char* acodec; const char* abitrate;
    } cases[] = {
        {"av.mp4", true, true, "1", "320x240", "1.333", "25", "h264", "aac", nullptr},
        {"wide.mp4", true, true, "1", "640x360", "1.778", "30", "h264", "aac", nullptr},
        {"tone.mp3", false, true, "1", "", "", "", "", "mp3", "128"},
        {"tone.wav", false, true, "1", "", "", "", "", "pcm_s16le", "352"},
    };
    for (const auto& c : cases) {
        EncworkRun run;
        const encoderoutput::ProbeResult r = probeThroughPipe(clip(c.file), &run);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.stdoutBytes.isEmpty());
        EXPECT_EQ(run.stderrPieces.size(), 1u);  // one write
        EXPECT_EQ(r.hasVideo, c.video);
        EXPECT_EQ(r.hasAudio, c.audio);
        EXPECT_EQ(r.duration, "00:00:01");
        EXPECT_EQ(r.durationSeconds, c.seconds);
        EXPECT_EQ(r.sourceSize, c.size);
        EXPECT_EQ(r.displayAspect, c.aspect);
        EXPECT_EQ(r.sourceFrameRate, c.rate);
        EXPECT_EQ(r.sourceVideoCodec, c.vcodec);
        EXPECT_EQ(r.sourceAudioCodec, c.acodec);
        EXPECT_FALSE(r.sourceBitrate.isEmpty());
        if (c.abitrate)
            EXPECT_EQ(r.sourceAudioBitrate, c.abitrate);
        else
            EXPECT_GT(r.sourceAudioBitrate.toInt(), 0);
    }
}

// A picture that starts 10 or 25 s after the sound lies past ffprobe's first look, which
// lists it without a size: the probe looks again past its start and gives its real size.
TEST_F(EncworkJobs, APictureThatStartsLateProbesAtItsSize)
{
    for (int late : {10, 25}) {
        SCOPED_TRACE(std::to_string(late) + " s late");
        EncworkRun run;
        const encoderoutput::ProbeResult r = probeThroughPipe(clip(QString("late%1s.ts").arg(late)), &run);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.stderrPieces.size(), 1u);
        EXPECT_TRUE(r.hasVideo);
        EXPECT_TRUE(r.hasAudio);
        EXPECT_EQ(r.sourceSize, "320x240");
        EXPECT_EQ(r.displayAspect, "1.333");
        EXPECT_EQ(r.sourceVideoCodec, "h264");
    }
}

TEST_F(EncworkJobs, FilesWithoutMediaAreRejected)
{
    for (const char* name : {"text.mp4", "cut.mp4", "missing.mp4"}) {
        EncworkRun run;
        const QString path = QString(name) == "missing.mp4" ? g_dir->filePath(name) : clip(name);
        const encoderoutput::ProbeResult r = probeThroughPipe(path, &run);
        EXPECT_FALSE(r.hasVideo || r.hasAudio) << name << run.stderrAll().toStdString();
        EXPECT_NE(run.exitCode, 0) << name;
        EXPECT_FALSE(run.stderrAll().isEmpty()) << name;
        EXPECT_TRUE(run.stdoutBytes.isEmpty()) << name;
    }
}

// The default list of each codec and container pair the profiles can name.
struct Pair
{
    const char* name;
    QStringList options;  // between "-y" and the output
    const char* extension;
    const char* vcodec;   // ffprobe's name; nullptr: no video
    int width, height;
    const char* rate;
    const char* acodec;
    int channels;
};

std::ostream& operator<<(std::ostream& os, const Pair& p)
{
    return os << p.name;
}

QStringList audioOpts(const char* codec, const char* rate = "44100", const char* channels = "2")
{
    return {"-acodec", codec, "-ar", rate, "-ab", "128K", "-ac", channels};
}

QStringList videoOpts(const char* size, const char* rate, QStringList codec)
{
    return QStringList{"-s", size, "-b", "768K", "-r", rate, "-aspect", "4:3", "-vcodec"} + codec;
}

const QStringList kX264 = {"libx264", "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0"};

const Pair kPairs[] = {
    {"avi_mpeg4_mp3", videoOpts("320x240", "25", {"mpeg4"}) + audioOpts("libmp3lame"), "avi", "mpeg4", 320, 240, "25/1", "mp3", 2},
    {"avi_xvid_mp3", videoOpts("320x240", "25", {"libxvid", "-threads", "8"}) + audioOpts("libmp3lame"), "avi", "mpeg4", 320, 240, "25/1", "mp3", 2},
    {"avi_msmpeg4", videoOpts("320x240", "25", {"msmpeg4"}) + audioOpts("libmp3lame"), "avi", "msmpeg4v3", 320, 240, "25/1", "mp3", 2},
    {"avi_msmpeg4v1", videoOpts("320x240", "25", {"msmpeg4v1"}) + audioOpts("libmp3lame"), "avi", "msmpeg4v2", 320, 240, "25/1", "mp3", 2},
    {"avi_msmpeg4v2", videoOpts("320x240", "25", {"msmpeg4v2"}) + audioOpts("libmp3lame"), "avi", "msmpeg4v2", 320, 240, "25/1", "mp3", 2},
    {"avi_mjpeg_pcm", videoOpts("320x240", "25", {"mjpeg"}) + audioOpts("pcm_s16le"), "avi", "mjpeg", 320, 240, "25/1", "pcm_s16le", 2},
    {"avi_h263p_mp3", videoOpts("352x288", "25", {"h263p"}) + audioOpts("libmp3lame"), "avi", "h263", 352, 288, "25/1", "mp3", 2},
    {"avi_mpeg4_ac3", videoOpts("640x480", "29.97", {"mpeg4"}) + audioOpts("ac3", "48000", "6"), "avi", "mpeg4", 640, 480, "30000/1001", "ac3", 6},
    {"wmv_wmv2_wmav2", videoOpts("320x240", "25", {"wmv2"}) + audioOpts("wmav2"), "wmv", "wmv2", 320, 240, "25/1", "wmav2", 2},
    {"wmv_wmv1_wmav1", videoOpts("320x240", "25", {"wmv1"}) + audioOpts("wmav1"), "wmv", "wmv1", 320, 240, "25/1", "wmav1", 2},
    {"asf_wmv3_wmav2", videoOpts("320x240", "25", {"wmv3"}) + audioOpts("wmav2"), "asf", "wmv2", 320, 240, "25/1", "wmav2", 2},
    {"mp4_x264_aac", videoOpts("480x320", "29.97", kX264) + audioOpts("libfaac"), "mp4", "h264", 480, 320, "30000/1001", "aac", 2},
    {"mp4_mpeg4_aac", videoOpts("320x240", "25", {"mpeg4"}) + audioOpts("libfaac"), "mp4", "mpeg4", 320, 240, "25/1", "aac", 2},
    {"m4v_mpeg4_aac", videoOpts("320x240", "25", {"mpeg4"}) + audioOpts("libfaac"), "m4v", "mpeg4", 320, 240, "25/1", "aac", 2},
    {"mov_x264_aac", videoOpts("640x480", "25", kX264) + audioOpts("libfaac"), "mov", "h264", 640, 480, "25/1", "aac", 2},
    {"mov_mpeg4_pcm", videoOpts("320x240", "25", {"mpeg4"}) + audioOpts("pcm_s16be"), "mov", "mpeg4", 320, 240, "25/1", "pcm_s16be", 2},
    {"mpg_mpeg1_mp2", videoOpts("352x288", "25", {"mpeg1video"}) + audioOpts("mp2"), "mpg", "mpeg1video", 352, 288, "25/1", "mp2", 2},
    {"mpg_mpeg2_mp2", videoOpts("720x576", "25", {"mpeg2video"}) + audioOpts("mp2", "48000"), "mpg", "mpeg2video", 720, 576, "25/1", "mp2", 2},
    {"mpg_mpeg2_ac3", videoOpts("720x480", "29.97", {"mpeg2video"}) + audioOpts("ac3", "48000"), "mpg", "mpeg2video", 720, 480, "30000/1001", "ac3", 2},
    {"ts_mpeg2_mp2", videoOpts("720x576", "25", {"mpeg2video"}) + audioOpts("mp2", "48000"), "ts", "mpeg2video", 720, 576, "25/1", "mp2", 2},
    {"ts_x264_aac", videoOpts("1280x720", "25", kX264) + audioOpts("libfaac"), "ts", "h264", 1280, 720, "25/1", "aac", 2},
    {"flv_flv_mp3", videoOpts("320x240", "25", {"flv"}) + audioOpts("libmp3lame"), "flv", "flv1", 320, 240, "25/1", "mp3", 2},
    {"mkv_x264_mp3", videoOpts("320x240", "25", kX264) + audioOpts("libmp3lame"), "mkv", "h264", 320, 240, "25/1", "mp3", 2},
    {"mkv_mpeg4_ac3", videoOpts("320x240", "25", {"mpeg4"}) + audioOpts("ac3", "48000"), "mkv", "mpeg4", 320, 240, "25/1", "ac3", 2},
    {"3gp_h263_aac", videoOpts("176x144", "15", {"h263"}) + audioOpts("libfaac", "22050", "1"), "3gp", "h263", 176, 144, "15/1", "aac", 1},
    {"3gp_x264_aac", videoOpts("320x240", "15", kX264) + audioOpts("libfaac", "44100", "2"), "3gp", "h264", 320, 240, "15/1", "aac", 2},
    {"3gp_mpeg4_aac", videoOpts("320x240", "15", {"mpeg4"}) + audioOpts("libfaac", "22050", "1"), "3gp", "mpeg4", 320, 240, "15/1", "aac", 1},
    {"3g2_mpeg4_aac", videoOpts("176x144", "15", {"mpeg4"}) + audioOpts("libfaac", "22050", "1"), "3g2", "mpeg4", 176, 144, "15/1", "aac", 1},
    {"aac", QStringList{"-vn"} + audioOpts("libfaac"), "aac", nullptr, 0, 0, nullptr, "aac", 2},
    {"ac3", QStringList{"-vn"} + audioOpts("ac3", "48000"), "ac3", nullptr, 0, 0, nullptr, "ac3", 2},
    {"aiff", QStringList{"-vn"} + audioOpts("pcm_s16be"), "aiff", nullptr, 0, 0, nullptr, "pcm_s16be", 2},
    {"aiff_s8", QStringList{"-vn"} + audioOpts("pcm_s8"), "aiff", nullptr, 0, 0, nullptr, "pcm_s8", 2},
    {"au", QStringList{"-vn"} + audioOpts("pcm_s16be"), "au", nullptr, 0, 0, nullptr, "pcm_s16be", 2},
    {"au_mulaw", QStringList{"-vn"} + audioOpts("pcm_mulaw", "8000", "1"), "au", nullptr, 0, 0, nullptr, "pcm_mulaw", 1},
    {"flac", QStringList{"-vn"} + audioOpts("flac"), "flac", nullptr, 0, 0, nullptr, "flac", 2},
    {"m4a", QStringList{"-vn"} + audioOpts("libfaac"), "m4a", nullptr, 0, 0, nullptr, "aac", 2},
    {"mp2", QStringList{"-vn"} + audioOpts("mp2"), "mp2", nullptr, 0, 0, nullptr, "mp2", 2},
    {"mp3", QStringList{"-vn"} + audioOpts("libmp3lame"), "mp3", nullptr, 0, 0, nullptr, "mp3", 2},
    {"mp3_upper", QStringList{"-vn"} + audioOpts("libmp3lame", "22050", "1"), "mp3", nullptr, 0, 0, nullptr, "mp3", 1},
    {"wav", QStringList{"-vn"} + audioOpts("pcm_s16le"), "wav", nullptr, 0, 0, nullptr, "pcm_s16le", 2},
    {"wav_u8", QStringList{"-vn"} + audioOpts("pcm_u8"), "wav", nullptr, 0, 0, nullptr, "pcm_u8", 2},
    {"wav_alaw", QStringList{"-vn"} + audioOpts("pcm_alaw", "8000", "1"), "wav", nullptr, 0, 0, nullptr, "pcm_alaw", 1},
    {"wav_adpcm_ms", QStringList{"-vn"} + audioOpts("adpcm_ms"), "wav", nullptr, 0, 0, nullptr, "adpcm_ms", 2},
    {"wav_adpcm_ima", QStringList{"-vn"} + audioOpts("adpcm_ima_wav"), "wav", nullptr, 0, 0, nullptr, "adpcm_ima_wav", 2},
    {"wma_wmav2", QStringList{"-vn"} + audioOpts("wmav2"), "wma", nullptr, 0, 0, nullptr, "wmav2", 2},
    {"wma_wmav1", QStringList{"-vn"} + audioOpts("wmav1"), "wma", nullptr, 0, 0, nullptr, "wmav1", 2},
};

class EncworkPairs : public EncworkJobs, public ::testing::WithParamInterface<Pair>
{
};

TEST_P(EncworkPairs, DefaultListGivesAPlayableFile)
{
    const Pair& p = GetParam();
    const QString out = clip(QString("pair_%1.%2").arg(p.name, p.extension));
    const EncworkRun run = runEncwork(QStringList{"-i", clip("av.mp4"), "-y"} + p.options + QStringList{out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const auto facts = probeFile(out);
    if (p.vcodec) {
        EXPECT_EQ(facts.value("video.codec_name"), p.vcodec);
        EXPECT_EQ(facts.value("video.width").toInt(), p.width);
        EXPECT_EQ(facts.value("video.height").toInt(), p.height);
        EXPECT_EQ(facts.value("video.avg_frame_rate"), p.rate);
    } else {
        EXPECT_FALSE(facts.contains("video.codec_name"));
    }
    EXPECT_EQ(facts.value("audio.codec_name"), p.acodec);
    EXPECT_EQ(facts.value("audio.channels").toInt(), p.channels);
    EXPECT_NEAR(facts.value("format.duration").toDouble(), 1.0, 0.2);
    // Every decoded frame must read back without errors.
    QString errors;
    testsupport::runCommand("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"}, &errors);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Profiles, EncworkPairs, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncworkJobs, AutoValuesKeepTheSources)
{
    // The list carries the source size for "Auto" and no "-r"; "Auto" bit rates go.
    const QString out = clip("auto.mp4");
    const EncworkRun run = runEncwork({"-i", clip("wide.mp4"), "-y", "-s", "640x360", "-b", "Auto",
                                       "-vcodec", "mpeg4", "-acodec", "libfaac", "-ar", "", "-ab",
                                       "Auto", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const auto facts = probeFile(out);
    EXPECT_EQ(facts.value("video.width"), "640");
    EXPECT_EQ(facts.value("video.height"), "360");
    EXPECT_EQ(facts.value("video.avg_frame_rate"), "30/1");
    EXPECT_EQ(facts.value("audio.sample_rate"), "48000");
    EXPECT_EQ(facts.value("audio.channels"), "2");
}

TEST_F(EncworkJobs, CropPairsCutThePicture)
{
    const QString out = clip("cropped.avi");
    const EncworkRun run = runEncwork({"-i", clip("av.mp4"), "-cropleft", "10", "-croptop", "20",
                                       "-cropright", "30", "-cropbottom", "40", "-y", "-vcodec",
                                       "mpeg4", "-acodec", "libmp3lame", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const auto facts = probeFile(out);
    EXPECT_EQ(facts.value("video.width"), "280");
    EXPECT_EQ(facts.value("video.height"), "180");
}

TEST_F(EncworkJobs, AmrFailsWithAClearLine)
{
    for (const QString ext : {"amr", "3gp"}) {
        const QString out = clip("speech." + ext);
        const EncworkRun run = runEncwork({"-i", clip("av.mp4"), "-y", "-vn", "-acodec",
                                           "libopencore_amrnb", "-ar", "8000", "-ac", "1", out});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.stderrAll().contains("AMR")) << run.stderrAll().toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// An ffmpeg that cannot be started, because PATH has none or the one it has cannot run: the
// job says so in plain words and ends, leaving nothing behind.
TEST_F(EncworkJobs, AnEncoderThatCannotStartIsAFailureOfItsOwn)
{
    const QString source = clip("av.mp4");
    for (const bool junk : {false, true}) {
        SCOPED_TRACE(junk ? "an ffmpeg that cannot run" : "no ffmpeg");
        QTemporaryDir tools, folder;
        if (junk) {
            const QString ffmpeg = tools.filePath("ffmpeg");
            ASSERT_TRUE(writeText(ffmpeg, "\x7f" "not a program"));
            ASSERT_TRUE(QFile::setPermissions(ffmpeg, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(tools.path()));
        const EncworkRun run = runEncwork({"-i", source, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame",
                                           folder.filePath("out.avi")});
        qputenv("PATH", path);
        EXPECT_EQ(run.exitCode, 1) << run.stderrAll().toStdString();
        EXPECT_EQ(failedWords(run).toStdString(), "the encoder could not be started");
        EXPECT_TRUE(run.stderrAll().contains("encwork: cannot start ffmpeg: ")) << run.stderrAll().toStdString();
        EXPECT_EQ(entriesIn(folder.path()), QStringList());
    }
}

TEST_F(EncworkJobs, ProgressAndSummaryReadAsTheConverterReadsThem)
{
    const QString out = clip("progress.mp4");
    const EncworkRun run = runEncwork({"-i", clip("long.mp4"), "-y", "-s", "320x240", "-vcodec",
                                       "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                                       "-threads", "0", "-acodec", "libfaac", "-ab", "128K", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const QList<encoderoutput::ConversionChunk> chunks = chunksOf(run);
    ASSERT_FALSE(chunks.empty());
    int ends = 0;
    for (const auto& c : chunks) {
        EXPECT_NE(c.kind, encoderoutput::ConversionChunk::DecodeError) << c.text.toStdString();
        EXPECT_NE(c.kind, encoderoutput::ConversionChunk::WriteFailure) << c.text.toStdString();
        EXPECT_NE(c.kind, encoderoutput::ConversionChunk::SummaryOnly) << c.text.toStdString();
        ends += c.jobEnded;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(chunks.back().jobEnded) << chunks.back().text.toStdString();
    EXPECT_EQ(chunks.back().kind, encoderoutput::ConversionChunk::Progress);
    EXPECT_GE(chunks.back().progressSeconds, 2);
    EXPECT_LE(chunks.back().progressSeconds, 3);
    // The summary left encwork in one write, with the last progress line.
    bool together = false;
    for (const QByteArray& piece : run.stderrPieces)
        together = together || (piece.contains("time=") && piece.contains("overhead"));
    EXPECT_TRUE(together);
}

TEST_F(EncworkJobs, DecodeErrorsReachTheConverterAsSuch)
{
    // An MPEG-2 stream with its middle third damaged.
    const QString broken = clip("broken.ts");
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f",
                                                 "lavfi", "-i", "testsrc2=size=320x240:duration=4",
                                                 "-c:v", "mpeg2video", "-f", "mpegts", broken}),
              0);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (qsizetype i = bytes.size() / 3; i < 2 * bytes.size() / 3; i += 97)
        bytes[i] = char(bytes[i] ^ 0x5A);
    file.seek(0);
    file.write(bytes);
    file.close();

    const EncworkRun run = runEncwork({"-i", broken, "-y", "-vcodec", "mpeg4", "-acodec",
                                       "libmp3lame", clip("broken.avi")});
    const QList<encoderoutput::ConversionChunk> chunks = chunksOf(run);
    int decodeErrors = 0;
    for (const auto& c : chunks)
        decodeErrors += c.kind == encoderoutput::ConversionChunk::DecodeError;
    EXPECT_GT(decodeErrors, 0) << run.stderrAll().toStdString();
}

// Scripts the converter writes, with the edits a user can make.
struct ScriptCase
{
    const char* name;
    QMap<int, QString> lines;
    QStringList extra;        // lines before "return clip"
    QStringList jobOptions;   // after "-y"
    int width, height;
    double seconds;
};

TEST_F(EncworkJobs, ScriptsCropTrimTweakLetterBoxAndWatermark)
{
    const QString logo = clip("logo.png");
    const ScriptCase cases[] = {
        {"first", {}, {}, {}, 320, 240, 3.0},
        {"crop_resized", {{18, "clip = clip.Crop(8, 0, 304, 240)"}}, {"clip = clip.Trim(0, 0)"},
         {"-s", "160x120"}, 160, 120, 3.0},
        {"crop_letterbox", {{18, "clip = clip.Crop(80, 0, 160, 240)"}}, {"clip = clip.Trim(0, 0)"},
         {}, 320, 240, 3.0},
        {"trim", {}, {"clip = clip.Trim(21, 42)"}, {}, 320, 240, 1.0},
        {"tweak", {{19, "clip = clip.Tweak(0.0,1.5,20,1.2)"}}, {"clip = clip.Trim(0, 0)"}, {}, 320, 240, 3.0},
        {"watermark", {}, {"clip = clip.Logo2(\"" + logo + "\")", "clip = clip.Trim(21, 63)"},
         {}, 320, 240, 2.0},
        {"directshow",
         {{14, "clip = DirectShowSource(\"" + clip("vcd.dat") + "\")"},
          {20, "audio = DirectShowSource(\"" + clip("vcd.dat") + "\").KillVideo()"}},
         {}, {}, 320, 240, 3.0},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = clip(QString("%1.avs").arg(c.name));
        ASSERT_TRUE(writeText(script, scriptText(clip("long.mp4"), 320, 240, 3.0, c.lines, c.extra)));
        const QString out = clip(QString("script_%1.mp4").arg(c.name));
        const EncworkRun run = runEncwork(QStringList{"-i", script, "-y"} + c.jobOptions
                                          + QStringList{"-vcodec", "libx264", "-acodec", "libfaac", out});
        ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
        const auto facts = probeFile(out);
        EXPECT_EQ(facts.value("video.width").toInt(), c.width);
        EXPECT_EQ(facts.value("video.height").toInt(), c.height);
        EXPECT_EQ(facts.value("video.avg_frame_rate"), "21/1");
        EXPECT_EQ(facts.value("audio.codec_name"), "aac");
        EXPECT_NEAR(facts.value("format.duration").toDouble(), c.seconds, 0.2);
    }
}

// The first script as the converter's own writer makes it, not a copy of its layout.
TEST_F(EncworkJobs, TheConvertersFirstScriptConverts)
{
    AvsScript::FirstScriptValues values;
    values.pluginPath = testsupport::stageDir() + "/plugins/mediasource.plugin";
    values.importPath = testsupport::stageDir() + "/plugins/clipfuncs.avsi";
    values.headerPath = testsupport::stageDir() + "/HEADER.avs";
    values.inputPath = clip("long.mp4");
    values.sourceSize = "320x240";
    values.displayAspect = "1.333";
    values.channelText = "Stereo";
    values.sampleRate = "44100";
    values.durationTenths = "3";
    const QString script = g_dir->filePath("written/avsifile0.avs");
    ASSERT_TRUE(AvsScript::writeFirstScript(script, values));
    const QString out = clip("written.mp4");
    const EncworkRun run = runEncwork({"-i", script, "-y", "-s", "320x240", "-vcodec", "libx264",
                                       "-acodec", "libfaac", "-ar", "44100", "-ac", "2", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const auto facts = probeFile(out);
    EXPECT_EQ(facts.value("video.width"), "320");
    EXPECT_EQ(facts.value("video.height"), "240");
    EXPECT_EQ(facts.value("video.avg_frame_rate"), "21/1");
    EXPECT_EQ(facts.value("audio.channels"), "2");
    EXPECT_NEAR(facts.value("format.duration").toDouble(), 3.0, 0.2);
}

TEST_F(EncworkJobs, AudioOnlyScript)
{
    const QString script = clip("audio.avs");
    ASSERT_TRUE(writeText(script, scriptText(clip("tone.mp3"), 0, 0, 1.0,
        {{6, "OutputWidth = /4*4"}, {7, "OutputHeight = /2*2"}})));
    const QString out = clip("script_audio.mp3");
    const EncworkRun run = runEncwork({"-i", script, "-y", "-vn", "-acodec", "libmp3lame", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    const auto facts = probeFile(out);
    EXPECT_EQ(facts.value("audio.codec_name"), "mp3");
    EXPECT_FALSE(facts.contains("video.codec_name"));
}

TEST_F(EncworkJobs, ScriptLinesOutsideTheLayoutsAreRefused)
{
    const QString lines[] = {
        "clip = clip.Eval(\"Import('x')\")",
        "system(\"touch " + clip("pwned") + "\")",
        "OutputWidth = 320*2/4*4",
    };
    for (const QString& line : lines) {
        const QString script = clip("bad.avs");
        ASSERT_TRUE(writeText(script, scriptText(clip("long.mp4"), 320, 240, 3.0, {}, {line})));
        const QString out = clip("bad.mp4");
        const EncworkRun run = runEncwork({"-i", script, "-y", "-vcodec", "mpeg4", "-acodec", "libfaac", out});
        EXPECT_NE(run.exitCode, 0) << line.toStdString();
        EXPECT_TRUE(run.stderrAll().contains("not part of a converter script")) << run.stderrAll().toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    EXPECT_FALSE(QFile::exists(clip("pwned")));
}

// How long a file's pictures last: its decoded pictures over its frame rate.
double pictureSeconds(const QString& file)
{
    QString text;
    testsupport::runCommand("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                        "-show_entries", "stream=nb_read_frames,avg_frame_rate",
                                        "-of", "default=nw=1", file}, &text);
    double frames = 0, rate = 0;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith("nb_read_frames="))
            frames = line.mid(15).toDouble();
        else if (line.startsWith("avg_frame_rate=")) {
            const QStringList parts = line.mid(15).split('/');
            rate = parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
        }
    }
    return rate > 0 ? frames / rate : 0;
}

TEST_F(EncworkJobs, TurnedPicturesProbeAtTheirShownSize)
{
    // Debian's ffmpeg shows a clip tagged "rotate=90" turned a quarter counter-clockwise.
    const struct { int tag; const char* size; const char* aspect; } cases[] = {
        {0, "320x240", "1.333"}, {90, "240x320", "0.750"},
        {180, "320x240", "1.333"}, {270, "240x320", "0.750"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const encoderoutput::ProbeResult r = probeThroughPipe(clip(QString("turned%1.mp4").arg(c.tag)));
        EXPECT_TRUE(r.hasVideo);
        EXPECT_EQ(r.sourceSize, c.size);
        EXPECT_EQ(r.displayAspect, c.aspect);
        EXPECT_EQ(r.sourceFrameRate, "25");
    }
}

// A camera clip with its only key frame at the start, trimmed from 1 s to 4 s, through the
// converter's script and through the list's own pair: three seconds of pictures that begin
// with the picture at 1 s. Also when the clip starts just before its time stamps wrap, so
// that its key frame's stamp lies below zero.
TEST_F(EncworkJobs, ATrimOfACameraClipKeepsItsPictures)
{
    const QString camera = clip("camera.MTS");
    const QString script = clip("camera.avs");
    ASSERT_TRUE(writeText(script, scriptText(camera, 320, 240, 6.0, {}, {"clip = clip.Trim(21, 84)"})));
    const struct { const char* name; QStringList args; } jobs[] = {
        {"script", {"-i", script}},
        {"pair", {"-ss", "1", "-t", "3", "-i", camera}},
        {"wrapped", {"-ss", "1", "-t", "3", "-i", clip("wrapped.MTS")}},
    };
    const QImage atOne = testsupport::pictureAt(camera, 1.0);
    const QImage later = testsupport::pictureAt(camera, 1.4);
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        const QString out = clip(QString("camera_%1.avi").arg(job.name));
        const EncworkRun run = runEncwork(job.args + QStringList{"-y", "-s", "320x240", "-vcodec", "mpeg4",
                                                                 "-acodec", "libmp3lame", out});
        ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
        EXPECT_NEAR(pictureSeconds(out), 3.0, 0.1);
        EXPECT_NEAR(probeFile(out).value("audio.duration", probeFile(out).value("format.duration")).toDouble(),
                    3.0, 0.15);
        const QImage first = testsupport::pictureAt(out, 0);
        EXPECT_LT(testsupport::meanGreyDifference(first, atOne), testsupport::meanGreyDifference(first, later));
    }
}

// A trim that holds nothing of the source, or a start that is no time, ends the job with
// words and without a file, whether the list or a script asks for it, and whatever the job
// would make itself for the trim (a song's cover as a still picture, padding at the end of
// the sound). What the source holds within the trim converts: the 3 s sources' last second,
// and 2 s from the middle of a file whose header states a quarter of its length.
TEST_F(EncworkJobs, ATrimBeyondTheSourceOrOfNoTimeWritesNothing)
{
    const QString source = clip("long.mp4");
    const QString unfinished = clip("unfinished.mkv");
    const QString pastEnd = "the trim starts after the end of the source";
    const QString noTime = "the job cannot be converted (the trim start is not a usable time)";
    // The converter's script for a source it takes as 10 s long, trimmed to 4 s - 5 s.
    const QString script = clip("late.avs");
    ASSERT_TRUE(writeText(script, scriptText(source, 320, 240, 10.0, {}, {"clip = clip.Trim(84, 105)"})));
    // One whose own trim keeps the first second, so that a later start leaves nothing.
    const QString firstSecond = clip("first-second.avs");
    ASSERT_TRUE(writeText(firstSecond, scriptText(source, 320, 240, 3.0, {}, {"clip = clip.Trim(0, 21)"})));
    // Three-second songs with a cover, which the job shows as a still picture for its span: the
    // picture is the job's own, not the source's.
    const QString mp3 = clip("song.mp3"), m4a = clip("song.m4a");
    // The converter's scripts for songs whose length it estimates at 10 s, trimmed to 4.8 s - 7.1 s.
    const QString lateMp3 = clip("late-mp3.avs"), lateM4a = clip("late-m4a.avs");
    ASSERT_TRUE(writeText(lateMp3, scriptText(mp3, 320, 240, 10.0, {}, {"clip = clip.Trim(100, 150)"})));
    ASSERT_TRUE(writeText(lateM4a, scriptText(m4a, 320, 240, 10.0, {}, {"clip = clip.Trim(100, 150)"})));
    const struct
    {
        const char* name;
        QStringList args;
        QString words;  // empty: the job converts
        double seconds = 0;
    } cases[] = {
        {"after", {"-ss", "5", "-t", "5", "-i", source}, pastEnd},
        {"at the end", {"-ss", "0:03.5", "-i", source}, pastEnd},
        {"script", {"-i", script}, pastEnd},
        {"after a script's own trim", {"-ss", "2", "-i", firstSecond}, pastEnd},
        {"after the end of a file that states less", {"-ss", "25", "-t", "2", "-i", unfinished}, pastEnd},
        {"exactly at the end", {"-ss", "3", "-t", "5", "-i", source}, pastEnd},
        {"exactly at the end, to the end", {"-ss", "3", "-i", source}, pastEnd},
        {"after an MP3 song's end", {"-ss", "10", "-t", "2", "-i", mp3}, pastEnd},
        {"after an M4A song's end", {"-ss", "10", "-t", "2", "-i", m4a}, pastEnd},
        {"just after an MP3 song's end", {"-ss", "3.5", "-t", "2", "-i", mp3}, pastEnd},
        {"just after an M4A song's end", {"-ss", "3.5", "-t", "2", "-i", m4a}, pastEnd},
        {"after an MP3 song's end, to the end", {"-ss", "10", "-i", mp3}, pastEnd},
        {"after an M4A song's end, to the end", {"-ss", "10", "-i", m4a}, pastEnd},
        {"script after an MP3 song's end", {"-i", lateMp3}, pastEnd},
        {"script after an M4A song's end", {"-i", lateM4a}, pastEnd},
        {"years", {"-ss", "9999999999", "-t", "5", "-i", source}, noTime},
        {"exponent", {"-ss", "1e12", "-t", "1", "-i", source}, noTime},
        {"last second", {"-ss", "2", "-t", "5", "-i", source}, {}, 1.0},
        {"beyond the length a header states", {"-ss", "10", "-t", "2", "-i", unfinished}, {}, 2.0},
        {"a song's last second and past it", {"-ss", "2", "-t", "5", "-i", m4a}, {}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString out = folder.filePath("trimmed.avi");
        const EncworkRun run = runEncwork(c.args + QStringList{"-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out});
        if (c.words.isEmpty()) {
            ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_NEAR(probeFile(out).value("format.duration").toDouble(), c.seconds, 0.15);
            continue;
        }
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(failedWords(run), c.words) << run.stderrAll().toStdString();
        EXPECT_EQ(entriesIn(folder.path()), QStringList());
    }
}

// How long the first sound stream of a file lasts, by its decoded samples.
double soundSeconds(const QString& file)
{
    QString text;
    testsupport::runCommand("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                        "stream=sample_rate:frame=nb_samples", "-of", "default=nw=1", file}, &text);
    double samples = 0, rate = 0;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith("nb_samples="))
            samples += line.mid(11).toDouble();
        else if (line.startsWith("sample_rate="))
            rate = line.mid(12).toDouble();
    }
    return rate > 0 ? samples / rate : 0;
}

// Five seconds of sound whose picture starts at 2 s, trimmed to a second of the sound alone:
// by the list's pair, by the converter's script, and with the picture left out. A seek in
// such a source follows the picture and lands at 2 s, past the second the job keeps; the job
// still converts that second of sound, in every container.
TEST_F(EncworkJobs, ATrimInsideTheSoundBeforeALatePictureKeepsItsSound)
{
    const QStringList avi = {"-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    const QStringList mp4 = {"-y", "-vcodec", "libx264", "-acodec", "libfaac"};
    const QStringList mp3 = {"-y", "-vn", "-acodec", "libmp3lame"};
    for (const char* container : {"mkv", "ts", "mp4"}) {
        const QString source = clip(QString("latepicture.%1").arg(container));
        // The script's trims: frames 10 to 31 and 21 to 42 at its 21 frames a second.
        const QString early = clip(QString("late-early-%1.avs").arg(container));
        const QString late = clip(QString("late-late-%1.avs").arg(container));
        ASSERT_TRUE(writeText(early, scriptText(source, 320, 240, 5.0, {}, {"clip = clip.Trim(10, 31)"})));
        ASSERT_TRUE(writeText(late, scriptText(source, 320, 240, 5.0, {}, {"clip = clip.Trim(21, 42)"})));
        const struct
        {
            const char* name;
            QStringList args;
            QString extension;
            bool withLibav = true;
        } jobs[] = {
            {"pair from 0.5 s", QStringList{"-ss", "0.5", "-t", "1", "-i", source} + avi, "avi"},
            {"pair from 1 s", QStringList{"-ss", "1", "-t", "1", "-i", source} + avi, "avi"},
            {"script from 0.48 s", QStringList{"-i", early} + mp4, "mp4"},
            {"script from 1 s", QStringList{"-i", late} + mp4, "mp4"},
            {"sound alone", QStringList{"-ss", "0.5", "-t", "1", "-i", source} + mp3, "mp3"},
            {"sound alone, without libav", QStringList{"-ss", "0.5", "-t", "1", "-i", source} + mp3, "mp3", false},
        };
        for (const auto& job : jobs) {
            SCOPED_TRACE(QString("%1, %2").arg(container, job.name).toStdString());
            QTemporaryDir folder;
            const QString out = folder.filePath("trimmed." + job.extension);
            if (!job.withLibav)
                qputenv("ENCWORK_LIBAVFORMAT", "libavformat-none.so.0");
            const EncworkRun run = runEncwork(job.args + QStringList{out});
            qunsetenv("ENCWORK_LIBAVFORMAT");
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_EQ(failedWords(run), "");
            EXPECT_NEAR(soundSeconds(out), 1.0, 0.2);
        }
    }
}

struct TrimJob
{
    const char* source;
    QStringList trim;
    QString extension;  // AVI and MP3 close a hole in the sound
};

// Each job, with and without libav for the check, converts, with the sound ffmpeg's own trim
// on the output side gives.
void expectTrimsConvert(const std::vector<TrimJob>& jobs)
{
    QTemporaryDir folder;
    for (const TrimJob& job : jobs) {
        const QString& extension = job.extension;
        const QStringList picture = extension == "avi" ? QStringList{"-vcodec", "mpeg4"} : QStringList{"-vn"};
        const QStringList options = QStringList{"-y"} + picture + QStringList{"-acodec", "libmp3lame"};
        const QString reference = folder.filePath("reference." + extension);
        ASSERT_EQ(testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-i",
                                                                clip(job.source)}
                                                        + job.trim + options + QStringList{reference}),
                  0);
        const double expected = soundSeconds(reference);
        for (bool withLibav : {true, false}) {
            SCOPED_TRACE(QString("%1 %2 to %3%4")
                             .arg(job.source, job.trim.join(' '), extension, withLibav ? "" : ", without libav")
                             .toStdString());
            if (!withLibav)
                qputenv("ENCWORK_LIBAVFORMAT", "libavformat-none.so.0");
            const QString out = folder.filePath("trimmed." + extension);
            const EncworkRun run =
                runEncwork(job.trim + QStringList{"-i", clip(job.source)} + options + QStringList{out});
            qunsetenv("ENCWORK_LIBAVFORMAT");
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_EQ(failedWords(run), "");
            EXPECT_NEAR(soundSeconds(out), expected, 0.1);
        }
    }
}

// Sound that stops for a second or two (a camera's dropout, a cut): the trim holds less sound
// than its length.
TEST_F(EncworkJobs, ATrimOfSoundWithAHoleConverts)
{
    expectTrimsConvert({{"hole1.ts", {"-ss", "1", "-t", "5"}, "avi"},
                        {"hole2.ts", {"-t", "7"}, "mp3"},
                        {"hole2.mkv", {"-ss", "1", "-t", "5"}, "avi"},
                        {"hole1.mkv", {"-ss", "0.5"}, "mp3"},
                        {"hole2.mka", {"-ss", "0.5"}, "avi"},
                        {"hole1.mka", {"-t", "7"}, "mp3"}});
}

// Camera clips, each of its own colour and tone (sound at 44.1 kHz, whose AC-3 frames end off
// the picture's times), joined end to end as cat joins them: their
// part files, and a list of them that ffmpeg reads in a row (the reference).
struct ClipRow
{
    QString joined;
    QString list;
};

ClipRow clipRow(const QString& name, const std::vector<double>& seconds)
{
    static const char* const kColours[] = {"red", "blue", "white", "green", "yellow", "black"};
    ClipRow row{g_dir->filePath(name + ".MTS"), g_dir->filePath(name + ".txt")};
    if (QFile::exists(row.joined))
        return row;
    QFile joined(row.joined), list(row.list);
    EXPECT_TRUE(joined.open(QIODevice::WriteOnly) && list.open(QIODevice::WriteOnly));
    for (size_t i = 0; i < seconds.size(); ++i) {
        const QString part = g_dir->filePath(QString("%1-%2.m2ts").arg(name).arg(i));
        const QString duration = QString("duration=%1").arg(seconds[i]);
        EXPECT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QString("color=c=%1:size=160x120:rate=25:").arg(kColours[i % 6]) + duration, "-f", "lavfi", "-i",
                  QString("sine=frequency=%1:").arg(300 + 50 * i) + duration, "-c:v", "libx264",
                  "-preset", "ultrafast", "-g", "25", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1", part}),
                  0);
        QFile file(part);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        joined.write(file.readAll());
        list.write(("file '" + part + "'\n").toUtf8());
    }
    return row;
}

ClipRow clipRowNamed(const QString& name)
{
    if (name == "5+20")
        return clipRow("clips5-20", {5, 20});
    if (name == "10+10")
        return clipRow("clips10-10", {10, 10});
    if (name == "2+40")
        return clipRow("clips2-40", {2, 40});
    if (name == "40+2")
        return clipRow("clips40-2", {40, 2});
    return clipRow("clips20x3", std::vector<double>(20, 3.0));
}

// Clips joined end to end are one movie: a whole conversion keeps each clip's picture with
// its own sound, and a trim anywhere (in the first clip, across a join, in a later clip)
// converts that span of the movie. Each equals ffmpeg's trim of the part files read in a row:
// the sound's length, the pictures' count, each stream's stated length and the colour shown
// at chosen moments.
TEST_F(EncworkJobs, CameraClipsJoinedEndToEndConvertAsOneMovie)
{
    const QStringList avi = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    const QStringList mp4 = {"-vcodec", "libx264", "-acodec", "libfaac"};
    const QStringList mp3 = {"-vn", "-acodec", "libmp3lame"};
    const QMap<QString, QStringList> reference = {{"avi", {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "libmp3lame"}},
                                                  {"mp4", {"-c:v", "libx264", "-c:a", "aac"}},
                                                  {"mp3", {"-vn", "-c:a", "libmp3lame"}}};
    const struct
    {
        const char* clips;
        QStringList trim;
        QString extension;
        std::vector<double> looks;  // moments of the output whose picture is compared
        bool alsoWithoutLibav;
    } jobs[] = {
        {"5+20", {}, "avi", {2.5, 10.0}, false},
        {"5+20", {"-ss", "3", "-t", "6"}, "avi", {1.0, 4.0}, true},
        {"5+20", {"-ss", "8", "-t", "4"}, "mp4", {2.0}, false},
        {"10+10", {}, "mp4", {5.0, 15.0}, false},
        {"10+10", {"-ss", "2", "-t", "15"}, "mp3", {}, true},
        {"10+10", {"-ss", "11", "-t", "5"}, "avi", {2.5}, true},
        {"2+40", {"-ss", "1", "-t", "5"}, "mp4", {0.5, 3.0}, true},
        {"2+40", {"-ss", "0.5", "-t", "1"}, "avi", {0.5}, false},
        {"2+40", {}, "mp3", {}, false},
        {"40+2", {"-ss", "39", "-t", "3"}, "mp3", {}, true},
        {"twenty of 3 s", {"-ss", "40", "-t", "3"}, "avi", {1.0, 2.7}, true},
        {"twenty of 3 s", {}, "mp4", {31.5, 58.5}, false},
    };
    QTemporaryDir folder;
    for (const auto& job : jobs) {
        const ClipRow row = clipRowNamed(job.clips);
        const QString ref = folder.filePath("reference." + job.extension);
        ASSERT_EQ(testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f",
                                                                "concat", "-safe", "0", "-i", row.list}
                                                        + job.trim + reference[job.extension] + QStringList{ref}),
                  0);
        const QStringList options = job.extension == "avi" ? avi : job.extension == "mp4" ? mp4 : mp3;
        for (const bool withLibav : {true, false}) {
            if (!withLibav && !job.alsoWithoutLibav)
                continue;
            SCOPED_TRACE(QString("%1 %2 to %3%4")
                             .arg(job.clips, job.trim.join(' '), job.extension, withLibav ? "" : ", without libav")
                             .toStdString());
            if (!withLibav)
                qputenv("ENCWORK_LIBAVFORMAT", "libavformat-none.so.0");
            const QString out = folder.filePath("converted." + job.extension);
            const EncworkRun run = runEncwork(job.trim + QStringList{"-i", row.joined, "-y"} + options + QStringList{out});
            qunsetenv("ENCWORK_LIBAVFORMAT");
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_EQ(failedWords(run), "");
            if (run.exitCode != 0)
                continue;
            EXPECT_NEAR(soundSeconds(out), soundSeconds(ref), 0.1);
            if (job.extension != "mp3") {
                EXPECT_NEAR(pictureSeconds(out), pictureSeconds(ref), 0.1);
                // Picture and sound apart show as a stream that lasts longer than its frames.
                for (const char* stream : {"v:0", "a:0"})
                    EXPECT_NEAR(testsupport::streamSeconds(out, stream), testsupport::streamSeconds(ref, stream), 0.15)
                        << stream;
            }
            for (double at : job.looks)
                EXPECT_LT(testsupport::meanGreyDifference(testsupport::pictureAt(out, at),
                                                          testsupport::pictureAt(ref, at)),
                          12.0)
                    << "at " << at << " s";
        }
    }
}

// A seek into a program stream lands inside a sound frame, which fails to decode: in joined
// VOBs that is no damage of the source, and a trim says none.
TEST_F(EncworkJobs, ATrimOfJoinedProgramStreamsFindsNoDamage)
{
    QTemporaryDir folder;
    QByteArray joined;
    for (const char* colour : {"red", "blue"}) {
        const QString part = folder.filePath(QString(colour) + ".vob");
        ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QString("color=c=%1:size=160x120:rate=25:duration=12").arg(colour), "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=12", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob",
                  part}), 0);
        QFile file(part);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        joined += file.readAll();
    }
    const QString source = folder.filePath("joined.vob");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(joined) == joined.size());
    file.close();
    const struct
    {
        QStringList trim;
        QStringList options;
        QString extension;
    } jobs[] = {
        {{"-ss", "6", "-t", "4"}, {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi"},
        {{"-ss", "9", "-t", "2"}, {"-vn", "-acodec", "libmp3lame"}, "mp3"},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.trim.join(' ').toStdString());
        const QString out = folder.filePath("trimmed." + job.extension);
        const EncworkRun run = runEncwork(job.trim + QStringList{"-i", source, "-y"} + job.options + QStringList{out});
        EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
        EXPECT_FALSE(run.stderrAll().contains("encwork: note:")) << run.stderrAll().toStdString();
        EXPECT_NEAR(soundSeconds(out), job.trim[3].toDouble(), 0.1);
    }
}

// The length of clips joined end to end is their sum, as the list and the editor read it.
TEST_F(EncworkJobs, TheProbeTellsTheLengthOfJoinedClips)
{
    const struct
    {
        const char* clips;
        const char* length;
    } rows[] = {{"10+10", "00:00:20"}, {"5+20", "00:00:25"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.clips);
        EncworkRun run;
        const encoderoutput::ProbeResult probe = probeThroughPipe(clipRowNamed(r.clips).joined, &run);
        EXPECT_EQ(probe.duration, r.length) << run.stderrAll().toStdString();
        EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
        EXPECT_TRUE(run.stderrAll().contains("Input #0, mpegts")) << run.stderrAll().toStdString();
    }
}

// A transport stream whose picture starts long after its sound, trimmed across the picture's
// start or converted whole: the job reads it from its start, and the picture, which ffmpeg
// does not meet within the seconds it looks at by default, is kept with the sound, however
// late it starts.
TEST_F(EncworkJobs, APictureThatStartsLateInATransportStreamIsKeptWithTheSound)
{
    for (int late : {10, 25}) {
        for (const bool trimmed : {true, false}) {
            SCOPED_TRACE(QString("%1 s late, %2").arg(late).arg(trimmed ? "trimmed" : "whole").toStdString());
            const QString source = clip(QString("late%1s.ts").arg(late));
            QTemporaryDir folder;
            const QString out = folder.filePath("converted.avi");
            const QStringList trim = {"-ss", QString::number(late - 1), "-t", "2"};
            const EncworkRun run = runEncwork((trimmed ? trim : QStringList()) + QStringList{"-i", source, "-y",
                                              "-vcodec", "mpeg4", "-acodec", "libmp3lame", out});
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_EQ(failedWords(run), "");
            // The picture lasts 3 s, the sound 4 s longer than it is late.
            EXPECT_NEAR(pictureSeconds(out), trimmed ? 1.0 : 3.0, 0.2);
            EXPECT_NEAR(soundSeconds(out), trimmed ? 2.0 : late + 4.0, 0.2);
        }
    }
}

// A script that knows no size for its media's picture (a late picture's size, as an older
// probe missed it) leaves the picture out: the job is no finished file without it, and says so.
TEST_F(EncworkJobs, AScriptWithoutAPictureSizeIsNoFinishedJobWhereItsMediaHasAPicture)
{
    const QString script = clip("late-sizeless.avs");
    ASSERT_TRUE(writeText(script, scriptText(clip("late10s.ts"), 0, 0, 14.0, {}, {"clip = clip.Trim(189, 252)"})));
    QTemporaryDir folder;
    const QString out = folder.filePath("converted.avi");
    const EncworkRun run = runEncwork({"-i", script, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(failedWords(run), "the converted file holds no picture, though the input has one");
    EXPECT_FALSE(QFileInfo::exists(out));
}

// ffmpeg runs a second time only for a source whose late picture it would leave out, a
// transport stream; the run it stops says nothing. A Matroska file tells the picture's size in
// its header, and one run keeps its late picture.
TEST_F(EncworkJobs, OnlyAStreamThatWouldLoseALatePictureIsConvertedTwice)
{
    QTemporaryDir tools;
    const QString runs = tools.filePath("runs");
    // An ffmpeg first on PATH that notes each run.
    const QString real = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(real.isEmpty());
    const QString wrapper = tools.filePath("ffmpeg");
    ASSERT_TRUE(writeText(wrapper, QString("#!/bin/sh\necho ffmpeg >> '%1'\nexec '%2' \"$@\"\n").arg(runs, real)));
    ASSERT_TRUE(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const struct
    {
        const char* name;
        QString source;
        int ffmpegRuns;
        double picture, sound;  // seconds kept
    } cases[] = {
        {"Matroska", clip("late10s.mkv"), 1, 3.0, 14.0},
        {"transport stream", clip("late25s.ts"), 2, 3.0, 29.0},
        {"transport stream declaring a picture without packets", clip("nopicture.ts"), 2, 0.0, 20.0},
    };
    const QByteArray path = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(runs);
        const QString out = tools.filePath("converted.avi");
        qputenv("PATH", QFile::encodeName(tools.path()) + ":" + path);
        const EncworkRun run = runEncwork({"-i", c.source, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out});
        qputenv("PATH", path);
        EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
        EXPECT_EQ(failedWords(run), "");
        QFile log(runs);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().count("ffmpeg\n"), c.ffmpegRuns);
        if (c.ffmpegRuns == 2 && c.picture > 0.0)
            EXPECT_FALSE(run.stderrAll().contains("Could not find codec parameters")) << run.stderrAll().toStdString();
        EXPECT_NEAR(pictureSeconds(out), c.picture, 0.2);
        EXPECT_NEAR(soundSeconds(out), c.sound, 0.2);
    }
}

// A job that fails on a file in a folder whose name holds a line feed and a verdict of its
// own: the words name the file, never its path, and the converter reads them as the one
// verdict. A source named by a short relative name that is also one of ffmpeg's words leaves
// those words whole.
TEST_F(EncworkJobs, FailureWordsNameTheFileNotItsPath)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("a\nencwork: failed: forged");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + "/clip.mp4";
    ASSERT_TRUE(QFile::copy(clip("long.mp4"), source));
    const QString text = folder + "/notes.mp4";
    ASSERT_TRUE(writeText(text, "no media here"));
    // A script's line cannot hold a line feed: the paths it names have none.
    const QString logo = "clip = clip.Logo2(\"" + dir.filePath("my logo.png") + "\")";
    const QString badLine = "clip = clip.Eval(\"" + dir.filePath("x.avs") + "\")";
    const QString watermarked = folder + "/logo.avs", bad = folder + "/bad.avs";
    ASSERT_TRUE(writeText(watermarked, scriptText(clip("long.mp4"), 320, 240, 3.0, {}, {logo})));
    ASSERT_TRUE(writeText(bad, scriptText(clip("long.mp4"), 320, 240, 3.0, {}, {badLine})));
    const QString notMedia =
        "the source cannot be read as video or sound (Invalid data found when processing input)";
    const QString plain = dir.filePath("plain");
    ASSERT_TRUE(QDir().mkpath(plain));
    for (const char* word : {"input", "data", "Invalid"})
        ASSERT_TRUE(writeText(plain + "/" + word, "no media here"));
    const struct
    {
        const char* name;
        QString input, output;
        QString words;
        QString runFolder;  // empty: the usual one
    } cases[] = {
        {"watermark", watermarked, folder + "/out.avi",
         "the job cannot be converted (the watermark picture cannot be read)"},
        {"script line", bad, folder + "/out.avi",
         "the job cannot be converted (script line 25 is not part of a converter script)"},
        {"no script", folder + "/gone.avs", folder + "/out.avi",
         "the job cannot be converted (the script cannot be read)"},
        {"extension", source, folder + "/out.xyz", "the job cannot be converted (unknown output format xyz)"},
        {"not media", text, folder + "/out.avi", notMedia},
        {"named input", "input", "out.avi", notMedia, plain},
        {"named data", "data", "out.avi", notMedia, plain},
        {"named Invalid", "Invalid", "out.avi", notMedia, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncworkRun run = runEncwork({"-i", c.input, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", c.output},
                                          kJobTimeoutMs, c.runFolder);
        EXPECT_NE(run.exitCode, 0);
        const QString words = failedWords(run);
        EXPECT_EQ(words.toStdString(), c.words.toStdString()) << run.stderrAll().toStdString();
        EXPECT_FALSE(words.contains(dir.path()));
        EXPECT_FALSE(QFile::exists(QDir(c.runFolder).filePath(c.output)));
    }
}

}  // namespace
