// The user-parameter patch that follows the settings dialog's OK, on real files.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "profiles/avsscript.h"

namespace {

AvsScript::FirstScriptValues firstValues()
{
    AvsScript::FirstScriptValues v;
    v.pluginPath = "/app/plugins/b.plugin";
    v.importPath = "/app/plugins/a.avsi";
    v.headerPath = "/app/HEADER.avs";
    v.inputPath = "/home/u/clip.mp4";
    v.sourceSize = "320x240";
    v.displayAspect = "1.333";
    v.channelText = "Stereo";
    v.sampleRate = "44100";
    v.durationTenths = "2.0";
    return v;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList firstLines()
{
    return AvsScript::firstScriptLines(firstValues());
}

// The first script as written, each line with its LF.
QByteArray scriptBytes(const QStringList& lines)
{
    return (lines.join('\n') + '\n').toUtf8();
}

class ScriptPatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath("avsifile0.avs");
        ASSERT_TRUE(AvsScript::writeFirstScript(m_path, firstValues()));
    }
    bool patch(const QString& size, const QString& channels, const QString& rate)
    {
        m_error.clear();
        return AvsScript::patchUserParameters(m_path, {size, channels, rate}, &m_error);
    }

    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
};

constexpr int kMarker = 4;  // line of "#User parameters" in a first script

TEST_F(ScriptPatch, WritesTheSixDesignedLinesAndLeavesTheRest)
{
    ASSERT_TRUE(patch("1280x720", "5.1", "48000")) << m_error.toStdString();
    QStringList expected = firstLines();
    const QStringList block = {"#User parameters",       "OutputWidth = 1280/4*4",
                               "OutputHeight = 720/2*2", "OutputFrameRate = 21",
                               "OutputChannels = 6",     "OutputSamplesPerSec = 48000",
                               "OutputBitsPerSample = 16"};
    for (int k = 0; k < block.size(); ++k)
        expected[kMarker + k] = block[k];
    EXPECT_EQ(bytesOf(m_path), scriptBytes(expected));
}

TEST_F(ScriptPatch, AShorterSizeLeavesNoOldTail)
{
    ASSERT_TRUE(patch("1280x720", "Stereo", "44100"));
    ASSERT_TRUE(patch("320x240", "Mono", "22050"));
    QStringList expected = firstLines();
    expected[kMarker + 4] = "OutputChannels = 1";
    expected[kMarker + 5] = "OutputSamplesPerSec = 22050";
    EXPECT_EQ(bytesOf(m_path), scriptBytes(expected));
}

// Only whole numbers reach the script; a value that is none leaves its line as it was.
TEST(ScriptPatchLines, OnlyWholeNumbersGoIn)
{
    const QStringList block = {"x", "#User parameters", "OutputWidth = 320/4*4",
                               "OutputHeight = 240/2*2", "OutputFrameRate = 21",
                               "OutputChannels = 2", "OutputSamplesPerSec = 44100",
                               "OutputBitsPerSample = 16"};
    const struct
    {
        AvsScript::UserParameters values;
        QStringList changed;  // lines 2, 3, 5 and 6 afterwards
    } cases[] = {
        {{"640x480", "Mono", "8000"},
         {"OutputWidth = 640/4*4", "OutputHeight = 480/2*2", "OutputChannels = 1",
          "OutputSamplesPerSec = 8000"}},
        // An audio job has no size; "Auto" and damaged texts are no numbers.
        {{"", "", ""}, {block[2], block[3], block[5], block[6]}},
        {{"Auto", "Quad", "Auto"}, {block[2], block[3], block[5], block[6]}},
        {{"640X480", "stereo", "-44100"}, {block[2], block[3], block[5], block[6]}},
        {{"640x", "Stereo", "0"}, {block[2], block[3], "OutputChannels = 2", block[6]}},
        {{"64\")\nx480", "5.1", "44100\nImport(\"/x\")"},
         {block[2], block[3], "OutputChannels = 6", block[6]}},
        {{"99999999999x480", "5.1", "99999999999"},
         {block[2], block[3], "OutputChannels = 6", block[6]}},
    };
    for (const auto& c : cases) {
        QStringList lines = block;
        ASSERT_TRUE(AvsScript::patchUserParameterLines(lines, c.values));
        EXPECT_EQ(QStringList({lines[2], lines[3], lines[5], lines[6]}), c.changed)
            << c.values.outputSize.toStdString();
        EXPECT_EQ(lines.size(), block.size());
    }

    // A block cut short: only the lines that exist change, none is added.
    QStringList cut = {"#User parameters", "OutputWidth = 1/4*4"};
    ASSERT_TRUE(AvsScript::patchUserParameterLines(cut, {"640x480", "5.1", "48000"}));
    EXPECT_EQ(cut, QStringList({"#User parameters", "OutputWidth = 640/4*4"}));
}

TEST_F(ScriptPatch, MissingReadOnlyAndMarkerlessScriptsStayAsTheyWere)
{
    // Missing: not created.
    const QString missing = m_dir.filePath("avsifile9.avs");
    EXPECT_FALSE(AvsScript::patchUserParameters(missing, {"640x480", "5.1", "48000"}, &m_error));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(m_error.isEmpty());

    // Read-only: refused, the old bytes stay.
    const QByteArray before = bytesOf(m_path);
    QFile::setPermissions(m_path, QFile::ReadOwner);
    EXPECT_FALSE(patch("640x480", "5.1", "48000"));
    EXPECT_FALSE(m_error.isEmpty());
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(bytesOf(m_path), before);

    // No marker: nothing written.
    const QByteArray plain = "clip = 1\r\nreturn clip";
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plain);
    }
    EXPECT_FALSE(patch("640x480", "5.1", "48000"));
    EXPECT_EQ(bytesOf(m_path), plain);
}

TEST_F(ScriptPatch, ScriptWithCrLfComesBackWithLf)
{
    QStringList lines = firstLines();
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join("\r\n") + "\r\n").toUtf8());
    }
    ASSERT_TRUE(patch("320x240", "Stereo", "44100"));
    EXPECT_EQ(bytesOf(m_path), scriptBytes(lines));
}

}  // namespace
