#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "profiles/profiledocument.h"

namespace {

ProfileChoices parsed(const QByteArray& xml)
{
    ProfileChoices c;
    EXPECT_TRUE(ProfileDocument::parse(xml, &c)) << xml.constData();
    return c;
}

QByteArray video(const QByteArray& children, const QByteArray& defaultName)
{
    return "<p><vcodec default=\"" + defaultName + "\">" + children + "</vcodec></p>";
}

QByteArray codec(const QByteArray& tag, const QByteArray& name, const QByteArray& size)
{
    return "<" + tag + " name=\"" + name + "\"><size items=\"" + size + "\">" + size +
           "</size></" + tag + ">";
}

TEST(ProfileReader, CodecDefaultPicksTheChildWhoseParametersApply)
{
    const QByteArray children = "\n  " + codec("preset", "P", "100x100") + "\n  " +
                                codec("c", "A", "200x200") + "\n  " + codec("c", "B", "300x300") +
                                "\n  " + codec("c", "B", "400x400") + "\n";
    struct { QByteArray defaultName; int current; QString size; } cases[] = {
        {"A", 1, "200x200"},
        {"B", 3, "400x400"},  // the later of two equal names
        {"P", 0, "100x100"},  // the preset's own name is never compared
        {"none", 0, "100x100"},
    };
    for (const auto& t : cases) {
        const ProfileChoices c = parsed(video(children, t.defaultName));
        EXPECT_EQ(c.vcodec.items, QStringList({"P", "A", "B", "B"}));  // blank text dropped
        EXPECT_EQ(c.vcodec.current, t.current);
        EXPECT_EQ(c.vcodecIndex, t.current);
        EXPECT_EQ(c.vsize.items, QStringList{t.size});
    }
    const ProfileChoices presetOnly = parsed(video(codec("preset", "Only", "320x240"), "x"));
    EXPECT_EQ(presetOnly.vcodec.items, QStringList{"Only"});
    EXPECT_EQ(presetOnly.vsize.items, QStringList{"320x240"});
}

TEST(ProfileReader, MissingPartsAndCommentsGiveEmptyChoices)
{
    const ProfileChoices noVideo = parsed("<p><acodec default=\"x\"/></p>");
    EXPECT_EQ(noVideo.vcodec.items, QStringList{QString()});
    EXPECT_EQ(noVideo.vcodec.current, 0);
    EXPECT_EQ(noVideo.vcodecIndex, 0);
    EXPECT_TRUE(noVideo.vsize.items.isEmpty());
    EXPECT_EQ(noVideo.vsize.current, -1);
    EXPECT_TRUE(noVideo.vframeRate.items.isEmpty());

    const ProfileChoices withComment = parsed(video(codec("preset", "P", "1x1") + codec("c", "A", "2x2") +
                                                    "<!-- x -->" + codec("c", "B", "3x3"), "B"));
    EXPECT_EQ(withComment.vcodec.items, QStringList({"P", "A", "", ""}));
    EXPECT_EQ(withComment.vcodec.current, 0);
}

TEST(ProfileReader, ListDefaultsMatchBySubstringAndTheLastWins)
{
    auto sizes = [](const QByteArray& items, const QByteArray& text) {
        return parsed("<p><vcodec><preset name=\"P\"><size items=\"" + items + "\">" + text +
                      "</size></preset></vcodec></p>").vsize;
    };
    const struct { QByteArray items, text; QStringList expected; int current; } cases[] = {
        {"320x240,640x480", "640x480", {"320x240", "640x480"}, 1},
        {"320x240,640x480", "", {"320x240", "640x480"}, 1},
        {"a,,b", "b", {"a", "", "b"}, 2},
        {"a,b,", "a", {"a", "b", ""}, 0},
        {"800K,1800K", "800K", {"800K", "1800K"}, 1},
        {"one", "zzz", {"one"}, 0},
    };
    for (const auto& t : cases) {
        const ProfileChoice c = sizes(t.items, t.text);
        EXPECT_EQ(c.items, t.expected) << t.items.constData();
        EXPECT_EQ(c.current, t.current) << t.items.constData();
    }
}

TEST(ProfileReader, FrameRatesDropTheirUnitExceptTheLast)
{
    auto rates = [](const QByteArray& items, const QByteArray& text) {
        return parsed("<p><vcodec><preset name=\"P\"><frame_rate items=\"" + items + "\">" +
                      text + "</frame_rate></preset></vcodec></p>").vframeRate.current;
    };
    EXPECT_EQ(rates("25fps,30fps", "fps"), 1);
    EXPECT_EQ(rates("25fps,30fps,15fps", "25"), 0);
    EXPECT_EQ(rates("25fps,30fps", "25fps"), 0);  // only the last is tested whole
    EXPECT_EQ(rates("25fps,x,30fps", "30fps"), 2);
}

TEST(ProfileReader, ChannelsPickByPosition)
{
    auto channels = [](const QByteArray& items, const QByteArray& text) {
        return parsed("<p><acodec><preset name=\"P\"><channels items=\"" + items + "\">" + text +
                      "</channels></preset></acodec></p>").achannels.current;
    };
    EXPECT_EQ(channels("Mono,Stereo,5.1", "5.1"), 2);
    EXPECT_EQ(channels("Mono,Stereo,5.1", "2"), 1);
    EXPECT_EQ(channels("Mono,Stereo,5.1", "6"), 0);
    EXPECT_EQ(channels("Mono,Stereo", "5.1"), -1);
    EXPECT_EQ(channels("Stereo", "1"), 0);
    EXPECT_EQ(channels("Mono,Stereo", ""), 0);
}

TEST(ProfileReader, LoadFillsCombosAndNeverMovesTheCurrentDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("profile"));
    QFile good(dir.filePath("profile/good.xml"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("<p><vcodec default=\"B\"><preset name=\"A\"/><c name=\"B\"><size items=\"1x1,2x2\">2x2</size>"
               "</c></vcodec><acodec default=\"mp3\"><preset name=\"mp3\"><sample_rate items=\"44100\">44100"
               "</sample_rate></preset></acodec></p>");
    good.close();
    QFile bad(dir.filePath("profile/bad.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<p><vcodec>");
    bad.close();

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QComboBox combos[8];
    const ProfileCombos set{&combos[0], &combos[1], &combos[2], &combos[3],
                            &combos[4], &combos[5], &combos[6], &combos[7]};
    int vIndex = 7, aIndex = 7;
    ProfileDocument::load("good.xml", set, &vIndex, &aIndex);
    EXPECT_EQ(combos[0].count(), 2);
    EXPECT_EQ(combos[0].currentText(), "B");
    EXPECT_EQ(combos[1].currentText(), "2x2");
    EXPECT_EQ(combos[5].currentText(), "44100");
    EXPECT_EQ(vIndex, 1);
    EXPECT_EQ(aIndex, 0);

    for (const char* name : {"missing.xml", "bad.xml"}) {
        ProfileDocument::load(name, set, &vIndex, &aIndex);
        for (QComboBox& combo : combos)
            EXPECT_EQ(combo.count(), 0) << name;
        EXPECT_EQ(vIndex, 1);
        EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    }

    // Without a "profile" folder the reader must not climb to the parent folder.
    QTemporaryDir empty;
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    ProfileDocument::load("good.xml", set, &vIndex, &aIndex);
    EXPECT_EQ(QDir::currentPath(), QDir(empty.path()).canonicalPath());
    QDir::setCurrent(before);
}

}  // namespace
