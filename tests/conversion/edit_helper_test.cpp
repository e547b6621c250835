// The edit helper's window in-process, and its program's argument check.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "editargs.h"
#include "editdialog.h"
#include "support/testsupport.h"

using namespace relayargs;

namespace {

class EditHelper : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip(), 4));
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::TextAsMp4, broken()));
    }
    static void TearDownTestSuite() { delete s_dir; }
    static QString clip() { return s_dir->filePath("clip.mp4"); }
    static QString broken() { return s_dir->filePath("text.mp4"); }
    static QString picture() { return s_dir->filePath("avsifile0.png"); }

    static QStringList args(const QString& media, const QStringList& values, const QString& page,
                            const QString& watermark = {})
    {
        QStringList list = {"-fileNa", media};
        list << values << "20" << page << picture() << "-1";
        if (!watermark.isNull())
            list << watermark;
        return list;
    }
    static EditRequest request(const QStringList& list)
    {
        EditRequest r;
        QString error;
        EXPECT_TRUE(parseArguments(list, r, error)) << error.toStdString();
        return r;
    }
    template <typename T>
    static T* field(EditDialog& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    // Runs the window, lets action act on it once shown and returns its line.
    static QByteArray run(EditDialog& dialog, const std::function<void(EditDialog&)>& action)
    {
        testsupport::onNextModal([&](QWidget*) { action(dialog); });
        return runEdit(dialog);
    }

    static QTemporaryDir* s_dir;
};

QTemporaryDir* EditHelper::s_dir = nullptr;

const QStringList kEdited = {"8", "4", "16", "12", "10", "-20", "30", "1", "3"};

TEST_F(EditHelper, EachPageOpensWithTheGivenValuesAndItsFirstFieldFocused)
{
    const char* const firstFields[] = {"cropLeft", "trimStart", "saturation"};
    for (int page = 0; page < 3; ++page) {
        EditDialog dialog(request(args(clip(), kEdited, QString::number(page), "-watermark Hi there")));
        EXPECT_EQ(dialog.windowTitle(), "Edit: clip.mp4");
        dialog.show();
        ASSERT_TRUE(testsupport::spinUntil([&] { return dialog.isActiveWindow(); }, 5000));
        EXPECT_EQ(dialog.findChild<QTabWidget*>()->currentIndex(), page);
        ASSERT_TRUE(dialog.focusWidget());
        EXPECT_EQ(dialog.focusWidget()->objectName(), firstFields[page]);
        EXPECT_EQ(field<QSpinBox>(dialog, "cropLeft")->value(), 8);
        EXPECT_EQ(field<QSpinBox>(dialog, "cropTop")->value(), 4);
        EXPECT_EQ(field<QSpinBox>(dialog, "cropRight")->value(), 16);
        EXPECT_EQ(field<QSpinBox>(dialog, "cropBottom")->value(), 12);
        EXPECT_EQ(field<QLabel>(dialog, "keptSize")->text(), "Kept: 296×224");
        EXPECT_EQ(field<QSpinBox>(dialog, "saturation")->value(), 10);
        EXPECT_EQ(field<QSpinBox>(dialog, "brightness")->value(), -20);
        EXPECT_EQ(field<QSpinBox>(dialog, "contrast")->value(), 30);
        EXPECT_EQ(field<QLineEdit>(dialog, "trimStart")->text(), "00:00:01");
        EXPECT_EQ(field<QLineEdit>(dialog, "trimEnd")->text(), "00:00:03");
        EXPECT_EQ(field<QLineEdit>(dialog, "watermark")->text(), "Hi there");
        EXPECT_TRUE(dialog.hasPreview());
        EXPECT_FALSE(field<QLabel>(dialog, "cropPreview")->pixmap().isNull());
        dialog.reject();
    }
}

TEST_F(EditHelper, TabWalksOnlyTheFieldsAndSelectsTheirText)
{
    EditDialog dialog(request(args(clip(), kEdited, "0")));
    dialog.show();
    ASSERT_TRUE(testsupport::spinUntil([&] { return dialog.isActiveWindow(); }, 5000));
    QStringList walked;
    for (int i = 0; i < 4; ++i) {
        walked << dialog.focusWidget()->objectName();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, QStringList({"cropLeft", "cropTop", "cropRight", "cropBottom"}));
    testsupport::spin(50);
    auto* left = field<QSpinBox>(dialog, "cropLeft");
    left->setFocus(Qt::TabFocusReason);
    testsupport::spin(50);
    QTest::keyClicks(dialog.focusWidget(), "40");
    EXPECT_EQ(left->value(), 40) << "typing replaces the selected value";
    dialog.reject();
}

TEST_F(EditHelper, OkAndCancelPrintTheirLines)
{
    {
        EditDialog dialog(request(args(clip(), kEdited, "2", "-watermark Hi")));
        const QByteArray line = run(dialog, [](EditDialog& d) { d.reject(); });
        EXPECT_EQ(line, "result -ss 1 -t 2 -cropleft 8 -croptop 4 -cropright 16 -cropbottom 12 "
                        "-saturation 10 -brightness -20 -contrast 30 -drop 0 -watermark Hi\n");
    }
    {
        // Rounded percents, an end past the start and the file's end: the whole file.
        EditDialog dialog(request(args(clip(), {"0", "0", "0", "0", "5.55556", "-0.4", "150",
                                                "0", "-1"}, "1")));
        const QByteArray line = run(dialog, [](EditDialog& d) { d.reject(); });
        EXPECT_EQ(line, "result -ss 0 -t 0 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 "
                        "-saturation 6 -brightness 0 -contrast 100 -drop 0 -watermark\n");
    }
    {
        EditDialog dialog(request(args(clip(), kEdited, "0")));
        const QByteArray line = run(dialog, [&](EditDialog& d) {
            field<QSpinBox>(d, "cropLeft")->setValue(40);
            field<QSpinBox>(d, "cropRight")->setValue(400);  // held to 16 pixels kept
            field<QLineEdit>(d, "trimStart")->setText("2");
            field<QLineEdit>(d, "trimEnd")->setText("00:00:03");
            field<QSpinBox>(d, "brightness")->setValue(30);
            field<QLineEdit>(d, "watermark")->setText("ZELMO");
            QTest::keyClick(field<QSpinBox>(d, "brightness"), Qt::Key_Return);
        });
        EXPECT_EQ(line, "result -ss 2 -t 1 -cropleft 40 -croptop 4 -cropright 264 "
                        "-cropbottom 12 -saturation 10 -brightness 30 -contrast 30 -drop 0 "
                        "-watermark ZELMO\n");
    }
}

TEST_F(EditHelper, TheTrimPageShowsThePicturesAtBothPoints)
{
    EditDialog dialog(request(args(clip(), kEdited, "1")));
    dialog.show();
    auto* start = field<QLabel>(dialog, "trimStartPreview");
    auto* end = field<QLabel>(dialog, "trimEndPreview");
    EXPECT_FALSE(start->pixmap().isNull());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !end->pixmap().isNull(); }, 10000));
    const QImage first = end->pixmap().toImage();
    // The end moves: a picture from later in the clip arrives from the reading thread.
    field<QLineEdit>(dialog, "trimEnd")->setText("2");
    emit field<QLineEdit>(dialog, "trimEnd")->editingFinished();
    EXPECT_EQ(field<QLineEdit>(dialog, "trimEnd")->text(), "00:00:02");
    EXPECT_TRUE(testsupport::spinUntil([&] { return end->pixmap().toImage() != first; }, 10000));
    field<QLineEdit>(dialog, "trimStart")->setText("99");
    emit field<QLineEdit>(dialog, "trimStart")->editingFinished();
    EXPECT_EQ(field<QLineEdit>(dialog, "trimStart")->text(), "00:00:03") << "held below the length";
    dialog.reject();
}

// Writes a clip with Debian's ffmpeg; args end with the clip's path.
bool ffmpegClip(const QStringList& args)
{
    return testsupport::runCommand("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"}
                                                 << args) == 0;
}

// count pictures of a clip in a row as ffmpeg decodes them, from its -ss picture for from on.
QList<QImage> ffmpegPictures(const QString& clip, double from, int count)
{
    QTemporaryDir dir;
    // Passed through as decoded: ffmpeg would otherwise repeat the first picture back to from.
    testsupport::runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", clip, "-ss",
                                       QString::number(from), "-frames:v", QString::number(count),
                                       "-fps_mode", "passthrough", dir.filePath("%d.png")});
    QList<QImage> pictures;
    for (int i = 1; i <= count; ++i)
        pictures << QImage(dir.filePath(QString("%1.png").arg(i)))
                        .convertToFormat(QImage::Format_RGB32);
    return pictures;
}

// Wherever a seek lands, the picture shown is the one that ffmpeg's -ss gives for the time
// chosen: camera clips whose only key frame is their first and whose pictures are reordered,
// their copy in MP4, a clip with a key frame every second and one with an odd size.
TEST_F(EditHelper, EachClipShowsThePictureAtTheChosenTime)
{
    const auto source = [](const QString& size) {
        return QStringList{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25",
                           "-f", "lavfi", "-i", "sine", "-t", "8"};
    };
    const QStringList oneKeyFrame = {"-c:v", "libx264", "-bf", "3",
                                     "-g", "1000", "-keyint_min", "1000"};
    const QStringList cameraSound = {"-c:a", "ac3", "-ac", "6", "-f", "mpegts"};
    const QString camera = s_dir->filePath("camera.MTS");
    const struct
    {
        const char* name;
        QString file;
        QStringList make;  // what ffmpeg writes it with
    } cases[] = {
        {"camera MTS, one key frame, reordered pictures", camera,
         source("1920x1080") + oneKeyFrame + cameraSound},
        {"the same stream in MP4", s_dir->filePath("camera.mp4"), {"-i", camera, "-c", "copy"}},
        {"a key frame every second", s_dir->filePath("keyed.MTS"),
         source("640x360") + QStringList{"-c:v", "libx264", "-bf", "3", "-g", "25"} + cameraSound},
        {"odd size", s_dir->filePath("odd.MTS"),
         source("320x240") + QStringList{"-s", "321x241", "-pix_fmt", "yuv444p"} + oneKeyFrame
             + cameraSound},
        {"one key frame, no reordering", s_dir->filePath("plain.MTS"),
         source("320x240") + QStringList{"-c:v", "libx264", "-bf", "0", "-g", "1000"}
             + cameraSound},
    };
    constexpr double kFrame = 1.0 / 25;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ffmpegClip(QStringList(c.make) << c.file));
        FrameReader reader(c.file);
        ASSERT_TRUE(reader.isOpen());
        // Forward from the start, then back.
        for (double t : {0.0, 7.5, 3.5}) {
            SCOPED_TRACE(t);
            const QImage shown = renderFrame(reader.frameAt(t, reader.sourceSize()), 1, 0, 1)
                                     .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(shown.isNull());
            // Our colour conversion differs a little from ffmpeg's; the picture before or
            // after differs clearly more.
            const bool first = t < kFrame;
            const QList<QImage> around =
                ffmpegPictures(c.file, first ? t : t - kFrame, first ? 2 : 3);
            const double own = testsupport::meanGreyDifference(shown, around[first ? 0 : 1]);
            double nearest = testsupport::meanGreyDifference(shown, around.last());
            if (!first)
                nearest = std::min(nearest, testsupport::meanGreyDifference(shown, around[0]));
            EXPECT_LT(own, nearest / 2) << own << " against " << nearest;
        }
        // The window's crop and both trim pictures.
        EditDialog dialog(
            request(args(c.file, {"0", "0", "0", "0", "0", "0", "0", "3", "7"}, "1")));
        EXPECT_TRUE(dialog.hasPreview());
        for (const char* name : {"cropPreview", "trimStartPreview"})
            EXPECT_FALSE(field<QLabel>(dialog, name)->pixmap().isNull()) << name;
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return !field<QLabel>(dialog, "trimEndPreview")->pixmap().isNull(); }, 20000));
    }
}

// Camera clips joined end to end are one movie: its length is the clips' sum, a time in
// the second clip shows that clip's picture, and the trim reaches the movie's end.
TEST_F(EditHelper, ClipsJoinedEndToEndAreOneMovie)
{
    const QString movie = s_dir->filePath("joined.MTS");
    ASSERT_TRUE(testsupport::makeJoinedClips(movie, {10, 10}));
    FrameReader reader(movie);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_NEAR(reader.lengthSeconds(), 20, 0.3);
    for (const auto& [t, red] : {std::pair{5.0, true}, std::pair{15.0, false}}) {
        SCOPED_TRACE(t);
        const QImage shown = renderFrame(reader.frameAt(t, reader.sourceSize()), 1, 0, 1);
        ASSERT_FALSE(shown.isNull());
        const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
        EXPECT_EQ(qRed(centre) > 150, red) << qRed(centre) << " " << qBlue(centre);
        EXPECT_EQ(qBlue(centre) > 150, !red) << qRed(centre) << " " << qBlue(centre);
    }

    // A trim to the end of the movie, and one that ends in the second clip.
    for (const char* end : {"-1", "17"}) {
        SCOPED_TRACE(end);
        EditDialog dialog(request(args(movie, {"0", "0", "0", "0", "0", "0", "0", "2", end}, "1")));
        EXPECT_EQ(field<QLineEdit>(dialog, "trimEnd")->text(),
                  QString(end) == "-1" ? "00:00:20" : "00:00:17");
        const auto labels = dialog.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == "File length: 00:00:20";
        }));
        dialog.reject();
    }
}

TEST_F(EditHelper, AnUndecodableFileShowsNoPreviewAndStillEdits)
{
    EditDialog dialog(request(args(broken(), {"0", "0", "0", "0", "0", "0", "0", "5", "9"}, "0")));
    EXPECT_FALSE(dialog.hasPreview());
    for (const char* name : {"cropPreview", "trimStartPreview", "effectPreview"})
        EXPECT_EQ(field<QLabel>(dialog, name)->text(), kNoPreview) << name;
    const QByteArray line = run(dialog, [&](EditDialog& d) {
        field<QSpinBox>(d, "contrast")->setValue(-10);
        d.accept();
    });
    EXPECT_EQ(line, "result -ss 5 -t 4 -cropleft 0 -croptop 0 -cropright 0 -cropbottom 0 "
                    "-saturation 0 -brightness 0 -contrast -10 -drop 0 -watermark\n");
}

TEST_F(EditHelper, TheWatermarkPictureIsAPngWithAlphaRemovedForAnEmptyText)
{
    QFile::remove(picture());
    EditDialog dialog(request(args(clip(), kEdited, "2")));
    run(dialog, [&](EditDialog& d) {
        field<QLineEdit>(d, "watermark")->setText("ZELMO");
        d.accept();
    });
    QFile file(picture());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));
    file.close();
    const QImage image(picture());
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_NEAR(image.height(), 240 / 12, 8);  // about a twelfth of the 240-pixel picture

    EditDialog cancelled(request(args(clip(), kEdited, "2", "-watermark ZELMO")));
    run(cancelled, [&](EditDialog& d) {
        field<QLineEdit>(d, "watermark")->clear();
        d.reject();
    });
    EXPECT_TRUE(QFile::exists(picture())) << "Cancel leaves the picture";

    EditDialog cleared(request(args(clip(), kEdited, "2", "-watermark ZELMO")));
    run(cleared, [&](EditDialog& d) {
        field<QLineEdit>(d, "watermark")->clear();
        d.accept();
    });
    EXPECT_FALSE(QFile::exists(picture()));
}

TEST_F(EditHelper, ALinkAtThePicturePathIsReplacedNotFollowed)
{
    const QString target = s_dir->filePath("precious.txt");
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    QFile::remove(picture());
    ASSERT_TRUE(QFile::link(target, picture()));

    QString error;
    ASSERT_TRUE(writeWatermarkPicture(picture(), "ZELMO", 240, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(picture()).isSymLink());
    EXPECT_FALSE(QImage(picture()).isNull());
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
    precious.close();

    QFile::remove(picture());
    ASSERT_TRUE(QFile::link(target, picture()));
    ASSERT_TRUE(writeWatermarkPicture(picture(), "", 240, error));
    EXPECT_FALSE(QFileInfo(picture()).exists() || QFileInfo(picture()).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(EditHelper, AWrongArgumentListExitsWithStatusTwoAndNoWindow)
{
    const QStringList good = args(clip(), kEdited, "0");
    struct Case
    {
        const char* name;
        QStringList list;
    } cases[] = {
        {"nothing", {}},
        {"one short", good.mid(0, 14)},
        {"one too many", args(clip(), kEdited, "0", "-watermark x") << "extra"},
        {"wrong option word", QStringList(good).replaceInStrings("-fileNa", "-file")},
        {"crop no number", [&] { QStringList l = good; l[2] = "eight"; return l; }()},
        {"negative crop", [&] { QStringList l = good; l[3] = "-4"; return l; }()},
        {"percent no number", [&] { QStringList l = good; l[6] = "x"; return l; }()},
        {"trim start no number", [&] { QStringList l = good; l[9] = "soon"; return l; }()},
        {"page 3", [&] { QStringList l = good; l[12] = "3"; return l; }()},
        {"picture not .png", [&] { QStringList l = good; l[13] = "/tmp/a.bmp"; return l; }()},
        {"watermark without its tag", args(clip(), kEdited, "0", "ZELMO")},
    };
    for (const Case& c : cases) {
        EditRequest r;
        QString error;
        EXPECT_FALSE(parseArguments(c.list, r, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // "20" and "-1" are not read.
    QStringList loose = good;
    loose[11] = "anything";
    loose[14] = "else";
    EditRequest r;
    QString error;
    EXPECT_TRUE(parseArguments(loose, r, error));

    for (const Case& c : {cases[1], cases[8]}) {
        QString output;
        QElapsedTimer clock;
        clock.start();
        const int status = testsupport::runCommand(testsupport::stageDir() + "/relayargs",
                                                   c.list, &output, 10000);
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_TRUE(output.startsWith("relayargs: ")) << output.toStdString();
        EXPECT_LT(clock.elapsed(), 5000) << "no window waited for";
    }
}

}  // namespace
