// The description of camera clips joined end to end, on files made at test time: every join
// found where the clips were joined, each clip's length, and the movie it opens in ffmpeg.
#include "platform/joinedclips.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

// One clip of its own colour and tone, small and quick to make.
struct Part
{
    double seconds;
    QStringList format;  // ffmpeg's output options
};

const QStringList kTs = {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-c:a", "mp2", "-f", "mpegts"};
const QStringList kCameraTs = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "ac3", "-f", "mpegts",
                               "-mpegts_m2ts_mode", "1"};
const QStringList kVob = {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"};

QString makePart(const Part& part, int number)
{
    static const char* const kColours[] = {"red", "blue", "green", "yellow", "white", "purple"};
    const QString path = g_dir->filePath(QString("part%1-%2-%3").arg(number).arg(part.seconds).arg(part.format.join('_')));
    if (QFile::exists(path))
        return path;
    const QString duration = QString("duration=%1").arg(part.seconds);
    EXPECT_EQ(testsupport::runCommand(
                  "ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        QString("color=c=%1:size=160x120:rate=25:").arg(kColours[number % 6]) + duration,
                                        "-f", "lavfi", "-i",
                                        QString("sine=frequency=%1:sample_rate=48000:").arg(300 + 60 * number) + duration}
                                + part.format + QStringList{path}),
              0);
    return path;
}

// The parts joined end to end with their sizes, as cat joins them.
QString joined(const QString& name, const std::vector<Part>& parts, std::vector<long long>& sizes)
{
    QFile out(g_dir->filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    for (size_t i = 0; i < parts.size(); ++i) {
        QFile in(makePart(parts[i], int(i)));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        sizes.push_back(bytes.size());
        out.write(bytes);
    }
    return out.fileName();
}

double probedSeconds(const QStringList& input)
{
    QString out;
    testsupport::runCommand("ffprobe", QStringList{"-v", "error"} + input
                                           + QStringList{"-show_entries", "format=duration", "-of", "csv=p=0"},
                            &out);
    return out.trimmed().toDouble();
}

QStringList movieInput(const std::string& url)
{
    QStringList input = {"-f", joinedclips::kDemuxer};
    for (const auto& [key, value] : joinedclips::openOptions())
        input << "-" + QString::fromStdString(key) << QString::fromStdString(value);
    return input << "-i" << QString::fromStdString(url);
}

class JoinedClips : public ::testing::Test
{
public:
    static void SetUpTestSuite() { g_dir = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { g_dir.reset(); }
};

std::vector<Part> evenParts(int count, double seconds, const QStringList& format)
{
    return std::vector<Part>(size_t(count), Part{seconds, format});
}

}  // namespace

// Each join lies exactly where the clips were joined, each clip lasts as long as ffprobe
// says of it alone, and the movie lasts their sum.
TEST_F(JoinedClips, EveryJoinIsFoundWhereTheClipsWereJoined)
{
    const struct
    {
        const char* name;
        std::vector<Part> parts;
    } cases[] = {
        {"5 + 20 s", {{5, kTs}, {20, kTs}}},
        {"10 + 10 s", evenParts(2, 10, kTs)},
        {"2 + 40 s", {{2, kTs}, {40, kTs}}},
        {"40 + 2 s", {{40, kTs}, {2, kTs}}},
        {"twenty of 3 s", evenParts(20, 3, kTs)},
        {"five of 1 s", evenParts(5, 1, kTs)},
        {"camera clips with time codes", {{4, kCameraTs}, {6, kCameraTs}, {3, kCameraTs}}},
        {"program streams", {{4, kVob}, {6, kVob}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<long long> sizes;
        const QString path = joined(QString(c.name).replace(' ', '_') + ".mts", c.parts, sizes);
        const std::vector<joinedclips::Clip> clips = joinedclips::clipsOf(path.toStdString());
        ASSERT_EQ(clips.size(), c.parts.size());
        long long start = 0;
        double sum = 0.0;
        for (size_t i = 0; i < clips.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(clips[i].byteStart, start);
            EXPECT_EQ(clips[i].byteEnd, start + sizes[i]);
            EXPECT_NEAR(clips[i].length, probedSeconds({makePart(c.parts[i], int(i))}), 0.05);
            start += sizes[i];
            sum += clips[i].length;
        }
        EXPECT_NEAR(probedSeconds(movieInput(joinedclips::movieUrl(path.toStdString(), clips))), sum, 0.05);
    }
}

// A file of one clip is no row of clips, whatever its times do; nor is any other file, and a
// pipe is never opened (its one reader is the job).
TEST_F(JoinedClips, OneClipAndOtherFilesAreNoRowOfClips)
{
    const QString wrapped = g_dir->filePath("wrapped.ts");
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                                                 makePart({20, kTs}, 0), "-c", "copy", "-output_ts_offset", "95430",
                                                 "-f", "mpegts", wrapped}),
              0);
    const QString jump = g_dir->filePath("jump.ts");
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i",
                                                 makePart({6, kTs}, 1), "-c", "copy", "-output_ts_offset", "30",
                                                 "-f", "mpegts", jump}),
              0);
    std::vector<long long> sizes;
    const QString jumpForward = joined("jumpforward.ts", {{6, kTs}}, sizes);
    {
        QFile out(jumpForward), later(jump);
        ASSERT_TRUE(out.open(QIODevice::Append) && later.open(QIODevice::ReadOnly));
        out.write(later.readAll());
    }
    const QString mp4 = g_dir->filePath("clip.mp4");
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                 "testsrc=size=160x120:duration=3", mp4}),
              0);
    const QString pipe = g_dir->filePath("pipe.ts");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"one clip", makePart({20, kTs}, 0)},
        {"times that wrap past 2^33", wrapped},
        {"times that jump forward", jumpForward},
        {"one program stream", makePart({4, kVob}, 0)},
        {"MP4", mp4},
        {"a pipe", pipe},
        {"no file", g_dir->filePath("missing.ts")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(joinedclips::clipsOf(c.path.toStdString()).empty());
    }
}

// The movie's list names the file by its absolute path, whatever the name holds.
TEST_F(JoinedClips, TheMovieOpensWhateverTheFileIsNamed)
{
    std::vector<long long> sizes;
    const QString source = joined("plain.mts", evenParts(2, 2, kTs), sizes);
    const QString folder = g_dir->filePath("it's, a [folder] with blanks");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QString("clip's, \"one\" 'two'.mts"), QString::fromUtf8("Öffnung ,, \\ #1 ñ.MTS"),
                                QString("subfile,,start,0,end,1,,:x.mts")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + "/" + name;
        ASSERT_TRUE(QFile::copy(source, path));
        const std::vector<joinedclips::Clip> clips = joinedclips::clipsOf(path.toStdString());
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_NEAR(probedSeconds(movieInput(joinedclips::movieUrl(path.toStdString(), clips))),
                    clips[0].length + clips[1].length, 0.05);
        // A name relative to the working folder.
        const QString here = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder));
        const std::string url = joinedclips::movieUrl(name.toStdString(), clips);
        ASSERT_TRUE(QDir::setCurrent(g_dir->path()));
        EXPECT_NEAR(probedSeconds(movieInput(url)), clips[0].length + clips[1].length, 0.05);
        QDir::setCurrent(here);
    }
}
