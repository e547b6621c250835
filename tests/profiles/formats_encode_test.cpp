// Every output format, with its profile's defaults, converted for real by the
// staged encoder: the file a user gets must exist, open and carry the format's
// extension.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "profiles/catalogue.h"
#include "profiles/encoderargs.h"
#include "profiles/profiledocument.h"
#include "support/testsupport.h"

namespace {

QString currentItem(const ProfileChoice& choice)
{
    return choice.current >= 0 && choice.current < choice.items.size()
               ? choice.items.at(choice.current)
               : QString();
}

EncoderArgs::Choices defaultChoices(const ProfileChoices& profile)
{
    EncoderArgs::Choices c;
    c.vcodec = currentItem(profile.vcodec);
    c.vsize = currentItem(profile.vsize);
    c.vbitrate = currentItem(profile.vbitrate);
    c.vframeRate = currentItem(profile.vframeRate);
    c.vaspect = "default";
    c.acodec = currentItem(profile.acodec);
    c.asampleRate = currentItem(profile.asampleRate);
    c.abitrate = currentItem(profile.abitrate);
    c.achannels = currentItem(profile.achannels);
    c.hasSampleRate = profile.asampleRate.current >= 0;
    c.hasAudioBitrate = profile.abitrate.current >= 0;
    return c;
}

class FormatDefaults : public ::testing::TestWithParam<int>
{
};

TEST_P(FormatDefaults, ConvertToAPlayableFileWithTheRightExtension)
{
    const ProfileCatalogue::FormatEntry& format = ProfileCatalogue::formats()[GetParam()];
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(testsupport::stageDir()));
    ProfileChoices profile;
    const bool read = ProfileDocument::read(format.profileFile, &profile);
    QDir::setCurrent(previous);
    ASSERT_TRUE(read) << format.profileFile;

    QTemporaryDir dir;
    const QString input = dir.filePath("source.mp4");
    ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, input, 1.0));
    const QString extension = QString(format.outputWord).toLower();
    const QString output = dir.filePath("converted." + extension);
    const QStringList args =
        EncoderArgs::build(defaultChoices(profile), input, "320x240", output);

    QString log;
    const int status = testsupport::runCommand(testsupport::stageDir() + "/encwork", args, &log,
                                               120000, testsupport::stageDir());
    if (QString(format.outputWord) == "AMR") {
        // No AMR-NB encoder exists here: the job must fail and say why, never
        // leave a file that is not what its name promises.
        EXPECT_NE(status, 0);
        EXPECT_TRUE(log.contains("AMR-NB encoder")) << log.toStdString();
        EXPECT_LE(QFileInfo(output).size(), 0);
        return;
    }
    ASSERT_EQ(status, 0) << format.displayName << "\n"
                         << args.join(' ').toStdString() << "\n"
                         << log.toStdString();
    ASSERT_GT(QFileInfo(output).size(), 0);

    QString streams;
    ASSERT_EQ(testsupport::runCommand("ffprobe", {"-v", "error", "-show_entries",
                                                  "stream=codec_type", "-of", "csv=p=0", output},
                                      &streams),
              0)
        << streams.toStdString();
    EXPECT_TRUE(streams.contains("audio")) << format.displayName;
    if (!currentItem(profile.vcodec).isEmpty())
        EXPECT_TRUE(streams.contains("video")) << format.displayName;
}

std::string formatTestName(const ::testing::TestParamInfo<int>& info)
{
    const ProfileCatalogue::FormatEntry& format = ProfileCatalogue::formats()[info.param];
    std::string name = "c" + std::to_string(format.categoryIndex) + "f" +
                       std::to_string(format.formatIndex) + "_" + format.outputWord;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FormatDefaults,
                         ::testing::Range(0, ProfileCatalogue::kFormatCount), formatTestName);

}  // namespace
