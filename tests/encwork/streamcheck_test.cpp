// The check of a finished job's file against its sources, and the question whether a
// source's only picture is a cover, on files made at test time.
#include "containerlook.h"
#include "coverquestion.h"
#include "streamcheck.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs ffmpeg quietly with lavfi sources; true when it wrote the file.
bool make(const QStringList& args, const QString& path)
{
    return testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"}
                                                 + args + QStringList{path}) == 0;
}

TEST(StreamCheck, TheWrittenFileMustKeepThePictureAndSoundItsSourcesHad)
{
    QTemporaryDir dir;
    const QString both = dir.filePath("both.mkv"), sound = dir.filePath("sound.mka"),
                  picture = dir.filePath("picture.mkv"), covered = dir.filePath("covered.mp3"),
                  text = dir.filePath("text.mp4"), headerOnly = dir.filePath("empty.mkv"),
                  stream = dir.filePath("dvd.mpg"), shortSound = dir.filePath("shortsound.mkv");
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
        {"span after the sound ended", shortSound, shortSound, picture, "", {1.5, 1.0}},
        {"span after the sound ended, to the end", shortSound, shortSound, picture, "", {1.5, -1.0}},
        {"span across the sound's end", shortSound, shortSound, picture, "holds no sound", {0.5, 2.0}},
        {"span before the picture", picture, picture, sound, "holds no picture", {0.0, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encwork::StreamCheck check;
        check.readSources(c.pictureSource.toStdString(), c.soundSource.toStdString(), c.span);
        const std::string why = check.lacking(c.written.toStdString());
        if (*c.lacking)
            EXPECT_NE(why.find(c.lacking), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
}

// The look at a file's own header answers the cover question only for a file that shows a
// picture of its own, and never turns a song's cover into one: a cover, in any container, is
// still found by libav and lasts as long as the song.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        if (!c.args.isEmpty())
            ASSERT_TRUE(make(c.args, path));
        EXPECT_EQ(encwork::showsPictureOfItsOwn(path.toStdString()), c.ownPicture);
        const double seconds = encwork::coverLength(path.toStdString(), {});
        if (c.cover)
            EXPECT_NEAR(seconds, 2.0, 0.2);
        else
            EXPECT_LT(seconds, 0.0);
    }
}

}  // namespace
