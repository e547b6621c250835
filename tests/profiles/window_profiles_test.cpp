// The profile combos, setting combos and output-folder buttons of the real main window,
// built with a private copy of the run folder as current directory. File adding comes
// later, so rows are made here with the plain row code.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/product.h"
#include "app/settings.h"
#include "conversion/fileitem.h"
#include "conversion/probeinfo.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/sharedwindow.h"
#include "platform/desktop.h"
#include "profiles/catalogue.h"
#include "profiles/jobrow.h"
#include "profiles/profiledocument.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"

using namespace FileItemRoles;

// The window befriends this name; this binary's own version reaches the probe record
// and the builder as the adding code will.
struct MainWindowInspector
{
    MainWindow& w;
    ProbeInfo& probe() { return w.m_probeInfo; }
    void buildItemCommand(int row) { w.buildItemCommand(row); }
    QString profileFile() const { return w.m_profileFile; }
};

namespace {

MainWindow& theWindow()
{
    return sharedwindow::window();
}

// What a user's choice does: the item becomes current and both activation signals fire.
void choose(QComboBox* combo, int index)
{
    ASSERT_GE(index, 0);
    ASSERT_LT(index, combo->count()) << combo->objectName().toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

void choose(QComboBox* combo, const QString& text)
{
    choose(combo, combo->findText(text, Qt::MatchExactly));
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The panels stay locked while the list is empty; what counts is the combo's own switch.
bool switchedOn(const QWidget* widget)
{
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

QImage picture(const QString& name)
{
    return QPixmap(name).toImage();
}

class ProfileWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window().show();
        ui()->treeWidget->clear();
        ui()->ProfileDevice->setEnabled(true);
        ui()->ProfileDetails->setEnabled(true);
        choose(ui()->ProfileDevice, 0);
        choose(ui()->ProfileDetails, 0);
        platform::setFolderOpener({});
    }
    void TearDown() override { platform::setFolderOpener({}); }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
    QTreeWidget* tree() { return ui()->treeWidget; }

    SettingCombos combos()
    {
        return {ui()->ProfileDevice, ui()->ProfileDetails, ui()->Vcodec,     ui()->VSize,
                ui()->VBitrate,      ui()->VframeRate,     ui()->Vaspect,    ui()->Acodec,
                ui()->ASamplerate,   ui()->ABitrate,       ui()->AChannels};
    }

    // A row built from the current combos, as adding a probed file leaves it.
    QTreeWidgetItem* addRow(const QString& input, const QString& output)
    {
        auto* row = new QTreeWidgetItem;
        row->setText(NameColumn, QFileInfo(input).fileName());
        row->setData(OriginalColumn, SourceSizeRole, "320x240");
        row->setData(OriginalColumn, SourceFrameRateRole, "29.97");
        row->setData(OriginalColumn, SourceBitrateRole, "900");
        row->setData(OriginalColumn, DurationSecondsRole, "600");
        row->setData(OriginalColumn, OutputAudioBitrateRole, "128");
        row->setData(OriginalColumn, DisplayAspectRole, "1.333");
        tree()->addTopLevelItem(row);
        ProbeInfo probe;
        probe.inputFormat = QFileInfo(input).suffix();
        probe.inputFolder = QFileInfo(input).path() + "/";
        probe.fileName = QFileInfo(input).fileName();
        probe.outputFolder = QFileInfo(output).path() + "/";
        probe.outputFileName = QFileInfo(output).fileName();
        probe.durationTenths = "600";
        JobRow::build(*row, combos(), probe, ScriptContext{m_scripts.path(), "", "", ""});
        JobRow::writeOutputFacts(*row, combos(), inspect().probe().outputFormat);
        return row;
    }
    void makeCurrent(QTreeWidgetItem* row) { tree()->setCurrentItem(row); }

    QStringList args(const QTreeWidgetItem* row) const { return JobRow::encoderArgs(*row); }
    QStringList indexes(const QTreeWidgetItem* row) const { return JobRow::settingIndexes(*row); }
    static QString fact(const QTreeWidgetItem* row, int role)
    {
        return row->data(OriginalColumn, role).toString();
    }
    QStringList labels()
    {
        return {ui()->lab_OutputFormat->text(), ui()->lab_AudioCodec->text(),
                ui()->lab_VideoCodec->text(),   ui()->lab_FrameRate->text(),
                ui()->lab_VideoSize->text(),    ui()->lab_VodecBitrate->text()};
    }
    // The window may not be active under Xvfb; its focus widget still tells.
    bool listHasFocus() { return window().focusWidget() == tree(); }
    QImage shownPicture() { return ui()->label_pic->pixmap().toImage(); }

    QTemporaryDir m_scripts;
    QTemporaryDir m_out;
};

TEST_F(ProfileWindow, StartsWithGeneralVideoItsFirstFormatAndPicture)
{
    EXPECT_EQ(itemsOf(ui()->ProfileDevice), ProfileCatalogue::categoryNames());
    EXPECT_EQ(ui()->ProfileDevice->currentText(), "General Video");
    EXPECT_EQ(itemsOf(ui()->ProfileDetails), ProfileCatalogue::formatNames(0));
    EXPECT_EQ(ui()->ProfileDetails->currentIndex(), 0);
    EXPECT_EQ(inspect().profileFile(), "avi.format.xml");
    EXPECT_EQ(inspect().probe().outputFormat, "AVI");

    // The combos hold what the first format's profile offers, its defaults current.
    ProfileChoices avi;
    ASSERT_TRUE(ProfileDocument::read("avi.format.xml", &avi));
    const std::pair<QComboBox*, ProfileChoice> filled[] = {
        {ui()->Vcodec, avi.vcodec},      {ui()->VSize, avi.vsize},
        {ui()->VBitrate, avi.vbitrate},  {ui()->VframeRate, avi.vframeRate},
        {ui()->Acodec, avi.acodec},      {ui()->ASamplerate, avi.asampleRate},
        {ui()->ABitrate, avi.abitrate},  {ui()->AChannels, avi.achannels}};
    for (const auto& [combo, choice] : filled) {
        EXPECT_EQ(itemsOf(combo), choice.items) << combo->objectName().toStdString();
        EXPECT_EQ(combo->currentIndex(), choice.current) << combo->objectName().toStdString();
        EXPECT_FALSE(combo->currentText().isEmpty()) << combo->objectName().toStdString();
    }
    EXPECT_EQ(itemsOf(ui()->Vaspect), QStringList({"default", "4:3", "16:9"}));
    EXPECT_EQ(ui()->Vaspect->currentIndex(), 0);
    EXPECT_FALSE(shownPicture().isNull());
    EXPECT_EQ(shownPicture(), picture("images/default.png"));
}

TEST_F(ProfileWindow, EveryCategoryListsItsFormatsAndShowsItsPicture)
{
    for (int category = 0; category < ProfileCatalogue::kCategoryCount; ++category) {
        choose(ui()->ProfileDevice, category);
        EXPECT_EQ(itemsOf(ui()->ProfileDetails), ProfileCatalogue::formatNames(category));
        EXPECT_EQ(ui()->ProfileDetails->currentIndex(), 0);
        const QString name = ProfileCatalogue::devicePicture(category, 0);
        ASSERT_FALSE(picture(name).isNull()) << name.toStdString();
        EXPECT_EQ(shownPicture(), picture(name)) << category;
    }
    // Without rows a category loads no profile: the last format's choices stay.
    EXPECT_EQ(inspect().profileFile(), "avi.format.xml");
    EXPECT_EQ(ui()->Vcodec->currentText(), "MPEG-4");
    // A text that names no category leaves the list and picture alone.
    window().on_ProfileDevice_activated("Toaster");
    EXPECT_EQ(itemsOf(ui()->ProfileDetails), ProfileCatalogue::formatNames(14));
}

TEST_F(ProfileWindow, IPodPictureFollowsTheFormatAndFallsBackWhenOneIsMissing)
{
    // With rows but none current, a format choice refreshes only labels and picture.
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.avi"));
    tree()->setCurrentItem(nullptr);
    const QStringList before = args(row);
    choose(ui()->ProfileDevice, "iPod");
    const struct { int format; const char* picture; } cases[] = {
        {3, "images/Apple_IPod_classic.png"},
        {4, "images/Apple_IPod_Nano.png"},
        {6, "images/Apple_IPod_Nano.png"},
        {7, "images/Apple_IPod_touch.png"},
        {11, "images/Apple_IPod_touch.png"},
    };
    for (const auto& c : cases) {
        choose(ui()->ProfileDetails, c.format);
        EXPECT_EQ(shownPicture(), picture(c.picture)) << c.format;
    }
    EXPECT_EQ(args(row), before);

    // A touch picture that cannot be read leaves the Nano picture standing.
    ASSERT_TRUE(sharedwindow::stage().remove("images/Apple_IPod_touch.png"));
    choose(ui()->ProfileDetails, 9);
    EXPECT_EQ(shownPicture(), picture("images/Apple_IPod_Nano.png"));
    ASSERT_TRUE(QFile::copy(testsupport::stageDir() + "/images/Apple_IPod_touch.png",
                            "images/Apple_IPod_touch.png"));
}

TEST_F(ProfileWindow, FormatChoiceRebuildsOnlyTheCurrentRowUnderAFreeName)
{
    const QString out = m_out.path() + "/";
    QTreeWidgetItem* other = addRow("/media/other.mov", out + "clip2.mp4");
    // The current row reads a file from the output folder: its own input must never
    // become its output.
    QTreeWidgetItem* row = addRow(out + "clip.mp4", out + "clip.avi");
    QStringList trimmed = args(row);
    trimmed = QStringList({"-ss", "5", "-t", "20"}) + trimmed;
    trimmed.insert(trimmed.indexOf("-y"), "-croptop");
    trimmed.insert(trimmed.indexOf("-y"), "8");
    row->setData(NameColumn, EncoderArgsRole, trimmed);
    const QStringList editParams = row->data(NameColumn, EditParamsRole).toStringList();
    const QStringList otherArgs = args(other);
    makeCurrent(row);

    choose(ui()->ProfileDetails, "MP4 - MPEG-4 Video(*.mp4)");

    EXPECT_EQ(inspect().profileFile(), "mp4.format.xml");
    EXPECT_EQ(inspect().probe().outputFormat, "MP4");
    // clip.mp4 is the row's input and clip2.mp4 the other row's output.
    EXPECT_EQ(row->text(OutputFileColumn), "clip3.mp4");
    EXPECT_EQ(args(row),
              QStringList({"-ss", "5", "-t", "20", "-i", out + "clip.mp4", "-croptop", "8", "-y",
                           "-s", "640x480", "-b", "1500K", "-r", "25", "-vcodec", "mpeg4",
                           "-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2",
                           out + "clip3.mp4"}));
    EXPECT_EQ(indexes(row)[JobRow::FormatEntry], "2");
    EXPECT_EQ(row->data(NameColumn, EditParamsRole).toStringList(), editParams);
    EXPECT_EQ(args(other), otherArgs);

    EXPECT_EQ(fact(row, OutputFormatRole), "MP4");
    EXPECT_EQ(fact(row, OutputVideoBitrateRole), "1500");
    EXPECT_EQ(fact(row, EstimatedSizeMBRole), "119.238");  // 600 s x (1500 + 128) / 8192
    EXPECT_EQ(row->text(SizeColumn), "119.2MB");
    EXPECT_EQ(labels(),
              QStringList({"MP4", "MPEG-4 AAC", "MPEG-4", "25fps", "640x480", "1500kbps"}));
    EXPECT_TRUE(listHasFocus());
}

TEST_F(ProfileWindow, AudioFormatsLockTheVideoCombosUntilAVideoFormatReturns)
{
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.avi"));
    makeCurrent(row);
    choose(ui()->ProfileDevice, "General Audio");
    // The row keeps its format index where the new category has it.
    EXPECT_EQ(ui()->ProfileDetails->currentIndex(), 0);
    choose(ui()->ProfileDetails, "MP3 - MPEG Layer-3 Audio(*.mp3)");

    for (QComboBox* combo : {ui()->Vaspect, ui()->VBitrate, ui()->Vcodec, ui()->VframeRate,
                             ui()->VSize})
        EXPECT_FALSE(switchedOn(combo)) << combo->objectName().toStdString();
    EXPECT_EQ(ui()->Vaspect->count(), 0);
    EXPECT_EQ(args(row), QStringList({"-i", "/media/clip.mp4", "-y", "-vn", "-acodec",
                                      "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2",
                                      m_out.filePath("clip.mp3")}));
    EXPECT_EQ(indexes(row)[JobRow::DeviceEntry], "1");
    EXPECT_EQ(indexes(row)[JobRow::VaspectEntry], "-1");
    EXPECT_EQ(labels(), QStringList({"MP3", "mp3", "", "", "", ""}));

    // A video codec choice on an audio job only records the index.
    const QStringList audioArgs = args(row);
    window().on_Vcodec_activated(0);
    EXPECT_EQ(args(row), audioArgs);

    choose(ui()->ProfileDevice, "General Video");
    for (QComboBox* combo : {ui()->Vaspect, ui()->VBitrate, ui()->Vcodec, ui()->VframeRate,
                             ui()->VSize})
        EXPECT_TRUE(switchedOn(combo)) << combo->objectName().toStdString();
    EXPECT_EQ(itemsOf(ui()->Vaspect), QStringList({"default", "4:3", "16:9"}));
    EXPECT_TRUE(args(row).contains("-vcodec"));
}

TEST_F(ProfileWindow, CategoryChangeKeepsAFormatIndexTheNewCategoryHas)
{
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.avi"));
    makeCurrent(row);
    const struct { const char* category; int formatBefore; int formatAfter; const char* ext; } cases[] = {
        {"iPod", 9, 9, "mp4"},          // General Video's MKV has index 9; iPod has 12 formats
        {"Wii", 9, 0, "avi"},           // Wii has two formats
        {"Mobile Phone", 1, 1, "3gp"},  // Wii's MOV, index 1
        {"Windows Phone", 37, 0, "mp4"},
    };
    for (const auto& c : cases) {
        if (c.formatBefore != ui()->ProfileDetails->currentIndex())
            choose(ui()->ProfileDetails, c.formatBefore);
        choose(ui()->ProfileDevice, c.category);
        const int category = ProfileCatalogue::categoryIndexOf(c.category);
        EXPECT_EQ(ui()->ProfileDetails->currentIndex(), c.formatAfter) << c.category;
        EXPECT_EQ(indexes(row)[JobRow::DeviceEntry], QString::number(category)) << c.category;
        EXPECT_EQ(indexes(row)[JobRow::FormatEntry], QString::number(c.formatAfter));
        const auto* entry = ProfileCatalogue::entryFor(
            ProfileCatalogue::formatCode(category, c.formatAfter));
        EXPECT_EQ(inspect().profileFile(), entry->profileFile) << c.category;
        EXPECT_EQ(QFileInfo(args(row).last()).suffix(), c.ext) << c.category;
        EXPECT_EQ(shownPicture(),
                  picture(ProfileCatalogue::devicePicture(category, c.formatAfter)));
        EXPECT_TRUE(listHasFocus());
    }
}

TEST_F(ProfileWindow, VideoSettingCombosEditTheCurrentRow)
{
    QTreeWidgetItem* first = addRow("/media/one.mp4", m_out.filePath("one.avi"));
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.avi"));
    const QStringList firstArgs = args(first);
    makeCurrent(row);
    first->setSelected(true);  // several selected rows: only the current one changes

    choose(ui()->VSize, "1280x720");
    choose(ui()->VframeRate, "Auto");
    choose(ui()->VBitrate, "Auto");
    EXPECT_EQ(args(row).mid(2, 8),
              QStringList({"-y", "-s", "1280x720", "-b", "Auto", "-r", "29.97", "-vcodec"}));
    EXPECT_EQ(fact(row, OutputSizeRole), "1280x720");
    EXPECT_EQ(fact(row, OutputFrameRateRole), "29.97");
    EXPECT_EQ(fact(row, OutputVideoBitrateRole), "900");  // the source bitrate
    EXPECT_EQ(row->text(SizeColumn), "75.2MB");             // 600 s x (900 + 128) / 8192
    EXPECT_EQ(labels().mid(2), QStringList({"MPEG-4", "29.97fps", "1280x720", "900kbps"}));

    // An aspect pair appears after "-y" and "default" takes it out again.
    choose(ui()->Vaspect, "16:9");
    EXPECT_EQ(args(row).mid(2, 3), QStringList({"-y", "-aspect", "16:9"}));
    choose(ui()->Vaspect, "default");
    EXPECT_FALSE(args(row).contains("-aspect"));
    EXPECT_EQ(indexes(row)[JobRow::VaspectEntry], "0");

    choose(ui()->Vcodec, "H.264/MPEG-4 AVC");
    const int codec = args(row).indexOf("-vcodec");
    EXPECT_EQ(args(row).mid(codec, 7),
              QStringList({"-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                           "-threads", "0", "-acodec"}));
    EXPECT_EQ(ui()->lab_VideoCodec->text(), "H.264/MPEG-4 AVC");
    EXPECT_EQ(indexes(row).mid(2, 5), QStringList({"1", "19", "0", "0", "0"}));
    EXPECT_EQ(args(first), firstArgs);
}

TEST_F(ProfileWindow, XvidSetsFourByThreeOnWhicheverRowIsCurrent)
{
    choose(ui()->ProfileDetails, "Xvid - Video(*.avi)");
    QTreeWidgetItem* current = addRow("/media/one.mp4", m_out.filePath("one.avi"));
    makeCurrent(current);
    ASSERT_EQ(ui()->Vcodec->currentText(), "Xvid");
    ui()->Vaspect->setCurrentIndex(0);

    // The window builds a newly added row while another row is current: the lookup
    // of "Xvid" gives the current row the 4:3 aspect and leaves the new list without.
    auto* added = new QTreeWidgetItem;
    added->setData(OriginalColumn, SourceSizeRole, "320x240");
    tree()->addTopLevelItem(added);
    ProbeInfo& probe = inspect().probe();
    probe.inputFormat = "mp4";
    probe.inputFolder = "/media/";
    probe.fileName = "two.mp4";
    probe.outputFolder = m_out.path() + "/";
    probe.outputFileName = "two.avi";
    probe.durationTenths = "10";
    inspect().buildItemCommand(tree()->indexOfTopLevelItem(added));
    probe.inputFormat.clear();

    const int codec = args(added).indexOf("-vcodec");
    EXPECT_EQ(args(added).mid(codec, 4), QStringList({"-vcodec", "libxvid", "-threads", "8"}));
    EXPECT_FALSE(args(added).contains("-aspect"));
    EXPECT_EQ(indexes(added)[JobRow::VaspectEntry], "1");
    EXPECT_EQ(args(current).mid(2, 3), QStringList({"-y", "-aspect", "4:3"}));
    EXPECT_EQ(indexes(current)[JobRow::VaspectEntry], "1");

    // The first build wrote the row's script in the application folder's "tmp".
    const QStringList editParams = added->data(NameColumn, EditParamsRole).toStringList();
    ASSERT_EQ(editParams.size(), 6);
    EXPECT_EQ(editParams.mid(0, 4), QStringList({"1", "0", "1", "/media/two.mp4"}));
    const QString scriptFolder = QCoreApplication::applicationDirPath() + "/tmp/";
    EXPECT_TRUE(editParams[4].startsWith(scriptFolder + "avsifile"));
    EXPECT_TRUE(editParams[4].endsWith(".avs"));
    EXPECT_EQ(editParams[5], editParams[4].chopped(4) + ".png");
    QFile script(editParams[4]);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QTextStream(&script).readAll().split('\n', Qt::SkipEmptyParts);
    script.remove();
    EXPECT_EQ(lines.value(2), QString("Import(\"%1/HEADER.avs\")")
                                  .arg(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(lines.value(4), "OutputWidth = 320/4*4");
    EXPECT_EQ(lines.value(21), "clip = clip.Trim(0, 210)");

    // Picking "Xvid" in the combo keeps the codec alone and applies 4:3 to the row.
    choose(ui()->Vcodec, "MPEG-4");
    choose(ui()->Vaspect, "default");
    choose(ui()->Vcodec, "Xvid");
    EXPECT_EQ(ui()->Vaspect->currentText(), "4:3");
    EXPECT_EQ(args(current).mid(2, 3), QStringList({"-y", "-aspect", "4:3"}));
    const int block = args(current).indexOf("-vcodec");
    EXPECT_EQ(args(current).mid(block, 3), QStringList({"-vcodec", "libxvid", "-threads"}));
}

TEST_F(ProfileWindow, AudioSettingCombosEditTheCurrentRowAndTakeTheFocus)
{
    choose(ui()->ProfileDetails, "MKV - Matroska Video Format(*.mkv)");
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.mkv"));
    makeCurrent(row);
    // Start from a list without the three audio options.
    QStringList bare = args(row);
    for (const char* word : {"-ar", "-ab", "-ac"})
        bare.remove(bare.indexOf(word), 2);
    row->setData(NameColumn, EncoderArgsRole, bare);

    const struct { QComboBox* combo; const char* item; } steps[] = {
        {ui()->Acodec, "mp3"},   {ui()->ABitrate, "Auto"}, {ui()->ASamplerate, "22050"},
        {ui()->AChannels, "Mono"}, {ui()->ABitrate, "192K"},
    };
    for (const auto& step : steps) {
        if (step.combo->findText(step.item) < 0)
            step.combo->addItem(step.item);  // "Auto" is no profile's choice
        ui()->PathLine->setFocus();
        choose(step.combo, step.item);
        EXPECT_TRUE(listHasFocus()) << step.item;
    }
    EXPECT_EQ(args(row),
              QStringList({"-i", "/media/clip.mp4", "-y", "-ac", "1", "-ar", "22050", "-s",
                           "640x480", "-b", "1500K", "-r", "25", "-vcodec", "libx264", "-fpre",
                           "x264/libx264-veryfast.ffpreset", "-threads", "0", "-acodec",
                           "libmp3lame", "-ab", "192K", m_out.filePath("clip.mkv")}));
    EXPECT_EQ(fact(row, OutputAudioCodecRole), "libmp3lame");
    EXPECT_EQ(fact(row, OutputAudioBitrateRole), "192");
    EXPECT_EQ(ui()->lab_AudioCodec->text(), "mp3");
    EXPECT_EQ(indexes(row).mid(7), QStringList({"1", "3", "6", "0"}));

    // Without a current row nothing changes, yet the list takes the focus.
    const QStringList before = args(row);
    tree()->setCurrentItem(nullptr);
    ui()->PathLine->setFocus();
    choose(ui()->AChannels, "Stereo");
    EXPECT_EQ(args(row), before);
    EXPECT_TRUE(listHasFocus());
}

TEST_F(ProfileWindow, BrowseMovesTheCurrentRowsOutputAndRemembersTheFolder)
{
    const QString ini = sharedwindow::stage().filePath(product::kSettingsFile);
    QTreeWidgetItem* row = addRow("/media/clip.mp4", m_out.filePath("clip.avi"));
    QTreeWidgetItem* other = addRow("/media/two.mp4", m_out.filePath("two.avi"));
    makeCurrent(row);
    const QString startFolder = ui()->PathLine->text();
    QStringList expected = args(row);

    const QVariant storedBefore = testsupport::iniValue(ini, AppSettings::kOutput);

    QString caption;
    auto answered = testsupport::answerFolderDialog({}, &caption);
    ui()->browsePushButton->click();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(caption, "Open Directory");
    EXPECT_EQ(ui()->PathLine->text(), startFolder);
    EXPECT_EQ(testsupport::iniValue(ini, AppSettings::kOutput), storedBefore);
    EXPECT_EQ(args(row), expected);

    QTemporaryDir chosen;
    answered = testsupport::answerFolderDialog(chosen.path(), &caption);
    ui()->PathLine->setEnabled(false);  // the buttons work while the line is locked
    ui()->browsePushButton->click();
    ui()->PathLine->setEnabled(true);
    ASSERT_TRUE(*answered);
    EXPECT_EQ(ui()->PathLine->text(), chosen.path());
    EXPECT_EQ(testsupport::iniValue(ini, AppSettings::kOutput).toString(), chosen.path());
    expected.last() = chosen.path() + "/clip.avi";
    EXPECT_EQ(args(row), expected);
    EXPECT_EQ(args(other).last(), m_out.filePath("two.avi"));

    // Without a current row only the line and the settings change.
    tree()->setCurrentItem(nullptr);
    QTemporaryDir again;
    answered = testsupport::answerFolderDialog(again.path() + "/", &caption);
    ui()->browsePushButton->click();
    ASSERT_TRUE(*answered);
    EXPECT_EQ(QDir(ui()->PathLine->text()), QDir(again.path()));
    EXPECT_EQ(args(row), expected);

    // A folder that holds an input of the list under the output's name: the job,
    // which runs with "-y", is given a free name instead of writing over that input.
    addRow(chosen.path() + "/two.avi", m_out.filePath("two3.avi"));
    makeCurrent(other);
    answered = testsupport::answerFolderDialog(chosen.path(), &caption);
    ui()->browsePushButton->click();
    ASSERT_TRUE(*answered);
    EXPECT_EQ(args(other).last(), chosen.path() + "/two3.avi");
    EXPECT_EQ(other->text(OutputFileColumn), "two3.avi");
}

TEST_F(ProfileWindow, OpenHandsThePathLineToTheFileManager)
{
    QStringList opened;
    platform::setFolderOpener([&](const QString& folder) { opened << folder; });
    ui()->PathLine->setText("/no/such/folder");
    ui()->openPushButton->click();
    ui()->PathLine->clear();
    ui()->openPushButton->click();
    EXPECT_EQ(opened, QStringList({"/no/such/folder", ""}));
}

}  // namespace
