#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include "profiles/catalogue.h"
#include "profiles/codectables.h"
#include "profiles/profiledocument.h"
#include "support/testsupport.h"

namespace PC = ProfileCatalogue;

namespace {

TEST(Catalogue, CountsNamesAndWordsHoldAcrossAllFormats)
{
    EXPECT_EQ(PC::categoryNames().size(), 15);
    EXPECT_EQ(PC::categoryNames().first(), "General Video");
    EXPECT_EQ(PC::categoryNames().last(), "Windows Phone");
    QSet<QString> names;
    int total = 0;
    for (int c = 0; c < PC::kCategoryCount; ++c) {
        const QStringList formats = PC::formatNames(c);
        total += formats.size();
        for (int f = 0; f < formats.size(); ++f) {
            names.insert(formats.at(f));
            const PC::FormatEntry* entry = PC::entryFor(PC::formatCode(c, f));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(QString::fromUtf8(entry->displayName), formats.at(f));
            // The output word is the name's closing extension but in three rows.
            const QString name = formats.at(f);
            const QString ext = name.mid(name.lastIndexOf("(*.") + 3).chopped(1).toUpper();
            const QString word = entry->outputWord;
            if (name == "Xbox - MPEG2 TS-HD Video(*.mpg)" || name == "PS3 - MPEG2 TS-HD Video(*.mpg)")
                EXPECT_EQ(word, "TS");
            else if (name == "Samsung 3GP Stereo Video(*.mp4)")
                EXPECT_EQ(word, "3GP");
            else
                EXPECT_EQ(word, ext) << qPrintable(name);
        }
    }
    EXPECT_EQ(total, 144);
    EXPECT_EQ(names.size(), 144);
    EXPECT_EQ(PC::profileFiles().size(), 143);
    EXPECT_TRUE(PC::formatNames(11).contains("BlackBerry  AVI Video(*.avi)"));
}

TEST(Catalogue, FormatCodesOutsideACategoryHaveNoEntry)
{
    for (int code : {-1, 10, 111, 412, 1403, 1500, -100})
        EXPECT_EQ(PC::entryFor(code), nullptr) << code;
    const PC::FormatEntry* last = PC::entryFor(1402);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->profileFile, "Windows Phone 7 - WMV Video.xml");
    EXPECT_STREQ(last->outputWord, "MP4");
    EXPECT_STREQ(PC::entryFor(1133)->profileFile, PC::entryFor(1137)->profileFile);
    EXPECT_STREQ(PC::entryFor(203)->profileFile, "iPad2_ h264_hd.format.xml");
    EXPECT_EQ(PC::categoryIndexOf("Wii"), 10);
    EXPECT_EQ(PC::categoryIndexOf("wii"), -1);
}

TEST(Catalogue, DevicePictureFollowsCategoryAndIPodFormat)
{
    const struct { int category, format; const char* picture; } cases[] = {
        {0, 0, "images/default.png"},  {6, 3, "images/default.png"},
        {-1, 0, "images/default.png"}, {15, 0, "images/default.png"},
        {1, 0, "images/audio.png"},    {2, 0, "images/Apple_Ipad.PNG"},
        {4, -1, "images/Apple_IPod_classic.png"}, {4, 3, "images/Apple_IPod_classic.png"},
        {4, 4, "images/Apple_IPod_Nano.png"},     {4, 6, "images/Apple_IPod_Nano.png"},
        {4, 7, "images/Apple_IPod_touch.png"},    {4, 11, "images/Apple_IPod_touch.png"},
        {9, 0, "images/PS3.PNG"},      {14, 2, "images/windows phone.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PC::devicePicture(c.category, c.format), c.picture) << c.category << "/" << c.format;
}

TEST(Catalogue, FormatIndexKeptOnlyWhereTheNewCategoryHasIt)
{
    EXPECT_EQ(PC::formatIndexIn(10, 1), 1);
    EXPECT_EQ(PC::formatIndexIn(10, 2), 0);
    EXPECT_EQ(PC::formatIndexIn(11, 37), 37);
    EXPECT_EQ(PC::formatIndexIn(14, -1), 0);
}

// Every staged profile parses, names only codecs the tables know, and its defaults
// select the items they name.
TEST(StagedData, EveryProfileAndPictureIsInTheRunFolder)
{
    const QDir stage(testsupport::stageDir());
    const QStringList videoKeys = CodecTables::videoCodecKeys();
    const QStringList audioKeys = CodecTables::audioCodecKeys();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(stage.path()));
    for (const QString& file : PC::profileFiles()) {
        SCOPED_TRACE(file.toStdString());
        ProfileChoices c;
        ASSERT_TRUE(ProfileDocument::read(file, &c));
        const bool audioOnly = c.vcodec.items == QStringList{QString()};
        if (!audioOnly) {
            for (const QString& codec : c.vcodec.items)
                EXPECT_TRUE(videoKeys.contains(codec)) << qPrintable(codec);
            EXPECT_EQ(c.vcodec.current, 0);
            EXPECT_FALSE(c.vsize.items.isEmpty());
            EXPECT_GE(c.vsize.current, 0);
            EXPECT_GE(c.vbitrate.current, 0);
            EXPECT_GE(c.vframeRate.current, 0);
        }
        for (const QString& codec : c.acodec.items)
            EXPECT_TRUE(audioKeys.contains(codec)) << qPrintable(codec);
        EXPECT_NE(CodecTables::audioCodecName(c.acodec.items.value(c.acodec.current)),
                  "libopencore_amrnb");
        EXPECT_GE(c.asampleRate.current, 0);
        EXPECT_GE(c.abitrate.current, 0);
        EXPECT_GE(c.achannels.current, 0);

        // The default text selects the item written for it, not a later one holding it.
        QFile raw(stage.filePath("profile/" + file));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(raw.readAll());
        auto defaultOf = [&](const QString& element) {
            const int open = xml.indexOf("<" + element + " ");
            const int start = xml.indexOf('>', open) + 1;
            return xml.mid(start, xml.indexOf('<', start) - start);
        };
        if (!audioOnly) {
            EXPECT_EQ(c.vsize.items.at(c.vsize.current), defaultOf("size"));
            EXPECT_EQ(c.vbitrate.items.at(c.vbitrate.current), defaultOf("bitrate"));
            EXPECT_EQ(c.vframeRate.items.at(c.vframeRate.current), defaultOf("frame_rate") + "fps");
        }
        EXPECT_EQ(c.asampleRate.items.at(c.asampleRate.current), defaultOf("sample_rate"));
    }
    QDir::setCurrent(before);

    for (const QString& picture : PC::devicePictures()) {
        const QImage image(stage.filePath(picture));
        EXPECT_EQ(image.size(), QSize(90, 90)) << qPrintable(picture);
    }
}

}  // namespace
