// Rules of adding files and of the list rows, without a window.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "conversion/addingrules.h"
#include "conversion/encoderoutput.h"
#include "conversion/fileitem.h"
#include "conversion/filerow.h"
#include "conversion/openfilesdialog.h"
#include "conversion/probeinfo.h"
#include "conversion/runprogress.h"
#include "conversion/videoinfo.h"
#include "support/testsupport.h"

using namespace FileItemRoles;

namespace {

TEST(AddingRules, ExcludedTypesAreComparedInLowerCase)
{
    const struct { const char* name; bool excluded; } cases[] = {
        {"notes.txt", true},  {"notes.TXT", true},  {"a.avs", true},     {"VIDEO_TS.IFO", true},
        {"x.ppm", true},      {"x.gif", true},      {"x.docx", true},    {"x.dll", true},
        {"x.exe", true},      {"x.rar", true},      {"x.lib", true},     {"x.css", true},
        {"skin.qss", true},   {"p.JPG", true},      {"p.bmp", true},     {"p.png", true},
        {"clips", true},      {"ends.", true},      {"00001.MTS", false}, {"a.mp4", false},
        {"x.doc", false},     {"a.txt.mp4", false}, {"x.jpeg", false},   {".hidden", false},
    };
    for (const auto& c : cases) {
        const QString extension = AddingRules::extensionOf(c.name);
        EXPECT_EQ(AddingRules::isExcludedExtension(extension), c.excluded) << c.name;
    }
    EXPECT_EQ(AddingRules::extensionOf("notes.TXT"), "TXT");
    EXPECT_EQ(AddingRules::extensionOf("a.b.mp4"), "mp4");
}

// One rule for sources and output folders: a path that a control character would split
// is refused; a quote is refused in sources alone, which stand quoted in a script.
TEST(AddingRules, ControlCharactersMakeAPathUnsafeQuotesOnlyASource)
{
    const struct
    {
        const char* what;
        QString path;
        bool unsafeSource;
        bool usableFolder;
    } cases[] = {
        {"plain", "/home/me/My Clips/it's <new> & old", false, true},
        {"non-Latin and a backslash", QString::fromUtf8("/home/me/été Ж\\x"), false, true},
        {"quote", "/home/me/say \"hi\"", true, true},
        {"line feed", "/home/me/two\nlines", true, false},
        {"carriage return", "/home/me/carriage\rreturn", true, false},
        {"tab", "/home/me/a\tb", true, false},
        {"escape", "/home/me/a\x1b[31m", true, false},
        {"delete", "/home/me/a\x7f", true, false},
        {"C1 next line", QString("/home/me/a") + QChar(0x85), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddingRules::isUnsafePath(c.path), c.unsafeSource) << c.what;
        EXPECT_EQ(AddingRules::isUsableOutputFolder(c.path), c.usableFolder) << c.what;
    }
}

// The encoder's word on where it put a job's file counts only inside the row's own folder.
TEST(AddingRules, AWrittenNameIsTakenOnlyBesideTheSettledOutput)
{
    const QString settled = "/home/me/out\nencwork: written as: /tmp/OTHER/clip.avi";
    const QString folder = "/home/me/out\nencwork: written as: /tmp/OTHER/";
    const struct
    {
        const char* what;
        QString written;
        bool taken;
    } cases[] = {
        {"next free name", folder + "clip3.avi", true},
        {"the settled name itself", settled, true},
        {"the tail the split line showed", "/tmp/OTHER/clip3.avi", false},
        {"a folder that only starts alike", "/home/me/out/clip3.avi", false},
        {"a sub folder", folder + "sub/clip3.avi", false},
        {"the parent by dots", folder + "../clip3.avi", false},
        {"the folder itself", folder, false},
        {"a dot", folder + ".", false},
        {"two dots", folder + "..", false},
        {"a control character in the name", folder + "clip\n3.avi", false},
        {"relative", "clip3.avi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddingRules::liesBesideOutput(c.written, settled), c.taken) << c.what;
    // A settled output without a folder takes plain names only.
    EXPECT_TRUE(AddingRules::liesBesideOutput("clip3.avi", "clip.avi"));
    EXPECT_FALSE(AddingRules::liesBesideOutput("/tmp/clip3.avi", "clip.avi"));
}

TEST(AddingRules, OutputNameFromTheInputsNameAndTheFormatWord)
{
    const struct { const char* input; const char* word; int rows; const char* output; } cases[] = {
        {"holiday.mp4", "AVI", 0, "holiday.avi"},
        {"clip.avi", "AVI", 3, "clip3.avi"},    // the input's own name
        {"CLIP.AVI", "AVI", 3, "CLIP.avi"},     // differs in case: no number
        {"a.b.mp4", "AVI", 0, "a.b.avi"},
        {"Movie.mkv", "MP4", 0, "Movie.mp4"},
        {"movie.mp4", "MP4", 5, "movie5.mp4"},
        {"movie.mp4", "MP4", 0, "movie0.mp4"},
        {"Movie.MP4", "MP4", 5, "Movie.mp4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddingRules::outputNameFor(c.input, c.word, c.rows), c.output) << c.input;
}

TEST(AddingRules, OutputNeverLandsOnAListedInputOrOutput)
{
    using Row = AddingRules::ListedRow;
    const struct
    {
        const char* what;
        const char* name;
        const char* input;
        const char* folder;
        QList<Row> rows;
        const char* output;
    } cases[] = {
        {"free name", "a.avi", "/in/a.mp4", "/out/", {}, "a.avi"},
        {"second of a batch", "a.avi", "/in/a.mkv", "/out/",
         {{"a.avi", "/in/a.mp4", "/out/a.avi"}}, "a1.avi"},
        {"name taken, four rows", "a.avi", "/in/a.mp4", "/out/",
         {{"x.avi", "/in/x.mp4", "/out/x.avi"}, {"y.avi", "/in/y.mp4", "/out/y.avi"},
          {"a.avi", "/in/old/a.mp4", "/out/a.avi"}, {"z.avi", "/in/z.mp4", "/out/z.avi"}},
         "a4.avi"},
        {"numbered name numbered again", "clip2.avi", "/in/clip.avi", "/out/",
         {{"p.avi", "/in/p.mp4", "/out/p.avi"}, {"clip2.avi", "/in/q/clip.avi", "/out/clip2.avi"}},
         "clip22.avi"},
        {"same name elsewhere", "a.avi", "/in/a.mp4", "/out/",
         {{"a.avi", "/in/a.mkv", "/other/a.avi"}}, "a1.avi"},
        // Past the name rules, whole paths decide.
        {"lands on a listed input", "c.avi", "/other/c.mkv", "/in/",
         {{"c0.avi", "/in/c.avi", "/out/c0.avi"}}, "c1.avi"},
        {"numbered name is another output", "a.avi", "/in/a.mp4", "/out/",
         {{"a.avi", "/in/a.mkv", "/out/a.avi"}, {"b.avi", "/in/b.mp4", "/out/a2.avi"}}, "a22.avi"},
        {"numbered name is a listed input", "a.avi", "/in/a.mp4", "/in/",
         {{"a.avi", "/x/a.mkv", "/y/a.avi"}, {"b.avi", "/in/a2.avi", "/y/b.avi"}}, "a22.avi"},
        {"the new file itself", "clip.avi", "/in/clip.avi", "/in/", {}, "clip0.avi"},
        {"no folder line", "a.avi", "/in/a.mp4", "", {}, "a.avi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddingRules::listOutputName(c.name, c.input, c.folder, c.rows), c.output)
            << c.what;
    }
}

// A file, a folder or a broken link in the output folder takes its name like a row does.
TEST(AddingRules, ANewRowsOutputIsFreeOnDisk)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile user(dir.filePath("a.avi"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(dir.path()).mkdir("a1.avi"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("a2.avi")));
    const QList<AddingRules::ListedRow> rows = {{"x.avi", "/in/x.mp4", folder + "x.avi"}};
    EXPECT_EQ(AddingRules::listOutputName("a.avi", "/in/a.mp4", folder, rows), "a3.avi");
    EXPECT_EQ(AddingRules::listOutputName("b.avi", "/in/b.mp4", folder, rows), "b.avi");
}

TEST(AddingRules, OutputFolderEndsInOneSlash)
{
    EXPECT_EQ(AddingRules::outputFolderOf("/home/me/out"), "/home/me/out/");
    EXPECT_EQ(AddingRules::outputFolderOf("/home/me/out/"), "/home/me/out/");
    EXPECT_EQ(AddingRules::outputFolderOf(""), "");
}

TEST(AddingRules, OpenDialogOffersItsFilterLinesAndUpperCaseFiles)
{
    const QStringList lines = AddingRules::openFilesFilterLines();
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines.first(), "All Files (*.*)");
    EXPECT_EQ(lines[3], "High Definition Video Files (*.ts *.mts *.m2ts)");
    EXPECT_EQ(lines.last(), "TOD Video Files (*.tod)");
    EXPECT_EQ(AddingRules::openFilesFilter(), lines.join('\n'));
    EXPECT_FALSE(AddingRules::openFilesFilter().endsWith('\n'));

    QTemporaryDir folder;
    for (const char* name : {"00001.MTS", "00002.mts", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    OpenFilesDialog::prepare(dialog, folder.path());
    EXPECT_EQ(dialog.windowTitle(), "open files dialog");
    EXPECT_EQ(dialog.nameFilters(), lines);
    EXPECT_EQ(dialog.selectedNameFilter(), lines.first());
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());

    // The camera files show under the high definition filter whatever their case.
    dialog.selectNameFilter(lines[3]);
    dialog.show();
    auto* view = dialog.findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    auto shown = [&] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    EXPECT_TRUE(testsupport::spinUntil([&] { return shown().size() == 2; }, 5000));
    EXPECT_EQ(shown(), QStringList({"00001.MTS", "00002.mts"}));
    dialog.hide();
}

TEST(RunProgress, SecondsToClockText)
{
    const struct { int seconds; const char* text; } cases[] = {
        {0, "00:00:00"},      {59, "00:00:59"},     {60, "00:01:00"},      {3723, "01:02:03"},
        {36000, "10:00:00"},  {359999, "99:59:59"}, {360000, "100:00:00"}, {-1, "00:00:00"},
        {-3600, "00:00:00"},  {2147483647, "596523:14:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsToTime(c.seconds), c.text) << c.seconds;
}

TEST(RunProgress, LengthTextNeedsBothColons)
{
    const struct { const char* text; int seconds; } cases[] = {
        {"00:01:30", 90}, {"1:00:00", 3600}, {"1:2:3", 3723}, {"01:02:03.5", 3720},
        {"00:10", 0},     {"", 0},           {"a:b:c", 0},    {"1:2:3:4", 3720},
        {" 1: 2: 3", 3723},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunProgress::lengthSeconds(c.text), c.seconds) << c.text;
}

// A clip shorter than a second is a job of one second in a run's totals.
TEST(RunProgress, AJobCountsAtLeastOneSecond)
{
    const struct { const char* text; int seconds; } cases[] = {
        {"00:00:00", 1}, {"", 1}, {"00:10", 1}, {"00:00:01", 1}, {"00:00:02", 2}, {"1:00:00", 3600},
        {encoderoutput::kUnknownDuration, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunProgress::jobSeconds(c.text), c.seconds) << c.text;
}

// Rows with a length text and a check state, as a run reads them.
class CheckedRows : public ::testing::Test
{
protected:
    void add(const QString& length, Qt::CheckState state)
    {
        auto* row = new QTreeWidgetItem(&list);
        row->setText(OriginalColumn, length);
        row->setCheckState(CheckColumn, state);
    }
    QTreeWidget list;
};

TEST_F(CheckedRows, TotalAndLastCountFullyCheckedRowsOnly)
{
    EXPECT_EQ(RunProgress::checkedTotalSeconds(list), 0);
    EXPECT_EQ(RunProgress::lastCheckedRow(list), 0);

    add("00:01:30", Qt::Unchecked);
    add("00:01:30", Qt::Checked);
    add("05:00:00", Qt::Unchecked);
    add("1:00:00", Qt::Checked);
    add("02:00:00", Qt::PartiallyChecked);
    add("00:10", Qt::Checked);  // one colon: no length, still a job of one second
    EXPECT_EQ(RunProgress::checkedTotalSeconds(list), 3691);
    EXPECT_EQ(RunProgress::lastCheckedRow(list), 5);

    list.topLevelItem(5)->setCheckState(CheckColumn, Qt::Unchecked);
    EXPECT_EQ(RunProgress::lastCheckedRow(list), 3);
    for (int i = 1; i < list.topLevelItemCount(); ++i)
        list.topLevelItem(i)->setCheckState(CheckColumn, Qt::Unchecked);
    list.topLevelItem(0)->setCheckState(CheckColumn, Qt::Checked);
    EXPECT_EQ(RunProgress::lastCheckedRow(list), 0);
}

// A record as a probe of a one-hour video leaves it.
ProbeInfo videoProbe()
{
    ProbeInfo p;
    p.fileName = "clip.mp4";
    p.inputFolder = "/media/";
    p.inputFormat = "mp4";
    p.duration = "01:00:00";
    p.durationSeconds = "3600";
    p.durationTenths = "3600";
    p.sourceSize = "1280x720";
    p.displayAspect = "1.778";
    p.sourceVideoCodec = "h264";
    p.sourceAudioCodec = "aac";
    p.sourceAudioBitrate = "128";
    p.sourceFrameRate = "29.97";
    p.sourceBitrate = "900";
    p.outputFileName = "clip.avi";
    p.outputFormat = "AVI";
    p.outputAudioBitrate = "128";
    return p;
}

QString fact(const QTreeWidgetItem& row, int role)
{
    return row.data(OriginalColumn, role).toString();
}

TEST(FileRowFill, ColumnsRolesAndEstimateOfANewRow)
{
    QTreeWidget list;
    auto* row = new QTreeWidgetItem(&list);
    ProbeInfo probe = videoProbe();
    FileRow::fillProbedRow(*row, probe,
                           {"640x480", "MPEG-4", "mp3", "25fps", "1500K", "128K"}, 5 * 1048576);

    const QStringList texts = {"", "clip.mp4", "Ready", "01:00:00", "01:00:00", "715.4MB",
                               "clip.avi"};
    for (int column = 0; column < texts.size(); ++column) {
        EXPECT_EQ(row->text(column), texts[column]) << column;
        EXPECT_EQ(row->data(column, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_EQ(row->sizeHint(column).height(), 22);
    }
    EXPECT_EQ(row->checkState(CheckColumn), Qt::Checked);
    EXPECT_EQ(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    const std::pair<int, const char*> roles[] = {
        {InputFormatRole, "mp4"},         {SourceSizeRole, "1280x720"},
        {SourceVideoCodecRole, "h264"},   {SourceAudioCodecRole, "aac"},
        {SourceFrameRateRole, "29.97"},   {SourceBitrateRole, "900"},
        {FileSizeMBRole, "5.000"},        {OutputFormatRole, "AVI"},
        {OutputSizeRole, "640x480"},      {OutputVideoCodecRole, "MPEG-4"},
        {OutputAudioCodecRole, "mp3"},    {OutputFrameRateRole, "25"},
        {OutputVideoBitrateRole, "1500"}, {EstimatedSizeMBRole, "715.430"},
        {DurationSecondsRole, "3600"},    {SourceAudioBitrateRole, "128"},
        {OutputAudioBitrateRole, "128"},  {DisplayAspectRole, "1.778"},
        {DurationTenthsRole, "3600"},
    };
    for (const auto& [role, value] : roles)
        EXPECT_EQ(fact(*row, role), value) << role;
    // The derived facts go back into the record.
    EXPECT_EQ(probe.fileSizeMB, "5.000");
    EXPECT_EQ(probe.outputSize, "640x480");
    EXPECT_EQ(probe.outputFrameRate, "25");
    EXPECT_EQ(probe.outputVideoBitrate, "1500");
    EXPECT_EQ(probe.estimatedSizeMB, "715.430");

    EXPECT_EQ(FileRow::fileInfoList(row).size(), 17);
    EXPECT_EQ(FileRow::fileInfoList(row).at(13), "715.430");
    EXPECT_EQ(FileRow::fileInfoList(nullptr), QStringList(17, QString()));
}

TEST(FileRowFill, AutoChoicesTakeTheProbedFacts)
{
    const struct
    {
        RowChoices choices;
        ProbeInfo probe;
        qint64 bytes;
        const char* outputSize;
        const char* frameRate;
        const char* videoKbps;
        const char* audioKbps;
        const char* estimate;
        const char* column;
        const char* fileSize;
    } cases[] = {
        {{"Auto", "x", "y", "Auto", "Auto", "Auto"}, videoProbe(), 1, "1280x720", "29.97", "900",
         "64", "423.633", "423.6MB", "0.000"},
        {{"Auto", "x", "y", "29.97fps", "1500k", "128K"}, videoProbe(), 0, "1280x720", "29.97",
         "1500k", "128", "56.250", "56.2MB", ""},
    };
    for (const auto& c : cases) {
        QTreeWidget list;
        auto* row = new QTreeWidgetItem(&list);
        ProbeInfo probe = c.probe;
        FileRow::fillProbedRow(*row, probe, c.choices, c.bytes);
        EXPECT_EQ(fact(*row, OutputSizeRole), c.outputSize);
        EXPECT_EQ(fact(*row, OutputFrameRateRole), c.frameRate);
        EXPECT_EQ(fact(*row, OutputVideoBitrateRole), c.videoKbps);
        EXPECT_EQ(fact(*row, OutputAudioBitrateRole), c.audioKbps);
        EXPECT_EQ(fact(*row, EstimatedSizeMBRole), c.estimate);
        EXPECT_EQ(row->text(SizeColumn), c.column);
        EXPECT_EQ(fact(*row, FileSizeMBRole), c.fileSize);
    }

    // An audio file keeps the empty picture facts, also with "Auto" size.
    ProbeInfo audio = videoProbe();
    audio.sourceSize.clear();
    audio.sourceVideoCodec.clear();
    audio.sourceFrameRate.clear();
    audio.displayAspect.clear();
    QTreeWidget list;
    auto* row = new QTreeWidgetItem(&list);
    FileRow::fillProbedRow(*row, audio, {"Auto", "x", "y", "Auto", "1500K", "128K"}, 0);
    EXPECT_EQ(fact(*row, SourceSizeRole), "");
    EXPECT_EQ(fact(*row, OutputSizeRole), "");
    EXPECT_EQ(fact(*row, OutputFrameRateRole), "");
}

TEST(FileSizeText, CutToTwoDecimalsMegabytesOrGigabytes)
{
    const struct { const char* megabytes; const char* text; } cases[] = {
        {"12.345", "12.34MB"}, {"999.999", "999.99MB"}, {"1000", "0.97GB"}, {"1536.5", "1.5GB"},
        {"0", "0MB"},          {"", "0MB"},             {"abc", "0MB"},     {"0.290", "0.29MB"},
        {"5.000", "5MB"},      {"715.430", "715.43MB"}, {"2048", "2GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileSizeText(c.megabytes), c.text) << c.megabytes;
}

}  // namespace
