// What the real encwork makes of songs with a cover, of sources that carry less than they
// declare, of damaged and piped sources, and how its verdict, exit status and output file
// agree.
#include "conversion/encoderoutput.h"
#include "encworkrun.h"
#include "platform/jobverdict.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <sys/stat.h>

using namespace encworktest;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QString path(const QString& name)
{
    return g_dir->filePath(name);
}

bool ffmpeg(const QStringList& args, const QString& out)
{
    return testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args
                                                 + QStringList{out})
        == 0;
}

const QStringList kPicture = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=%1"};
const QStringList kSound = {"-f", "lavfi", "-i", "sine=frequency=440:duration=%1"};

QStringList picture(double seconds)
{
    QStringList args = kPicture;
    args[3] = args[3].arg(seconds);
    return args;
}

QStringList sound(double seconds)
{
    QStringList args = kSound;
    args[3] = args[3].arg(seconds);
    return args;
}

// A five-second song with its cover as an attached picture: in its ID3 tag, an MP4 file's
// cover atom or a Matroska attachment. Debian's ffmpeg drops attachments from WebM, so the
// .webm song is Matroska under that name, as the demuxer reads both alike.
QString song(const QString& codec = "mjpeg", const QString& size = "300x300", const QString& container = "mp3")
{
    const QString out = path(QString("song_%1_%2.%3").arg(codec, size, container));
    if (QFile::exists(out))
        return out;
    const QStringList cover = {"-f", "lavfi", "-i", "testsrc=size=" + size + ":duration=1"};
    if (container == "mp3") {
        EXPECT_TRUE(ffmpeg(sound(5) + cover + QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:v", codec,
                                                          "-disposition:v", "attached_pic", "-c:a", "libmp3lame",
                                                          "-id3v2_version", "3"},
                           out));
    } else if (container == "mkv" || container == "webm") {
        const QString picture = path("cover_" + size + ".jpg");
        EXPECT_TRUE(ffmpeg(cover + QStringList{"-frames:v", "1"}, picture));
        EXPECT_TRUE(ffmpeg(sound(5) + QStringList{"-attach", picture, "-metadata:s:t", "mimetype=image/jpeg", "-c:a",
                                                  container == "webm" ? "libopus" : "aac", "-f", "matroska"},
                           out));
    } else {
        EXPECT_TRUE(ffmpeg(sound(5) + cover + QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:v", codec,
                                                          "-disposition:v", "attached_pic", "-c:a", "aac"},
                           out));
    }
    return out;
}

// A 40-second MPEG-4 AVI at 25 pictures per second whose pictures from..to seconds in are
// damaged.
QString damagedAvi(int from, int to)
{
    const QString clean = path("forty.avi");
    if (!QFile::exists(clean))
        EXPECT_TRUE(ffmpeg(picture(40) + sound(40) + QStringList{"-c:v", "mpeg4", "-q:v", "3", "-c:a", "libmp3lame"},
                           clean));
    const QString out = path(QString("forty_damaged_%1_%2.avi").arg(from).arg(to));
    if (!QFile::exists(out)) {
        EXPECT_TRUE(QFile::copy(clean, out));
        EXPECT_TRUE(testsupport::damagePictures(out, from, to));
    }
    return out;
}

// What the converter reads of a job: whether a decode error showed and whether it ended.
struct Reading
{
    int decodeErrors = 0;
    bool ended = false;
};

Reading readingOf(const EncworkRun& run)
{
    Reading reading;
    for (const auto& chunk : chunksOf(run)) {
        reading.decodeErrors += chunk.kind == encoderoutput::ConversionChunk::DecodeError;
        reading.ended = reading.ended || chunk.jobEnded;
    }
    return reading;
}

class EncworkVerdicts : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_dir = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { g_dir.reset(); }
};

// One conversion of a song with its cover: how the song is made, the job and what it keeps.
struct CoverCase
{
    const char* name;
    const char* codec;      // of the cover
    const char* size;       // of the cover
    const char* container;  // of the song
    QStringList trim;       // before "-i"
    const char* extension;  // of the output
    QStringList options;    // after "-y"
    bool picture;           // the output keeps a picture
    double seconds;         // of sound, and of picture when kept
    double pictureSlack;
};

void PrintTo(const CoverCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<CoverCase> coverCases()
{
    const QStringList mp3 = {"-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2"};
    const QStringList aac = {"-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2"};
    const QStringList x264 = {"-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0"};
    const QStringList mpeg4 = {"-vcodec", "mpeg4"};
    const QStringList whole;
    const QStringList small = {"-s", "320x240"};
    return {
        {"mp4", "mjpeg", "300x300", "mp3", whole, "mp4",
         QStringList{"-s", "320x240", "-b", "768K", "-r", "29.97"} + x264 + aac, true, 5.0, 0.25},
        {"mp4_odd_png_cover_at_source_size", "png", "301x301", "mp3", whole, "mp4", QStringList{"-s", ""} + x264 + aac,
         true, 5.0, 0.25},
        {"mov", "mjpeg", "300x300", "mp3", whole, "mov", QStringList{"-s", "640x480", "-b", "768K"} + x264 + aac, true,
         5.0, 0.25},
        {"3gp", "mjpeg", "300x300", "mp3", whole, "3gp",
         {"-s", "176x144", "-r", "15", "-vcodec", "h263", "-acodec", "libfaac", "-ar", "22050", "-ac", "1"}, true, 5.0,
         0.25},
        {"3g2", "mjpeg", "300x300", "mp3", whole, "3g2", QStringList{"-s", "176x144", "-r", "15"} + mpeg4 + aac, true,
         5.0, 0.25},
        {"avi", "mjpeg", "300x300", "mp3", whole, "avi", QStringList{"-s", "320x240", "-r", "25"} + mpeg4 + mp3, true,
         5.0, 0.25},
        {"mkv", "mjpeg", "300x300", "mp3", whole, "mkv", small + x264 + mp3, true, 5.0, 0.25},
        {"mpg", "mjpeg", "300x300", "mp3", whole, "mpg",
         {"-s", "352x288", "-r", "25", "-vcodec", "mpeg1video", "-acodec", "mp2"}, true, 5.0, 0.25},
        {"ts", "mjpeg", "300x300", "mp3", whole, "ts", {"-s", "720x576", "-vcodec", "mpeg2video", "-acodec", "mp2"},
         true, 5.0, 0.25},
        {"flv", "mjpeg", "300x300", "mp3", whole, "flv", small + QStringList{"-vcodec", "flv"} + mp3, true, 5.0, 0.25},
        {"wmv", "mjpeg", "300x300", "mp3", whole, "wmv", {"-s", "320x240", "-vcodec", "wmv2", "-acodec", "wmav2"},
         true, 5.0, 0.25},
        {"asf", "mjpeg", "300x300", "mp3", whole, "asf", {"-s", "320x240", "-vcodec", "wmv3", "-acodec", "wmav2"},
         true, 5.0, 0.25},
        {"song_in_mp4_to_mp4", "mjpeg", "300x300", "mp4", whole, "mp4", small + x264 + aac, true, 5.0, 0.25},
        {"song_in_m4a_to_mp4", "png", "300x300", "m4a", whole, "mp4", small + x264 + aac, true, 5.0, 0.25},
        {"song_in_m4b_to_avi", "mjpeg", "300x300", "m4b", whole, "avi", small + mpeg4 + mp3, true, 5.0, 0.25},
        {"song_in_mkv_to_mp4", "mjpeg", "300x300", "mkv", whole, "mp4", small + x264 + aac, true, 5.0, 0.25},
        {"song_in_webm_to_mkv", "mjpeg", "300x300", "webm", whole, "mkv", small + x264 + mp3, true, 5.0, 0.25},
        {"mp3_sound_only", "mjpeg", "300x300", "mp3", whole, "mp3", QStringList{"-vn"} + mp3, false, 5.0, 0},
        {"m4a_sound_only", "mjpeg", "300x300", "mp3", whole, "m4a", QStringList{"-vn"} + aac, false, 5.0, 0},
        {"wav_sound_only", "mjpeg", "300x300", "mp3", whole, "wav", {"-vn", "-acodec", "pcm_s16le"}, false, 5.0, 0},
        // The picture lasts as long as the part of the song kept.
        {"mp4_trimmed", "mjpeg", "300x300", "mp3", {"-ss", "2", "-t", "2"}, "mp4", small + x264 + aac, true, 2.0,
         0.15},
    };
}

// Each conversion is a case of its own, so the runner can run them side by side.
class EncworkCovers : public EncworkVerdicts, public ::testing::WithParamInterface<CoverCase>
{};

TEST_P(EncworkCovers, ASongWithACoverConvertsWithItsWholeSound)
{
    const CoverCase& c = GetParam();
    const QString input = song(c.codec, c.size, c.container);
    ASSERT_FALSE(HasFailure()) << "the song could not be made";
    const QString out = path(QString("cover_%1.%2").arg(c.name, c.extension));
    const EncworkRun run = runEncwork(c.trim + QStringList{"-i", input, "-y"} + c.options + QStringList{out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    EXPECT_TRUE(readingOf(run).ended);
    EXPECT_NEAR(testsupport::streamSeconds(out, "a:0"), c.seconds, 0.15);
    if (c.picture) {
        // A still picture for the whole song, not one frame.
        EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), c.seconds, c.pictureSlack);
        EXPECT_EQ(probeFile(out).value("video.width").toInt() % 2, 0);
    } else {
        EXPECT_EQ(testsupport::streamSeconds(out, "v:0"), 0.0);
    }
}

// Numbered cases printed by name: the test runner then lists each by its name.
INSTANTIATE_TEST_SUITE_P(Formats, EncworkCovers, ::testing::ValuesIn(coverCases()));

// A job is judged by what its source carries within the part the job converts, not by what
// the source declares.
TEST_F(EncworkVerdicts, TheCheckAsksOnlyForWhatTheSourceCarriesWithinTheJob)
{
    // Picture for three seconds, a sound track declared without a single packet.
    const QString silent = path("declared_sound.mkv");
    ASSERT_TRUE(ffmpeg(picture(3) + sound(1) + QStringList{"-filter_complex", "[1:a]atrim=start=5[a]", "-map",
                                                          "0:v", "-map", "[a]", "-c:v", "mpeg4", "-c:a", "mp2"},
                       silent));
    // Sound for two seconds of six; picture for one second of six.
    const QString shortSound = path("short_sound.mkv");
    ASSERT_TRUE(ffmpeg(picture(6) + sound(2) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, shortSound));
    const QString shortPicture = path("short_picture.mkv");
    ASSERT_TRUE(ffmpeg(picture(1) + sound(6) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, shortPicture));
    const QString av = path("av.mkv");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, av));

    const QStringList avi = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    const struct
    {
        const char* name;
        QStringList args;  // the list less its output
        const char* extension;
        bool succeeds;
        const char* said;  // what an error says
    } cases[] = {
        {"sound declared without packets", QStringList{"-i", silent, "-y"} + avi, "avi", true, ""},
        {"trim after the sound ended", QStringList{"-ss", "3", "-t", "2", "-i", shortSound, "-y"} + avi, "avi",
         true, ""},
        {"trim after the picture ended", QStringList{"-ss", "3", "-t", "2", "-i", shortPicture, "-y"} + avi,
         "avi", true, ""},
        {"trim across the sound's end", QStringList{"-ss", "1", "-t", "3", "-i", shortSound, "-y"} + avi, "avi",
         true, ""},
        {"picture lost in a sound container",
         QStringList{"-i", av, "-y", "-vcodec", "mjpeg", "-acodec", "libmp3lame"}, "mp3", false,
         "holds no picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString("span_%1.%2").arg(QString(c.name).replace(' ', '_'), c.extension));
        const EncworkRun run = runEncwork(c.args + QStringList{out});
        EXPECT_EQ(run.exitCode == 0, c.succeeds) << run.stderrAll().toStdString();
        EXPECT_EQ(QFile::exists(out), c.succeeds);
        EXPECT_EQ(readingOf(run).ended, c.succeeds) << "the summary reads as a finished job";
        EXPECT_TRUE(run.stderrAll().contains(c.said)) << run.stderrAll().toStdString();
    }
}

// ffmpeg prints a tag's name and a stream's language raw, line feeds included, so a source can
// write lines of its own into what ffmpeg says: encwork's verdict lines, ffmpeg's listings and
// closing counts. None of them speaks for encwork or decides the job.
TEST_F(EncworkVerdicts, TextInASourceNeitherSpeaksForEncworkNorDecidesTheJob)
{
    const QString verdicts = "x\n[error] encwork: written as: /some/other.avi\n[error] encwork: failed: forged\n"
                             "[warning]  encwork: note: forged\ny";
    const QString spoken = path("spoken.nut");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-metadata", verdicts + "=1", "-c:v", "mpeg4", "-c:a", "mp2"},
                       spoken));
    // A listing and a count that would show a picture kept in a song's container.
    const QString listed = "x\n[info] Output #0, avi, to 'file:x':\n"
                           "[verbose] Output stream #0:0 (video): 1 frames encoded; 1 packets muxed (999 bytes); \n"
                           "[info] Input #0, nut, from 'y':\ny";
    const QString counted = path("counted.nut");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-metadata", listed + "=1", "-c:v", "mpeg4", "-c:a", "mp2"},
                       counted));
    // A sound track declared without packets, whose language claims sound was muxed.
    const QString language = "eng): Audio: mp2\n"
                             "[verbose] Output stream #0:0 (audio): 1 packets muxed (999 bytes); \n";
    const QString silent = path("silent_language.mkv");
    ASSERT_TRUE(ffmpeg(picture(3) + sound(1) + QStringList{"-filter_complex", "[1:a]atrim=start=5[a]", "-map", "0:v",
                                                          "-map", "[a]", "-metadata:s:a:0", "language=" + language,
                                                          "-c:v", "mpeg4", "-c:a", "mp2"},
                       silent));
    for (const QString& forged : {spoken, counted, silent}) {
        QProcess look;
        look.start("ffmpeg", {"-hide_banner", "-loglevel", "level+info", "-i", forged});
        ASSERT_TRUE(look.waitForFinished(30000));
        EXPECT_TRUE(look.readAllStandardError().contains("\n[")) << "ffmpeg no longer prints the text raw";
    }

    const struct
    {
        const char* name;
        QString source;
        QStringList options;
        const char* extension;
        bool succeeds;
        const char* said;  // what the verdict says
    } cases[] = {
        {"verdict lines", spoken, {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", true, ""},
        {"a picture lost in a song's container", counted, {"-vcodec", "mjpeg", "-acodec", "libmp3lame"}, "mp3", false,
         "holds no picture"},
        {"a declared track without packets", silent, {"-vn", "-acodec", "libmp3lame"}, "mp3", false,
         "holds neither picture nor sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString("forged_%1.%2").arg(QString(c.name).replace(' ', '_'), c.extension));
        const EncworkRun run = runEncwork(QStringList{"-i", c.source, "-y"} + c.options + QStringList{out});
        const std::string said = run.stderrAll().toStdString();
        EXPECT_EQ(run.exitCode == 0, c.succeeds) << said;
        EXPECT_EQ(QFile::exists(out), c.succeeds);
        EXPECT_TRUE(run.stderrAll().contains(c.said)) << said;
        int failedLines = 0;
        for (const auto& chunk : chunksOf(run)) {
            EXPECT_NE(chunk.kind, encoderoutput::ConversionChunk::WrittenAs) << said;
            EXPECT_NE(chunk.kind, encoderoutput::ConversionChunk::Note) << said;
            EXPECT_FALSE(chunk.text.contains("forged") && chunk.kind == encoderoutput::ConversionChunk::Failed) << said;
            failedLines += chunk.kind == encoderoutput::ConversionChunk::Failed;
        }
        EXPECT_EQ(failedLines, c.succeeds ? 0 : 1) << said;
    }
}

// Without libavformat the check says so once and goes on with ffprobe: the same verdicts, also
// on damage within a trim's span. A good job over a whole source needs neither: ffmpeg's own
// words show what it kept.
TEST_F(EncworkVerdicts, WithoutLibavformatTheCheckSaysSoAndStillJudges)
{
    const QString av = path("plain.mkv");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, av));
    const QString shortSound = path("ended_sound.mkv");
    ASSERT_TRUE(ffmpeg(picture(6) + sound(2) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, shortSound));
    const QString damaged = damagedAvi(24, 28);
    qputenv("ENCWORK_LIBAVFORMAT", "libavformat-none.so.0");
    const struct
    {
        const char* name;
        QStringList args;
        const char* extension;
        bool succeeds;
    } cases[] = {
        {"good job", {"-i", av, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", true},
        {"trim after the sound ended",
         {"-ss", "3", "-t", "2", "-i", shortSound, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", true},
        {"picture lost", {"-i", av, "-y", "-vcodec", "mjpeg", "-acodec", "libmp3lame"}, "mp3", false},
        {"trim after the damage",
         {"-ss", "28.5", "-t", "1", "-i", damaged, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", true},
        {"trim over the damage",
         {"-ss", "23", "-t", "6", "-i", damaged, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", false},
        {"trim after a song's end",
         {"-ss", "6", "-t", "2", "-i", song(), "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame"}, "avi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString("nolib_%1.%2").arg(QString(c.name).replace(' ', '_'), c.extension));
        const EncworkRun run = runEncwork(c.args + QStringList{out});
        EXPECT_EQ(run.exitCode == 0, c.succeeds) << run.stderrAll().toStdString();
        EXPECT_EQ(QFile::exists(out), c.succeeds);
        // Said with the check of the written file, which a job failed for its damage never gets to.
        const qsizetype notices = run.stderrAll().count("libavformat-none.so.0 cannot be loaded");
        EXPECT_LE(notices, 1);
        const bool wholeSource = c.args.first() == "-i";
        if (c.succeeds)
            EXPECT_EQ(notices, wholeSource ? 0 : 1) << run.stderrAll().toStdString();
    }
    qunsetenv("ENCWORK_LIBAVFORMAT");
}

// A named pipe is read once, by ffmpeg: the check must not take its data first.
TEST_F(EncworkVerdicts, APipeAsTheSourceConverts)
{
    const QString clip = path("piped.ts");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"},
                       clip));
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess writer;
    writer.start("sh", {"-c", "exec cat \"$0\" > \"$1\"", clip, fifo});
    ASSERT_TRUE(writer.waitForStarted(10000));

    const QString out = path("piped.avi");
    QElapsedTimer clock;
    clock.start();
    const EncworkRun run = runEncwork({"-i", fifo, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out}, 60000);
    EXPECT_LT(clock.elapsed(), 60000) << "encwork hung on the pipe";
    EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), 2.0, 0.2);
    EXPECT_NEAR(testsupport::streamSeconds(out, "a:0"), 2.0, 0.2);
    if (!writer.waitForFinished(10000)) {
        writer.kill();
        writer.waitForFinished(5000);
    }
}

// ffmpeg cannot seek in a pipe, and its length is unknown before the job: the trim is
// decoded up to, and only the written file can tell that it started after the end. A file
// without a packet is an error, and none is left.
TEST_F(EncworkVerdicts, APipeTrimmedKeepsOnlyItsSpan)
{
    const QString clip = path("short piped.ts");
    ASSERT_TRUE(ffmpeg(picture(2) + sound(2) + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"},
                       clip));
    const struct
    {
        const char* start;
        double seconds;  // negative: the job fails
    } cases[] = {{"1", 1.0}, {"50", -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        QTemporaryDir folder;
        const QString fifo = folder.filePath("pipe");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess writer;
        writer.start("sh", {"-c", "exec cat \"$0\" > \"$1\"", clip, fifo});
        ASSERT_TRUE(writer.waitForStarted(10000));

        const QString out = folder.filePath("trimmed.avi");
        const EncworkRun run = runEncwork(
            {"-ss", c.start, "-t", "5", "-i", fifo, "-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out}, 120000);
        if (c.seconds >= 0.0) {
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), c.seconds, 0.2);
        } else {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(run.stderrAll().contains("encwork: failed: the trim starts after the end of the source"))
                << run.stderrAll().toStdString();
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{"pipe"});
        }
        if (!writer.waitForFinished(10000)) {
            writer.kill();
            writer.waitForFinished(5000);
        }
    }
}

// A raw H.264 stream carries no times: a seek in it fails and ffmpeg keeps nothing, so a trim
// reads it from its start. A raw MPEG-2 stream, whose times ffmpeg reads, trims alike.
TEST_F(EncworkVerdicts, ARawPictureStreamTrimmedKeepsItsSpan)
{
    const QString h264 = path("raw.h264");
    ASSERT_TRUE(ffmpeg(picture(5) + QStringList{"-c:v", "libx264", "-f", "h264"}, h264));
    const QString mpeg2 = path("raw.m2v");
    ASSERT_TRUE(ffmpeg(picture(5) + QStringList{"-c:v", "mpeg2video"}, mpeg2));
    const struct
    {
        QString source;
        QStringList span;
        double seconds;  // negative: the job fails
    } cases[] = {
        {h264, {"-ss", "1", "-t", "2"}, 2.0}, {h264, {"-ss", "3"}, 2.0},  {h264, {"-ss", "9", "-t", "2"}, -1.0},
        {mpeg2, {"-ss", "1", "-t", "2"}, 2.0}, {mpeg2, {"-ss", "3"}, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QFileInfo(c.source).fileName() + " " + c.span.join(' ')).toStdString());
        QTemporaryDir folder;
        const QString out = folder.filePath("trimmed.avi");
        const EncworkRun run = runEncwork(c.span + QStringList{"-i", c.source, "-y", "-vcodec", "mpeg4", "-acodec",
                                                               "libmp3lame", out});
        if (c.seconds >= 0.0) {
            EXPECT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
            EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), c.seconds, 0.1);
        } else {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(QDir(folder.path()).isEmpty());
        }
    }
}

// Damage that cost more than a quarter of a stream's pictures within the part the job
// converts is an error that leaves no file; damage that ffmpeg skips with a complete file
// left is a success that tells what was lost, and damage before a trim's start is none of the
// job's. Status, lines and file agree.
TEST_F(EncworkVerdicts, ADamagedSourceIsAnErrorOnlyWhenMuchOfItIsLost)
{
    // Motion JPEG pictures with noise in their bytes: about two thirds of them decode.
    const QString clean = path("pictures.avi");
    ASSERT_TRUE(ffmpeg(picture(4) + sound(4) + QStringList{"-c:v", "mjpeg", "-q:v", "3", "-c:a", "libmp3lame"},
                       clean));
    const QString brokenAvi = path("broken.avi");
    ASSERT_TRUE(ffmpeg({"-i", clean, "-c", "copy", "-bsf:v", "noise=amount=250"}, brokenAvi));
    // 4 KiB overwritten at 30, 50 and 70 % of an MP4.
    const QString damagedMp4 = path("damaged.mp4");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6", "-f", "lavfi", "-i",
                        "sine=duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac"},
                       damagedMp4));
    {
        QFile file(damagedMp4);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QRandomGenerator noise(7);
        for (const double at : {0.3, 0.5, 0.7}) {
            QByteArray bytes(4096, 0);
            for (char& b : bytes)
                b = char(noise.bounded(256));
            file.seek(qint64(file.size() * at));
            file.write(bytes);
        }
    }
    // The key frame before 28.5 s lies after the damage: the trimmed part decodes whole.
    const QString damagedMiddle = damagedAvi(24, 28);
    const QString script = path("damaged_trim.avs");
    ASSERT_TRUE(writeText(script, scriptText(damagedMiddle, 320, 240, 40.0, {}, {"clip = clip.Trim(599, 620)"})));
    const QByteArray note = jobverdict::kNotePrefix;

    const struct
    {
        const char* name;
        QStringList input;  // the list before "-y"
        bool oldFile;       // a file of the output's name stood there before the job
        bool succeeds;
        double seconds;     // of picture and sound in a finished job's file
        QByteArray said;    // what the job says of the damage; empty: nothing
    } cases[] = {
        {"avi lost a third", {"-i", brokenAvi}, false, false, 0, "pictures of stream #0:0 could not be decoded"},
        {"avi lost a third, older output kept", {"-i", brokenAvi}, true, false, 0, "the source is damaged: "},
        {"mp4 damaged in three places", {"-i", damagedMp4}, false, true, 6.0, note + "the source is damaged: "},
        {"trim after the damage", {"-ss", "28.5", "-t", "1", "-i", damagedMiddle}, false, true, 1.0, ""},
        {"script trim after the damage", {"-i", script}, false, true, 1.0, ""},
        {"trim over the damage", {"-ss", "23", "-t", "6", "-i", damagedMiddle}, false, false, 0,
         "the source is damaged: 100 of 150 pictures of stream #0:0 could not be decoded\n"},
        {"last fifth damaged", {"-i", damagedAvi(32, 40)}, false, true, 40.0,
         note + "the source is damaged: 200 of 1000 pictures of stream #0:0 could not be decoded; "
                "the rest was converted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString("damage_%1.avi").arg(QString(c.name).replace(' ', '_').remove(',')));
        const QByteArray old = "the user's own file";
        if (c.oldFile)
            ASSERT_TRUE(writeText(out, QString::fromLatin1(old)));
        const EncworkRun run =
            runEncwork(c.input + QStringList{"-y", "-vcodec", "mpeg4", "-acodec", "libmp3lame", out});
        const QByteArray said = run.stderrAll();
        const Reading reading = readingOf(run);
        EXPECT_EQ(run.exitCode == 0, c.succeeds) << said.toStdString();
        EXPECT_EQ(reading.decodeErrors > 0, !c.succeeds) << said.toStdString();
        EXPECT_EQ(reading.ended, c.succeeds);
        if (c.said.isEmpty())
            EXPECT_FALSE(said.contains("the source is damaged")) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        for (const QByteArray& line : said.split('\n')) {
            if (line.contains("the source is damaged"))
                EXPECT_FALSE(line.contains(QFile::encodeName(g_dir->path()))) << "no path in " << line.toStdString();
        }
        if (c.succeeds) {
            EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), c.seconds, 0.3);
            EXPECT_NEAR(testsupport::streamSeconds(out, "a:0"), c.seconds, 0.3);
        } else if (c.oldFile) {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), old);
        } else {
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

}  // namespace
