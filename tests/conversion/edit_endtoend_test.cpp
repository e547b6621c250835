// Edits made in the real edit helper, typed into with xdotool, and converted through
// the real encwork and ffmpeg: what the output frames show. Phone clips whose picture is
// stored turned, and camera clips with one key frame, go the whole way: probe, preview,
// snapshot, helper and job.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "framereader.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "player/playershutdown.h"
#include "player/playsteps.h"
#include "profiles/jobrow.h"
#include "support/rowword.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

namespace {

constexpr int kRunTimeoutMs = 180000;
constexpr int kWindowTimeoutMs = 30000;
constexpr int kMp4Format = 2;
constexpr int kDefaultFormat = -1;
constexpr char kAutoSize[] = "Auto";

class EditEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window().show();
        window().clean();
        ui()->PathLine->setText(m_out.path());
    }

    MainWindow& window() { return sharedwindow::window(); }
    Ui::MainWindow* ui() { return window().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{window()}; }
    QTreeWidgetItem* row() { return ui()->treeWidget->topLevelItem(0); }
    testsupport::RowWord word() { return testsupport::rowWord(row(), ui()->textEdit->toPlainText()); }
    QString clip(const QString& name) { return m_clips.filePath(name); }

    // A clip of the lavfi video source given (%1 its length), with sound.
    bool makeClip(const QString& name, const QString& video, int seconds)
    {
        const QString length = QString::number(seconds);
        return testsupport::runCommand(
                   "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              video.arg(length), "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=" + length, "-shortest", "-c:v",
                              "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip(name)})
               == 0;
    }
    // Adds the clip in the format given; a negative format keeps the window's own.
    bool addClip(const QString& name, int format = kMp4Format)
    {
        const QStringList paths = {clip(name)};
        OpenFilesDialog::setChooser([paths](QWidget*, const QString&) { return paths; });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
        if (ui()->treeWidget->topLevelItemCount() != 1)
            return false;
        ui()->treeWidget->setCurrentItem(row());
        if (format >= 0) {
            ui()->ProfileDetails->setCurrentIndex(format);
            window().on_ProfileDetails_activated(format);
        }
        return JobRow::encoderArgs(*row()).contains("-vcodec");
    }

    // Presses an edit button, waits for the helper's window and types steps into it:
    // "key:NAME" presses a key, anything else is typed as text.
    bool edit(QAbstractButton* button, const QString& file, const QStringList& steps)
    {
        // A run leaves the row unchecked, which greys the edit buttons until it is selected.
        row()->setCheckState(CheckColumn, Qt::Checked);
        window().on_treeWidget_itemSelectionChanged();
        if (!button->isEnabled())
            return false;
        button->click();
        const QString title = "^" + QRegularExpression::escape("Edit: " + file) + "$";
        QString id;
        const bool found = testsupport::spinUntil([&] {
            QString out;
            testsupport::runCommand("xdotool", {"search", "--onlyvisible", "--name", title},
                                    &out, 5000);
            id = out.split('\n', Qt::SkipEmptyParts).value(0).trimmed();
            return !id.isEmpty();
        }, kWindowTimeoutMs);
        if (!found)
            return false;
        testsupport::runCommand("xdotool", {"windowfocus", "--sync", id}, nullptr, 5000);
        testsupport::spin(300);
        for (const QString& step : steps) {
            testsupport::runCommand("xdotool", {"windowfocus", "--sync", id}, nullptr, 5000);
            if (step.startsWith("key:"))
                testsupport::runCommand("xdotool", {"key", "--delay", "50", step.mid(4)});
            else
                testsupport::runCommand("xdotool", {"type", "--delay", "50", step});
            testsupport::spin(100);
        }
        return testsupport::spinUntil([&] { return ui()->treeWidget->isEnabled()
                                                   && inspect().checkTimerActive(); },
                                      kWindowTimeoutMs);
    }
    // Converts the one row; returns the output file, copied aside as keep when given.
    QString convert(const QString& keep = {})
    {
        row()->setCheckState(CheckColumn, Qt::Checked);
        window().on_ConvertePushButton_clicked();
        if (!testsupport::spinUntil([&] { return inspect().processMode() != 2; }, kRunTimeoutMs))
            return {};
        const QString output = JobRow::encoderArgs(*row()).last();
        if (keep.isEmpty())
            return output;
        QFile::remove(m_out.filePath(keep));
        QFile::copy(output, m_out.filePath(keep));
        return m_out.filePath(keep);
    }
    // The output's picture at second t.
    QImage frameAt(const QString& file, double t)
    {
        const QString png = m_out.filePath("frame.png");
        QFile::remove(png);
        QString log;
        const int rc = testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-ss",
                                           QString::number(t), "-i", file, "-frames:v", "1", png}, &log);
        if (rc != 0)
            ADD_FAILURE() << file.toStdString() << ": " << log.toStdString();
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    }
    double meanLuma(const QImage& image)
    {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return image.isNull() ? 0 : sum / (image.width() * image.height());
    }
    int whitePixels(const QImage& image, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) > 200;
        return count;
    }
    // Plays the current row, takes a snapshot once a picture shows and returns it.
    QImage snapshot(const QString& folder)
    {
        QString caption;
        const auto answered = testsupport::answerFolderDialog(folder, &caption);
        window().setSnapshotFolder();
        if (!*answered)
            return {};
        using namespace playsteps;
        const QString shot = QDir(folder).filePath("pic0.bmp");
        g_playbackFinished = 0;
        g_playerStopRequested = 0;
        Steps run({{"playing", pictureShown, [&] { ui()->captureButton->click(); }},
                   {"saved", [&] { return QFileInfo::exists(shot); }, endPlayback}});
        window().on_PlayButton_clicked();
        testsupport::spinUntil([&] { return run.finished(); }, kStepTimeoutMs);
        stopCurrentPlayer();
        window().on_StopButton_clicked();
        return QImage(shot).convertToFormat(QImage::Format_RGB32);
    }
    // How long a file's pictures last: its decoded pictures over its frame rate.
    double pictureSeconds(const QString& file)
    {
        QString out;
        testsupport::runCommand("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                            "-show_entries", "stream=nb_read_frames,avg_frame_rate",
                                            "-of", "json", file}, &out);
        const QJsonObject stream = QJsonDocument::fromJson(out.toUtf8()).object()["streams"]
                                       .toArray().first().toObject();
        const QStringList rate = stream["avg_frame_rate"].toString().split('/');
        const double perSecond = rate.size() == 2 && rate[1].toDouble() > 0
                                     ? rate[0].toDouble() / rate[1].toDouble() : 0;
        return perSecond > 0 ? stream["nb_read_frames"].toString().toDouble() / perSecond : 0;
    }
    // How long a file's first sound stream lasts, by its decoded samples.
    double soundSeconds(const QString& file)
    {
        QString out;
        testsupport::runCommand("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                            "stream=sample_rate:frame=nb_samples", "-of", "default=nw=1", file},
                                &out);
        double samples = 0, rate = 0;
        for (const QString& line : out.split('\n')) {
            if (line.startsWith("nb_samples="))
                samples += line.mid(11).toDouble();
            else if (line.startsWith("sample_rate="))
                rate = line.mid(12).toDouble();
        }
        return rate > 0 ? samples / rate : 0;
    }
    double duration(const QString& file)
    {
        QString out;
        testsupport::runCommand("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                            "-of", "json", file}, &out);
        return QJsonDocument::fromJson(out.toUtf8()).object()["format"].toObject()["duration"]
            .toString().toDouble();
    }
    QString videoHashes(const QString& file)
    {
        QString out;
        testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", file,
                                           "-map", "0:v", "-f", "framemd5", "-"}, &out);
        return out.section('\n', 0, -1, QString::SectionSkipEmpty).split('\n')
            .filter(QRegularExpression("^0,")).join('\n');
    }

    QTemporaryDir m_clips;
    QTemporaryDir m_out;
};

TEST_F(EditEndToEnd, ACropTakesTheRedBorderAway)
{
    ASSERT_TRUE(makeClip("e2e_border.mp4",
                         "color=c=red:s=320x240:r=25:d=%1,drawbox=x=40:y=40:w=240:h=160:color=gray:t=fill", 2));
    ASSERT_TRUE(addClip("e2e_border.mp4"));
    ASSERT_TRUE(edit(ui()->editVideo, "e2e_border.mp4",
                     {"40", "key:Tab", "40", "key:Tab", "40", "key:Tab", "40", "key:Return"}));
    const QStringList args = JobRow::encoderArgs(*row());
    for (const char* crop : {"-cropleft", "-croptop", "-cropright", "-cropbottom"})
        EXPECT_EQ(args.value(args.indexOf(crop) + 1), "40") << crop;
    const QString output = convert();
    for (double t : {0.2, 1.0, 1.8}) {
        const QImage frame = frameAt(output, t);
        ASSERT_FALSE(frame.isNull());
        int red = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                red += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        EXPECT_EQ(red, 0) << "at " << t << " s";
    }
}

TEST_F(EditEndToEnd, ATrimFromOneToThreeSecondsLastsTwo)
{
    ASSERT_TRUE(makeClip("e2e_trim.mp4", "testsrc=s=320x240:r=25:d=%1", 5));
    ASSERT_TRUE(addClip("e2e_trim.mp4"));
    ASSERT_TRUE(edit(ui()->editVideo_Trim, "e2e_trim.mp4", {"1", "key:Tab", "3", "key:Return"}));
    EXPECT_EQ(row()->text(OutputColumn), "00:00:02");
    EXPECT_NEAR(duration(convert()), 2.0, 0.2);
}

// A trim of a source damaged 24 to 28 s in: damage before the trim's start is none of the
// job's, and damage within it fails the job, whose row says how much was lost.
TEST_F(EditEndToEnd, DamageOutsideATrimIsNoneOfTheJobs)
{
    ASSERT_EQ(testsupport::runCommand(
                  "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=s=320x240:r=25:d=40", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=40", "-c:v", "mpeg4", "-q:v", "3", "-c:a",
                             "libmp3lame", clip("damaged.avi")}),
              0);
    ASSERT_TRUE(testsupport::damagePictures(clip("damaged.avi"), 24, 28));
    const struct
    {
        const char* from;
        const char* to;
        const char* word;
        const char* said;  // the status cell's words after the file's name
    } cases[] = {
        {"29", "30", "finished", ""},
        {"23", "29", "error", "the source is damaged: "},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_TRUE(addClip("damaged.avi"));
        ASSERT_TRUE(edit(ui()->editVideo_Trim, "damaged.avi", {c.from, "key:Tab", c.to, "key:Return"}));
        const QString output = convert();
        EXPECT_EQ(word(), c.word) << c.from;
        const QString told = ui()->treeWidget->itemWidget(row(), StatusColumn)->toolTip();
        if (*c.said) {
            EXPECT_TRUE(told.startsWith(QString("damaged.avi: ") + c.said)) << told.toStdString();
            EXPECT_TRUE(told.contains(" pictures of stream #0:0 could not be decoded")) << told.toStdString();
            EXPECT_FALSE(QFileInfo::exists(output));
        } else {
            EXPECT_EQ(told.toStdString(), "");
            EXPECT_NEAR(duration(output), 1.0, 0.2);
        }
    }
}

TEST_F(EditEndToEnd, BrightnessRaisesTheLumaAndCancelChangesNothing)
{
    ASSERT_TRUE(makeClip("e2e_gray.mp4", "color=c=0x606060:s=320x240:r=25:d=%1", 2));
    ASSERT_TRUE(addClip("e2e_gray.mp4"));
    const QString plain = convert("plain.mp4");
    const double before = meanLuma(frameAt(plain, 1.0));

    ASSERT_TRUE(edit(ui()->editVideo_Effect, "e2e_gray.mp4", {"key:Escape"}));
    EXPECT_EQ(videoHashes(convert("cancelled.mp4")), videoHashes(plain))
        << "Cancel converts as no edit does";

    ASSERT_TRUE(edit(ui()->editVideo_Effect, "e2e_gray.mp4", {"key:Tab", "30", "key:Return"}));
    EXPECT_EQ(row()->data(NameColumn, FileItemRoles::EditParamsRole).toStringList().value(1), "76.5");
    const double after = meanLuma(frameAt(convert(), 1.0));
    EXPECT_GT(after, before + 30) << before << " -> " << after;
}

TEST_F(EditEndToEnd, AWatermarkPutsWhiteTextInTheBottomRightCorner)
{
    ASSERT_TRUE(makeClip("e2e_black.mp4", "color=c=black:s=320x240:r=25:d=%1", 2));
    ASSERT_TRUE(addClip("e2e_black.mp4"));
    // The output quarter of the picture at the bottom right, whatever size the format gives.
    const auto corner = [](const QImage& image) {
        return QRect(image.width() / 2, image.height() * 3 / 4, image.width() / 2, image.height() / 4);
    };
    const QImage plain = frameAt(convert("plain.mp4"), 1.0);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(whitePixels(plain, corner(plain)), 0);

    ASSERT_TRUE(edit(ui()->editVideo_Effect, "e2e_black.mp4",
                     {"key:Tab", "key:Tab", "key:Tab", "ZELMO", "key:Return"}));
    EXPECT_EQ(row()->data(NameColumn, FileItemRoles::WatermarkRole).toString(), "-watermark ZELMO");
    const QString output = convert();
    for (double t : {0.3, 1.5}) {
        const QImage frame = frameAt(output, t);
        ASSERT_FALSE(frame.isNull());
        EXPECT_GT(whitePixels(frame, corner(frame)), 20) << "at " << t << " s";
        EXPECT_EQ(whitePixels(frame, QRect(0, 0, frame.width() / 2, frame.height() / 2)), 0)
            << "at " << t << " s";
    }
}

// The bordered clip's colours as the edges of a picture show them.
enum Edge { Top, Right, Bottom, Left };
using EdgeColours = std::array<char, 4>;

// r(ed), g(reen), b(lue), y(ellow), the grey inside ("."), or "?".
char colourName(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const auto high = [](int v) { return v > 150; };
    const auto low = [](int v) { return v < 100; };
    if (high(r) && high(g) && low(b))
        return 'y';
    if (high(r) && low(g) && low(b))
        return 'r';
    if (low(r) && high(g) && low(b))
        return 'g';
    if (low(r) && low(g) && high(b))
        return 'b';
    if (std::abs(r - g) < 30 && std::abs(g - b) < 30 && r > 90 && r < 170)
        return '.';
    return '?';
}

// The colours at the middle of each edge, inset pixels inside.
EdgeColours edgeColours(const QImage& image, int inset)
{
    const int w = image.width(), h = image.height();
    return {colourName(image.pixel(w / 2, inset)), colourName(image.pixel(w - 1 - inset, h / 2)),
            colourName(image.pixel(w / 2, h - 1 - inset)), colourName(image.pixel(inset, h / 2))};
}

std::string text(const EdgeColours& colours)
{
    return std::string(colours.begin(), colours.end());
}

// A phone clip tagged with each turn: the window, the preview, the snapshot and the edit
// helper show it upright, a crop of the upright picture takes the sides it names, and
// "Auto" keeps the upright size. Debian's ffmpeg shows a clip tagged "rotate=90" turned a
// quarter counter-clockwise, so its stored top is shown at the left.
TEST_F(EditEndToEnd, TurnedPhoneClipsAreShownCroppedAndConvertedUpright)
{
    const QString plain = clip("bordered.mp4");
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::Bordered, plain, 2));
    const struct
    {
        int tag;
        QSize upright;
        const char* aspect;
        EdgeColours edges;  // top, right, bottom, left of the upright picture
    } cases[] = {
        {0, {320, 240}, "1.333", {'r', 'g', 'b', 'y'}},
        {90, {240, 320}, "0.750", {'g', 'b', 'y', 'r'}},
        {180, {320, 240}, "1.333", {'b', 'y', 'r', 'g'}},
        {270, {240, 320}, "0.750", {'y', 'r', 'g', 'b'}},
    };
    // Left 100, top 10, right 20, bottom 30: only a strip of the top border stays.
    static_assert(testsupport::kBorderPixels > 10 + 2 && testsupport::kBorderPixels < 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString name = QString("turned%1.mp4").arg(c.tag);
        ASSERT_TRUE(testsupport::tagRotation(plain, clip(name), c.tag));
        window().clean();
        ASSERT_TRUE(addClip(name));
        EXPECT_EQ(row()->data(OriginalColumn, FileItemRoles::SourceSizeRole).toString(),
                  QString("%1x%2").arg(c.upright.width()).arg(c.upright.height()));
        EXPECT_EQ(row()->data(OriginalColumn, FileItemRoles::DisplayAspectRole).toString(), c.aspect);

        relayargs::FrameReader reader(clip(name));
        EXPECT_EQ(reader.sourceSize(), c.upright);
        const QImage helper = relayargs::renderFrame(reader.frameAt(0.5, c.upright), 1, 0, 1);
        ASSERT_EQ(helper.size(), c.upright);
        EXPECT_EQ(text(edgeColours(helper, 3)), text(c.edges)) << "in the edit helper";

        QTemporaryDir shots;
        const QImage shot = snapshot(shots.path());
        ASSERT_EQ(shot.size(), c.upright);
        EXPECT_EQ(text(edgeColours(shot, 3)), text(c.edges)) << "in the snapshot";

        ASSERT_TRUE(edit(ui()->editVideo, name, {"100", "key:Tab", "10", "key:Tab", "20",
                                                 "key:Tab", "30", "key:Return"}));
        const QStringList args = JobRow::encoderArgs(*row());
        EXPECT_EQ(args.value(args.indexOf("-cropleft") + 1), "100");
        EXPECT_EQ(args.value(args.indexOf("-cropbottom") + 1), "30");
        ui()->VSize->setCurrentIndex(ui()->VSize->findText(kAutoSize));
        window().on_VSize_activated(ui()->VSize->currentIndex());
        const QImage output = frameAt(convert(), 1.0);
        ASSERT_EQ(output.size(), c.upright) << "\"Auto\" keeps the upright size";
        const EdgeColours croppedEdges = {c.edges[Top], '.', '.', '.'};
        EXPECT_EQ(text(edgeColours(output, 1)), text(croppedEdges)) << "in the converted file";
    }
}

// A camera clip with one key frame, trimmed from 1 s to 4 s in the helper: three seconds of
// pictures come out.
TEST_F(EditEndToEnd, ATrimmedCameraClipKeepsThreeSecondsOfPictures)
{
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::CameraTs, clip("camera.MTS"), 6));
    ASSERT_TRUE(addClip("camera.MTS"));
    ASSERT_TRUE(edit(ui()->editVideo_Trim, "camera.MTS", {"1", "key:Tab", "4", "key:Return"}));
    EXPECT_EQ(row()->text(OutputColumn), "00:00:03");
    const QString output = convert();
    EXPECT_EQ(word(), "finished");
    EXPECT_NEAR(pictureSeconds(output), 3.0, 0.1);
}

// A trim past the end of a clip's picture keeps what the clip holds there, its sound: the
// job finishes and its file stays.
TEST_F(EditEndToEnd, ATrimPastTheEndOfThePictureKeepsTheSound)
{
    ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f",
              "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
              "sine=duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
              clip("shortpicture.mkv")}), 0);
    ASSERT_TRUE(addClip("shortpicture.mkv"));
    ASSERT_TRUE(edit(ui()->editVideo_Trim, "shortpicture.mkv", {"3", "key:Tab", "5", "key:Return"}));
    const QString output = convert();
    EXPECT_EQ(word(), "finished");
    EXPECT_TRUE(QFileInfo::exists(output));
}

// A transport stream whose picture starts 10 or 25 s after its sound, trimmed in the helper
// from a second before the picture's start to two after it and converted to the window's
// own format: the file holds the picture and the sound of the trim. ffprobe's first look
// stops before such a picture and knows no size for it.
TEST_F(EditEndToEnd, ATrimAcrossTheStartOfALatePictureKeepsThePicture)
{
    for (int late : {10, 25}) {
        SCOPED_TRACE(std::to_string(late) + " s late");
        window().clean();
        const QString name = QString("late%1s.ts").arg(late);
        ASSERT_EQ(testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                  "-i", QString("sine=frequency=440:duration=%1").arg(late + 4), "-itsoffset",
                  QString::number(late), "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-map",
                  "1:v", "-map", "0:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts",
                  clip(name)}), 0);
        ASSERT_TRUE(addClip(name, kDefaultFormat));
        EXPECT_EQ(row()->data(OriginalColumn, FileItemRoles::SourceSizeRole).toString(), "320x240");
        ASSERT_TRUE(edit(ui()->editVideo_Trim, name,
                         {QString::number(late - 1), "key:Tab", QString::number(late + 2), "key:Return"}));
        const QString output = convert();
        EXPECT_TRUE(output.endsWith(".avi")) << output.toStdString();
        EXPECT_EQ(word(), "finished");
        // The trim's two seconds of picture, counted at the output's rate; the script converts
        // them at a rate of its own, which leaves fewer frames.
        EXPECT_GT(pictureSeconds(output), 1.5);
        EXPECT_NEAR(soundSeconds(output), 3.0, 0.2);
    }
}

}  // namespace
