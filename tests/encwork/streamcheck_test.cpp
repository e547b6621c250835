// The check of a finished job's file against its sources, and the question whether a
// source's only picture is a cover, on files made at test time.
#include "classicoutput.h"
#include "containerlook.h"
#include "coverquestion.h"
#include "encworkrun.h"
#include "jobplan.h"
#include "mediacheck.h"
#include "streamcheck.h"
#include "platform/joinedclips.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Runs ffmpeg quietly with lavfi sources; true when it wrote the file.
bool make(const QStringList& args, const QString& path)
{
    return testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"}
                                                 + args + QStringList{path}) == 0;
}

quint32 boxSize(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

// Where the box named name lies within data[from, to), after skipping as many boxes of that
// name; -1 when there is none.
qsizetype findBox(const QByteArray& data, qsizetype from, qsizetype to, const char* name, int skip = 0)
{
    for (qsizetype at = from; at + 8 <= to && boxSize(data, at) >= 8; at += boxSize(data, at)) {
        if (data.mid(at + 4, 4) == name && skip-- == 0)
            return at;
    }
    return -1;
}

// An MP4 file with bytes added at the end of one of its tracks (counted from 0), the track
// and the movie box grown to hold them; empty when the file has no such track. The movie
// box must follow the media data, whose offsets then hold, as ffmpeg writes it.
QByteArray withTrackEnding(QByteArray data, int track, const QByteArray& ending)
{
    const qsizetype movie = findBox(data, 0, data.size(), "moov");
    if (movie < 0 || findBox(data, 0, movie, "mdat") < 0)
        return {};
    const qsizetype at = findBox(data, movie + 8, movie + boxSize(data, movie), "trak", track);
    if (at < 0)
        return {};
    data.insert(at + boxSize(data, at), ending);
    for (qsizetype grown : {at, movie})
        qToBigEndian<quint32>(boxSize(data, grown) + quint32(ending.size()), data.data() + grown);
    return data;
}

// A two-second song whose only picture is a chapter-picture track, as enhanced podcasts
// carry: a one-frame 'vide' track first, then the sound, whose track names the picture
// track for its chapters. firstTrackEnding goes at the end of the picture track's box.
// ffmpeg writes no chapter reference, so the file is patched.
QString chapterPictureSong(const QTemporaryDir& dir, const QString& name, const QByteArray& firstTrackEnding = {})
{
    const QString plain = dir.filePath("twotracks.mp4");
    if (!QFile::exists(plain)
        && !make({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=1:duration=1", "-f", "lavfi", "-i", "sine=duration=2",
                  "-map", "0:v", "-map", "1:a", "-c:v", "mjpeg", "-c:a", "aac"},
                 plain))
        return {};
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // tref holding chap, which names track 1.
    const QByteArray chapters = QByteArray::fromHex("00000014" "74726566" "0000000c" "63686170" "00000001");
    const QByteArray data = withTrackEnding(withTrackEnding(in.readAll(), 1, chapters), 0, firstTrackEnding);
    const QString path = dir.filePath(name);
    QFile out(path);
    if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return {};
    return path;
}

TEST(StreamCheck, TheWrittenFileMustKeepThePictureAndSoundItsSourcesHad)
{
    QTemporaryDir dir;
    const QString both = dir.filePath("both.mkv"), sound = dir.filePath("sound.mka"),
                  picture = dir.filePath("picture.mkv"), covered = dir.filePath("covered.mp3"),
                  text = dir.filePath("text.mp4"), headerOnly = dir.filePath("empty.mkv"),
                  stream = dir.filePath("dvd.mpg"), shortSound = dir.filePath("shortsound.mkv"),
                  latePicture = dir.filePath("latepicture.mkv"), tinySound = dir.filePath("tiny.mka");
    const QStringList testsrc = {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=1"};
    const QStringList sine = {"-f", "lavfi", "-i", "sine=duration=1"};
    ASSERT_TRUE(make(testsrc + sine + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, both));
    ASSERT_TRUE(make(sine + QStringList{"-c:a", "mp2"}, sound));
    ASSERT_TRUE(make(testsrc + QStringList{"-c:v", "mpeg4"}, picture));
    // A program stream has no header: its streams show only once packets are read.
    ASSERT_TRUE(make(testsrc + sine + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, stream));
    // An MP3 with its cover: the cover is no picture the output has to keep.
    ASSERT_TRUE(make(sine + testsrc + QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:v",
                     "png", "-disposition:v", "attached_pic", "-c:a", "libmp3lame"}, covered));
    // Streams declared, no packet written: what a seek past a stream's end leaves.
    ASSERT_TRUE(make(testsrc + sine + QStringList{"-ss", "5", "-c:v", "mpeg4", "-c:a", "mp2"}, headerOnly));
    // Three seconds of picture, the first second with sound.
    ASSERT_TRUE(make(QStringList{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=3"} + sine
                     + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, shortSound));
    // Five seconds of sound whose picture starts at 2 s: a seek follows the picture.
    const QString fiveSeconds = dir.filePath("five.mka"), threeSeconds = dir.filePath("three.mkv");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "sine=duration=5", "-c:a", "aac"}, fiveSeconds));
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=3", "-c:v", "libx264"},
                     threeSeconds));
    ASSERT_TRUE(make({"-i", fiveSeconds, "-itsoffset", "2", "-i", threeSeconds, "-map", "1:v", "-map", "0:a", "-c",
                      "copy"}, latePicture));
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "sine=duration=0.1", "-c:a", "mp2"}, tinySound));
    // Sound that stops from 3 s to 5 s, and the same trimmed to AVI, which closes the hole.
    const QString hole = dir.filePath("hole.mkv"), holeClosed = dir.filePath("holeclosed.avi");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=10", "-f", "lavfi", "-i",
                      "sine=duration=10", "-af", "aselect='not(between(t,3,5))'", "-c:v", "mpeg4", "-c:a", "mp2"},
                     hole));
    ASSERT_TRUE(make({"-i", hole, "-ss", "1", "-t", "5", "-c:v", "mpeg4", "-c:a", "libmp3lame"}, holeClosed));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("not media\n");
    textFile.close();

    const struct
    {
        const char* name;
        QString pictureSource, soundSource, written;
        const char* lacking;  // empty when the file counts
        encwork::Span span;
    } cases[] = {
        {"both kept", both, both, both, ""},
        {"picture lost", both, both, sound, "holds no picture"},
        {"sound lost", both, both, picture, "holds no sound"},
        {"picture of a program stream lost", stream, stream, sound, "holds no picture"},
        {"program stream kept", both, both, stream, ""},
        {"streams without packets", both, both, headerOnly, "holds neither picture nor sound"},
        {"unreadable result", both, both, text, "holds neither picture nor sound"},
        {"picture left out on purpose", {}, both, sound, ""},
        {"sound from another file", picture, sound, both, ""},
        {"cover art", covered, covered, sound, ""},
        {"unreadable source", text, text, sound, ""},
        {"source declares streams without packets", headerOnly, headerOnly, sound, ""},
        // Nothing asked of the sources, yet a file without a packet is no result.
        {"unreadable source, nothing written", text, text, headerOnly, "holds neither picture nor sound"},
        {"span after the source's end, nothing written", both, both, headerOnly,
         "the trim starts after the end of the source", {5.0, 1.0}},
        // What the job made itself for such a span is none of the source's.
        {"span after the source's end, something written", both, both, both,
         "the trim starts after the end of the source", {5.0, 1.0}},
        {"span after a song's end, its cover written", covered, covered, picture,
         "the trim starts after the end of the source", {5.0, 1.0}},
        {"span after the end of a source not read, something written", text, text, sound, "", {5.0, 1.0}},
        {"span after the sound ended", shortSound, shortSound, picture, "", {1.5, 1.0}},
        {"span after the sound ended, to the end", shortSound, shortSound, picture, "", {1.5, -1.0}},
        {"span across the sound's end", shortSound, shortSound, picture, "holds no sound", {0.5, 2.0}},
        {"span before the picture", picture, picture, sound, "holds no picture", {0.0, 0.5}},
        {"span inside the sound before a late picture", latePicture, latePicture, sound, "", {0.5, 1.0}},
        {"span inside the sound before a late picture, to the end", latePicture, latePicture, latePicture, "",
         {1.0, -1.0}},
        // What a seek that landed at the picture leaves: the sound's last tenth of a second.
        {"a small part of the sound within the span", latePicture, latePicture, tinySound,
         "holds 0.1 s of sound, though the source holds 1.0 s within the trim", {0.5, 1.0}},
        {"a small part of the sound to the end", latePicture, latePicture, both,
         "holds 1.0 s of sound, though the source holds 4.0 s within the trim", {1.0, -1.0}},
        {"span inside the sound before a late picture, sound lost", latePicture, latePicture, picture,
         "holds no sound", {1.0, 1.0}},
        // The hole holds no sound, which a file without the hole's times does not lack.
        {"span over a hole in the sound", hole, hole, holeClosed, "", {1.0, 5.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encwork::StreamCheck check;
        check.setSources({c.pictureSource.toStdString()}, {c.soundSource.toStdString()}, c.span);
        check.readSources();
        const std::string why = check.lacking(c.written.toStdString());
        if (*c.lacking)
            EXPECT_NE(why.find(c.lacking), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
}

// Bytes this process has read so far.
qint64 bytesRead()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The check of a trim to a long source's end reads a few seconds of the trim beside the job,
// not all of it.
TEST(StreamCheck, AChecksReadingOfATrimToTheEndIsShort)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("long.mts");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=120", "-f", "lavfi", "-i",
                      "sine=duration=120", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "2M", "-c:a", "ac3",
                      "-f", "mpegts"},
                     source));
    const qint64 size = QFileInfo(source).size();
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "picture and sound" : "sound alone");
        const qint64 before = bytesRead();
        encwork::StreamCheck check;
        check.setSources({withPicture ? source.toStdString() : std::string()}, {source.toStdString()}, {10.0, -1.0});
        check.readSources();
        ASSERT_TRUE(check.waitForSources([] { return false; }, 10));
        EXPECT_LT(bytesRead() - before, size / 5);
    }
}

// What ffmpeg itself says of a job passes it without a second reading only where it shows
// every kind the job keeps of what its sources declare, from ffmpeg's real words on files
// made here; every other job has its file checked.
TEST(ToldStreams, FfmpegsOwnWordsPassOnlyAWholeJobThatMuxedEveryDeclaredKind)
{
    QTemporaryDir dir;
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"};
    const QStringList sound = {"-f", "lavfi", "-i", "sine=duration=2"};
    const QString av = dir.filePath("av.mkv");
    ASSERT_TRUE(make(picture + sound + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"}, av));
    // A sound track without a single packet, and the same with a tag that reads as a count
    // (NUT keeps a tag's name as it is).
    const QStringList silentTrack = {"-filter_complex", "[1:a]atrim=start=5[a]", "-map", "0:v", "-map", "[a]",
                                     "-c:v", "mpeg4", "-c:a", "mp2"};
    const QString silent = dir.filePath("silent.mkv");
    ASSERT_TRUE(make(picture + sound + silentTrack, silent));
    const QString tagged = dir.filePath("tagged.nut");
    ASSERT_TRUE(make(picture + sound + silentTrack
                         + QStringList{"-metadata", "Output stream #0:1 (audio)=40 packets muxed"},
                     tagged));
    const QString song = dir.filePath("song.mp3");
    ASSERT_TRUE(make(sound + QStringList{"-f", "lavfi", "-i", "testsrc=size=64x64:duration=1", "-map", "0", "-map",
                                         "1", "-frames:v", "1", "-c:v", "mjpeg", "-disposition:v", "attached_pic",
                                         "-c:a", "libmp3lame"},
                     song));

    const QStringList toAvi = {"-c:v", "mpeg4", "-c:a", "libmp3lame", "-f", "avi"};
    const struct
    {
        const char* name;
        QString source;
        QStringList output;  // ffmpeg's output options
        bool keepsPicture;
        double spanLength;
        bool told;
    } cases[] = {
        {"picture and sound", av, toAvi, true, -1.0, true},
        {"sound alone, the picture left out", av, {"-vn", "-c:a", "libmp3lame", "-f", "mp3"}, false, -1.0, true},
        {"a trim", av, toAvi, true, 1.0, false},
        {"a picture a sound container drops", av, {"-c:v", "mjpeg", "-c:a", "libmp3lame", "-f", "mp3"}, true, -1.0,
         false},
        {"a picture a sound container keeps as a cover", av,
         {"-map", "0:v", "-map", "0:a", "-c:v", "mjpeg", "-c:a", "libmp3lame", "-f", "mp3"}, true, -1.0, false},
        {"a declared track without packets", silent, toAvi, true, -1.0, false},
        // FLAC's encoder ends with an empty packet of its own.
        {"a declared track without packets, its sound alone", silent, {"-vn", "-c:a", "flac", "-f", "flac"}, false,
         -1.0, false},
        {"a tag that reads as a count", tagged, toAvi, true, -1.0, false},
        {"a song's cover", song, toAvi, true, -1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = QStringList{"-nostdin", "-hide_banner", "-loglevel", "level+verbose", "-y", "-i",
                                             c.source} + c.output + QStringList{dir.filePath("out")};
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", args);
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0);
        const QByteArray words = ffmpeg.readAllStandardError();
        encwork::OutputTranslator translator([](const std::string&) {});
        translator.feed(words.constData(), size_t(words.size()));
        translator.flush();
        encwork::JobPlan plan;
        plan.inputs.push_back({c.source.toStdString(), c.spanLength >= 0.0});
        plan.pictureSource = c.keepsPicture ? c.source.toStdString() : std::string();
        plan.soundSource = c.source.toStdString();
        plan.spanLength = c.spanLength;
        EXPECT_EQ(translator.told().showKept(plan), c.told) << words.toStdString();
    }
}

// The probe looks again only where its first listing holds a picture of unknown size: then
// from the picture's first packet on, with ffprobe told to look past it. Every other listing
// costs no look at all.
TEST(LatePictureProbe, LooksAgainOnlyForAPictureOfUnknownSize)
{
    QTemporaryDir dir;
    const std::string media = dir.filePath("media.ts").toStdString();
    QFile file(QString::fromStdString(media));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const encwork::Args probe = {"ffprobe", "-show_entries", "stream", "file:" + media};
    const std::string sized = "[STREAM]\ncodec_type=video\nwidth=320\nheight=240\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=audio\n[/STREAM]\n";
    const std::string unsized = "[STREAM]\ncodec_type=video\nwidth=0\nheight=0\n[/STREAM]\n"
                                "[STREAM]\ncodec_type=audio\n[/STREAM]\n";
    const std::string cover = "[STREAM]\ncodec_type=video\nwidth=0\nDISPOSITION:attached_pic=1\n[/STREAM]\n";
    const std::string firstPacket = "[PACKET]\ndts_time=11.4\n[/PACKET]\n[FORMAT]\nstart_time=1.4\n[/FORMAT]\n";
    const struct
    {
        const char* name;
        std::string first;
        std::string packets;  // the look for the picture's start
        std::string expected;
        size_t looks;
    } cases[] = {
        {"a known size", sized, firstPacket, sized, 0},
        {"sound alone", "[STREAM]\ncodec_type=audio\n[/STREAM]\n", firstPacket,
         "[STREAM]\ncodec_type=audio\n[/STREAM]\n", 0},
        {"a cover", cover, firstPacket, cover, 0},
        {"a late picture", unsized, firstPacket, sized, 2},
        {"no picture packet", unsized, "[FORMAT]\nstart_time=1.4\n[/FORMAT]\n", unsized, 1},
    };
    for (const auto& c : cases) {
        std::vector<encwork::Args> asked;
        const std::string listing = encwork::listingPastLatePicture(media, probe, c.first, [&](const encwork::Args& a) {
            asked.push_back(a);
            return asked.size() == 1 ? c.packets : sized;
        });
        EXPECT_EQ(listing, c.expected) << c.name;
        ASSERT_EQ(asked.size(), c.looks) << c.name;
        if (c.looks == 2) {
            // 10 s from the file's start, and 5 s past it.
            const encwork::Args expected = {"ffprobe", "-show_entries", "stream", "-analyzeduration", "15000000",
                                            "-probesize", "1073741824", "file:" + media};
            EXPECT_EQ(asked[1], expected) << c.name;
        }
    }
}

// Where an MPEG stream's picture starts is read from the file's start, up to a minute and a
// half into it: a picture later than that, or one declared without packets, counts as none,
// and the rest of a long file is not read. Other containers are not looked at.
TEST(PictureStart, AnMpegStreamsLatePictureIsFoundWithinItsStart)
{
    QTemporaryDir dir;
    const auto late = [&](const QString& name, int seconds, const QStringList& format) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(make(QStringList{"-f", "lavfi", "-i", QString("sine=duration=%1").arg(seconds + 3), "-itsoffset",
                                     QString::number(seconds), "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=2", "-map", "1:v", "-map", "0:a",
                                     "-c:v", "mpeg2video", "-c:a", "mp2"} + format,
                         path));
        return path;
    };
    const QString none = dir.filePath("none.ts");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                      "sine=duration=200", "-filter_complex", "[0:v]trim=start=5[v]", "-map", "[v]", "-map", "1:a",
                      "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"},
                     none));
    const QStringList ts = {"-f", "mpegts"};
    // ffmpeg would give a program stream's picture its sound's start: the late picture is
    // copied from a transport stream, told to look past it.
    const QString program = dir.filePath("late10.vob");
    ASSERT_TRUE(make({"-analyzeduration", "20M", "-i", late("late10.ts", 10, ts), "-map", "0", "-c", "copy", "-f", "vob"},
                     program));
    const struct
    {
        const char* name;
        QString path;
        double start;  // negative: none
    } cases[] = {
        {"transport stream, 25 s late", late("late25.ts", 25, ts), 25.0},
        {"camera transport stream, 60 s late", late("late60.m2ts", 60, {"-f", "mpegts", "-mpegts_m2ts_mode", "1"}),
         60.0},
        {"program stream, 10 s late", program, 10.0},
        {"picture past the look", late("late120.ts", 120, ts), -1.0},
        {"picture declared without packets", none, -1.0},
        {"Matroska", late("late25.mkv", 25, {"-f", "matroska"}), -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = encwork::mpegPictureStart(c.path.toStdString());
        if (c.start < 0.0)
            EXPECT_LT(start, 0.0);
        else
            EXPECT_NEAR(start, c.start, 0.5);
        EXPECT_EQ(encwork::isMpegStream(c.path.toStdString()), std::string(c.name) != "Matroska");
    }
    // A sound-only trim asks whether the picture starts after the trim's start: the stream's
    // own word answers where its picture starts well before, and libav reads the rest.
    const std::string late25 = cases[0].path.toStdString();
    EXPECT_TRUE(encwork::pictureStartsAfter(late25, 24.5));
    EXPECT_FALSE(encwork::pictureStartsAfter(late25, 27.0));
    EXPECT_TRUE(encwork::pictureStartsAfter(cases[3].path.toStdString(), 60.0));
}

// A packet that ends where a trim starts holds nothing of it, also when its end comes a
// microsecond late from rounding; one that reaches into the trim, or starts in it, does.
TEST(StreamCheck, APacketEndingWhereTheSpanStartsHoldsNothingOfIt)
{
    const encwork::Span span{40.0, 5.0};
    const struct
    {
        const char* name;
        double from, to;
        bool within;
    } cases[] = {
        {"ends at the start", 39.984762, 40.0, false},
        {"ends at the start, rounded up", 39.984762, 40.000001, false},
        {"ends a millisecond in", 39.985, 40.001, true},
        {"starts at the start", 40.0, 40.04, true},
        {"no length, at the start", 40.0, 40.0, true},
        {"starts at the end", 45.0, 45.04, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encwork::inSpan(c.from, c.to, span), c.within);
    }
}

// The look at a file's own header answers the cover question only for a file that shows a
// picture of its own, as libav reads it, and never turns a song's cover into one: a cover, in
// any container, is still found by libav and lasts as long as the song.
TEST(CoverQuestion, OnlyAPictureOfItsOwnIsAnsweredFromTheHeader)
{
    QTemporaryDir dir;
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2"};
    const QStringList sine = {"-f", "lavfi", "-i", "sine=duration=2"};
    const QStringList video = picture + sine + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"};
    const QStringList cover = sine + QStringList{"-f", "lavfi", "-i", "testsrc=size=64x64:duration=1", "-map", "0",
                                                 "-map", "1", "-frames:v", "1", "-c:v", "png", "-disposition:v",
                                                 "attached_pic"};
    const QString chapters = dir.filePath("chapters.txt");
    QFile chapterFile(chapters);
    ASSERT_TRUE(chapterFile.open(QIODevice::WriteOnly));
    chapterFile.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=one\n");
    chapterFile.close();
    const QString coverImage = dir.filePath("cover.png");
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1"}, coverImage));
    QFile text(dir.filePath("text.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not media\n");
    text.close();
    // The zero some QuickTime writers end a list with, and a box that overruns its track:
    // libav reads on past both to the chapter reference.
    ASSERT_FALSE(chapterPictureSong(dir, "chapter picture.mp4").isEmpty());
    ASSERT_FALSE(chapterPictureSong(dir, "after a terminator.mp4", QByteArray(4, '\0')).isEmpty());
    ASSERT_FALSE(
        chapterPictureSong(dir, "after a malformed track.mp4", QByteArray::fromHex("00000100" "66726565")).isEmpty());
    // An AVI stream whose header says picture ('vids') and whose format says DivX subtitles.
    const QString aviPath = dir.filePath("subtitles.avi");
    ASSERT_TRUE(make(video, aviPath));
    QFile avi(aviPath);
    ASSERT_TRUE(avi.open(QIODevice::ReadWrite));
    const QByteArray aviData = avi.readAll();
    // The format's code within the first stream format's bitmap header.
    const qsizetype compression = aviData.indexOf("strf") + 8 + 16;
    ASSERT_GT(compression, 24);
    ASSERT_TRUE(avi.seek(compression));
    ASSERT_EQ(avi.write("DXSA"), 4);
    avi.close();

    const struct
    {
        const char* name;
        QStringList args;
        bool ownPicture;  // what the header look says
        bool cover;       // what the question answers: a cover's length, else negative
    } cases[] = {
        {"video.mp4", video, true, false},
        {"faststart.mp4", video + QStringList{"-movflags", "+faststart"}, true, false},
        {"video.mov", video, true, false},
        {"video.avi", video, true, false},
        {"video.ts", video, true, false},
        {"camera.mts", picture + sine + QStringList{"-c:v", "libx264", "-c:a", "ac3", "-mpegts_m2ts_mode", "1"},
         true, false},
        {"video.mpg", picture + sine + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, true, false},
        // Chapters name a track of their own: the look leaves the file to libav.
        {"chapters.mp4", picture + sine + QStringList{"-i", chapters, "-map", "0", "-map", "1", "-map_metadata", "2",
                                                     "-c:v", "mpeg4", "-c:a", "aac"},
         false, false},
        {"video.mkv", video, true, false},
        {"sound.ts", sine + QStringList{"-c:a", "mp2"}, false, false},
        {"song.mp3", cover + QStringList{"-c:a", "libmp3lame"}, false, true},
        {"song.mkv", sine + QStringList{"-attach", coverImage, "-metadata:s:t", "mimetype=image/png", "-c:a", "aac"},
         false, true},
        {"song.m4a", cover + QStringList{"-c:a", "aac"}, false, true},
        {"song.mp4", cover + QStringList{"-c:a", "aac"}, false, true},
        {"text.mp4", {}, false, false},
        {"chapter picture.mp4", {}, false, true},
        {"after a terminator.mp4", {}, false, true},
        {"after a malformed track.mp4", {}, false, true},
        {"subtitles.avi", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        if (!c.args.isEmpty())
            ASSERT_TRUE(make(c.args, path));
        const bool ownPicture = encwork::showsPictureOfItsOwn(path.toStdString());
        EXPECT_EQ(ownPicture, c.ownPicture);
        const encwork::LibavPictures pictures = encwork::libavPictures(path.toStdString());
        if (ownPicture)
            EXPECT_TRUE(pictures.own) << "libav finds no picture of its own";
        const double seconds = encwork::coverLength(path.toStdString(), {});
        if (c.cover)
            EXPECT_NEAR(seconds, 2.0, 0.2);
        else
            EXPECT_LT(seconds, 0.0);
    }
}

// A job keeps a chapter-picture track that ends with a terminator as a still picture for the
// whole song, as it keeps any cover.
TEST(CoverQuestion, AChapterPictureAfterATerminatorLastsAsLongAsTheSong)
{
    QTemporaryDir dir;
    const QString song = chapterPictureSong(dir, "song.mp4", QByteArray(4, '\0'));
    ASSERT_FALSE(song.isEmpty());
    const QString out = dir.filePath("song.avi");
    const encworktest::EncworkRun run = encworktest::runEncwork(
        {"-i", song, "-y", "-s", "320x240", "-r", "25", "-vcodec", "mpeg4", "-acodec", "libmp3lame", "-ar", "44100",
         "-ab", "128K", "-ac", "2", out});
    ASSERT_EQ(run.exitCode, 0) << run.stderrAll().toStdString();
    EXPECT_NEAR(testsupport::streamSeconds(out, "a:0"), 2.0, 0.15);
    EXPECT_NEAR(testsupport::streamSeconds(out, "v:0"), 2.0, 0.25);
}

}  // namespace

namespace {

// Whether args name the concat demuxer's option before the input.
bool readsAsMovie(const encwork::Args& args)
{
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-f" && args[i + 1] == joinedclips::kDemuxer)
            return true;
    }
    return false;
}

}  // namespace

// The plan decides once how each source is read: clips joined end to end as one movie, whole
// or trimmed, whose seek is asked of the movie; a stream whose times wrap, or any other file,
// with a seek when trimmed and from its start when whole.
TEST(JobPlan, ClipsJoinedEndToEndAreReadAsOneMovieAndAWrapIsSought)
{
    QTemporaryDir dir;
    const QStringList ts = {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"};
    const QString part = dir.filePath("part.ts");
    ASSERT_TRUE(make(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                                 "sine=duration=6"} + ts, part));
    const QString wrapped = dir.filePath("wrapped.ts");
    ASSERT_TRUE(make({"-i", part, "-c", "copy", "-output_ts_offset", "95440", "-f", "mpegts"}, wrapped));
    const QString joined = dir.filePath("joined.ts");
    {
        QFile out(joined), in(part);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        out.write(bytes + bytes);
    }
    const struct
    {
        const char* name;
        QString source;
        bool trimmed;
        encwork::Reading reading;
    } cases[] = {
        {"joined, trimmed", joined, true, encwork::Reading::Clips},
        {"joined, whole", joined, false, encwork::Reading::Clips},
        {"wrapping, trimmed", wrapped, true, encwork::Reading::Seek},
        {"wrapping, whole", wrapped, false, encwork::Reading::FromStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool askedOfMovie = false;
        const encwork::SeekPoint seekPoint = [&](const encwork::Source& media, double seconds) {
            askedOfMovie = media.movie();
            return seconds - 0.5;
        };
        const encwork::Args trim = c.trimmed ? encwork::Args{"-ss", "8", "-t", "2"} : encwork::Args{};
        encwork::Args classic = trim;
        for (const char* arg : {"-i", "", "-vcodec", "mpeg4", "-acodec", "libmp3lame", ""})
            classic.push_back(arg);
        classic[trim.size() + 1] = c.source.toStdString();
        classic.back() = dir.filePath("out.avi").toStdString();
        const encwork::JobPlan plan = encwork::planJob(classic, ".", seekPoint);
        ASSERT_EQ(plan.error, "");
        ASSERT_FALSE(plan.inputs.empty());
        EXPECT_EQ(plan.inputs.front().reading, c.reading);
        EXPECT_EQ(readsAsMovie(plan.ffmpegArgs), c.reading == encwork::Reading::Clips);
        EXPECT_EQ(plan.sourceOf(c.source.toStdString()).movie(), c.reading == encwork::Reading::Clips);
        EXPECT_EQ(askedOfMovie, c.trimmed && c.reading == encwork::Reading::Clips);
    }
}
