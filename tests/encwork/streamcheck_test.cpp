// The check of a finished job's file against its sources, on files made at test time.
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
        {"unreadable source", text, text, text, ""},
        {"source declares streams without packets", headerOnly, headerOnly, text, ""},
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

}  // namespace
