// The settings dialog on its own and as the main window runs it: rows come from clips
// added through the window and probed by the staged encoder.
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/playerstate.h"
#include "profiles/catalogue.h"
#include "profiles/jobrow.h"
#include "profiles/settingdialog.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_settingdialog.h"

using namespace FileItemRoles;

// Readable failures: texts print as texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kRunTimeoutMs = 120000;

MainWindow& theWindow()
{
    return sharedwindow::window();
}

// What a user's choice does: the item becomes current and both activation signals fire.
void choose(QComboBox* combo, int index)
{
    ASSERT_GE(index, 0) << combo->objectName().toStdString();
    ASSERT_LT(index, combo->count()) << combo->objectName().toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

void choose(QComboBox* combo, const QString& text)
{
    choose(combo, combo->findText(text, Qt::MatchExactly));
}

// Types into an editable combo and confirms with Enter, as a user does.
void type(QComboBox* combo, const QString& keys)
{
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), keys);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

QList<QComboBox*> ordered(const SettingCombos& c)
{
    return {c.device, c.format,      c.vcodec,  c.vsize,    c.vbitrate, c.vframeRate,
            c.vaspect, c.acodec, c.asampleRate, c.abitrate, c.achannels};
}

// Items, current item and, for the nine setting combos, their switch. The window
// switches its category and format combos with its run controls.
QStringList shown(const SettingCombos& c)
{
    QStringList out;
    for (const QComboBox* combo : ordered(c)) {
        const bool switched = combo != c.device && combo != c.format;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        out << combo->objectName() + ": " + items.join('|') + " @" + combo->currentText()
                   + (switched && combo->testAttribute(Qt::WA_ForceDisabled) ? " off" : "");
    }
    return out;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject ffprobe(const QString& file)
{
    QString out;
    testsupport::runCommand("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of",
                                        "json", file}, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QString valueAfter(const QStringList& args, const QString& word)
{
    const qsizetype at = args.indexOf(word);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

class SettingsDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("clip.mp4")));
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }

    void SetUp() override
    {
        window().show();
        window().clean();
        ui()->PathLine->setText(m_out.path());
        inspect().setProcessMode(0);
        testsupport::spin(20);
    }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    MainWindowInspector inspect() { return MainWindowInspector{theWindow()}; }
    QTreeWidget* tree() { return ui()->treeWidget; }
    QTreeWidgetItem* row() { return tree()->currentItem(); }

    SettingCombos mainCombos()
    {
        return {ui()->ProfileDevice, ui()->ProfileDetails, ui()->Vcodec,     ui()->VSize,
                ui()->VBitrate,      ui()->VframeRate,     ui()->Vaspect,    ui()->Acodec,
                ui()->ASamplerate,   ui()->ABitrate,       ui()->AChannels};
    }

    // One probed row, current, with the window's first category and format.
    void addClip()
    {
        choose(ui()->ProfileDevice, 0);
        choose(ui()->ProfileDetails, 0);
        OpenFilesDialog::setChooser([](QWidget*, const QString&) {
            return QStringList{clip("clip.mp4")};
        });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
        ASSERT_EQ(tree()->topLevelItemCount(), 1);
        ASSERT_EQ(row(), tree()->topLevelItem(0));
    }

    // Runs the window's settings button with action on the open dialog; false when no
    // dialog came up.
    bool runDialog(const std::function<void(settingDialog*)>& action)
    {
        auto ran = testsupport::onNextModal([action](QWidget* modal) {
            auto* dialog = qobject_cast<settingDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            action(dialog);
        });
        window().on_SettingButton_clicked();
        return *ran;
    }

    // The job after choices made in the window; the row is then put back as it was.
    QStringList jobAfterWindowChoices(const std::function<void()>& choices)
    {
        QTreeWidgetItem* before = row()->clone();
        choices();
        const QStringList after = job();
        delete tree()->takeTopLevelItem(0);
        tree()->addTopLevelItem(before);
        tree()->setCurrentItem(before);
        return after;
    }

    QString script() { return row()->data(NameColumn, EditParamsRole).toStringList().value(4); }

    // The job and everything the window shows of it.
    QStringList job()
    {
        QStringList out = JobRow::encoderArgs(*row());
        out << "indexes" << JobRow::settingIndexes(*row());
        for (int role = OutputFormatRole; role <= EstimatedSizeMBRole; ++role)
            out << row()->data(OriginalColumn, role).toString();
        out << row()->data(OriginalColumn, OutputAudioBitrateRole).toString();
        out << row()->text(SizeColumn) << row()->text(OutputFileColumn);
        out << ui()->lab_OutputFormat->text() << ui()->lab_AudioCodec->text()
            << ui()->lab_VideoCodec->text() << ui()->lab_FrameRate->text()
            << ui()->lab_VideoSize->text() << ui()->lab_VodecBitrate->text();
        return out;
    }

    static QTemporaryDir* s_clips;
    QTemporaryDir m_out;
};

QTemporaryDir* SettingsDialog::s_clips = nullptr;

// A first step into another category and format, then another item in each of
// the nine setting combos. Each choice is taken from the window it is made in.
std::vector<int> changeEveryCombo(const SettingCombos& combos, std::vector<int> given = {})
{
    const QList<QComboBox*> all = ordered(combos);
    for (int k = 0; k < all.size(); ++k) {
        QComboBox* combo = all[k];
        if (int(given.size()) <= k) {
            const int hdVideo = 6, aviHd = 2;
            given.push_back(k == 0 ? hdVideo
                            : k == 1 ? aviHd
                                     : (combo->currentIndex() + 1) % qMax(combo->count(), 1));
        }
        EXPECT_GT(combo->count(), 1) << combo->objectName().toStdString();
        choose(combo, given[k]);
    }
    return given;
}

TEST_F(SettingsDialog, FormNamesTextsAndFixedSize)
{
    settingDialog dialog;
    const Ui::settingDialog* f = dialog.form();
    EXPECT_EQ(dialog.objectName(), "settingDialog");
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.minimumSize(), QSize(490, 270));
    EXPECT_EQ(dialog.maximumSize(), QSize(490, 270));

    // Creation order, parent, geometry and text of all 27 widgets.
    const struct
    {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text;
    } form[] = {
        {"closeButton", "settingDialog", {467, 3, 19, 19}, ""},
        {"ProfileDevice", "settingDialog", {60, 36, 131, 22}, nullptr},
        {"groupBox", "settingDialog", {15, 66, 241, 165}, "Video"},
        {"label", "groupBox", {8, 18, 71, 16}, "Video Codec"},
        {"label_4", "groupBox", {8, 109, 61, 16}, "Frame rate"},
        {"VframeRate", "groupBox", {113, 107, 121, 22}, nullptr},
        {"Vcodec", "groupBox", {113, 17, 121, 22}, nullptr},
        {"label_2", "groupBox", {8, 50, 71, 16}, "Video Size"},
        {"VSize", "groupBox", {113, 47, 121, 22}, nullptr},
        {"label_5", "groupBox", {8, 139, 81, 16}, "Aspect ratio"},
        {"VBitrate", "groupBox", {113, 77, 121, 22}, nullptr},
        {"Vaspect", "groupBox", {113, 137, 121, 22}, nullptr},
        {"label_3", "groupBox", {8, 79, 51, 16}, "Bitrate"},
        {"buttonBoxOKCANCEL", "settingDialog", {50, 240, 161, 23}, nullptr},
        {"groupBox_2", "settingDialog", {266, 66, 211, 141}, "Audio"},
        {"label_7", "groupBox_2", {10, 17, 71, 16}, "Audio Codec"},
        {"Acodec", "groupBox_2", {104, 15, 101, 22}, nullptr},
        {"ASamplerate", "groupBox_2", {104, 46, 101, 22}, nullptr},
        {"label_8", "groupBox_2", {10, 48, 71, 16}, "Sample Rate"},
        {"ABitrate", "groupBox_2", {104, 79, 101, 22}, nullptr},
        {"label_9", "groupBox_2", {10, 81, 71, 16}, "Bitrate"},
        {"AChannels", "groupBox_2", {104, 110, 101, 22}, nullptr},
        {"label_10", "groupBox_2", {10, 112, 71, 16}, "Channels"},
        {"ProfileDetails", "settingDialog", {220, 36, 211, 22}, nullptr},
        {"labeltext", "settingDialog", {7, 2, 111, 20}, "Settings"},
        {"pushButtonOk", "settingDialog", {320, 242, 75, 23}, "OK"},
        {"pushButtonCancel", "settingDialog", {400, 242, 75, 23}, "Cancel"},
    };
    QStringList expectedNames;
    for (const auto& w : form) {
        expectedNames << w.name;
        const auto* widget = dialog.findChild<QWidget*>(w.name);
        ASSERT_NE(widget, nullptr) << w.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), w.parent) << w.name;
        EXPECT_EQ(widget->geometry(), w.geometry) << w.name;
        if (!w.text)
            continue;
        QString text;
        if (auto* box = qobject_cast<const QGroupBox*>(widget))
            text = box->title();
        else if (auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        EXPECT_EQ(text, w.text) << w.name;
    }
    // Children come back in creation order, each group's right after the group.
    QStringList created;
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (expectedNames.contains(child->objectName()))
            created << child->objectName();
    }
    EXPECT_EQ(created, expectedNames);
    EXPECT_EQ(dialog.findChildren<QComboBox*>().size(), 11);
    for (QComboBox* combo : ordered(dialog.settingCombos()))
        EXPECT_TRUE(combo->styleSheet().contains("combobox.png")) << combo->objectName().toStdString();
    EXPECT_TRUE(f->VSize->isEditable());
    EXPECT_TRUE(f->VBitrate->isEditable());
    EXPECT_FALSE(f->Vcodec->isEditable());
    EXPECT_EQ(f->buttonBoxOKCANCEL->standardButtons(),
              QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // Right after construction: the catalogue's first category and its formats, nothing loaded.
    EXPECT_EQ(f->ProfileDevice->count(), ProfileCatalogue::kCategoryCount);
    EXPECT_EQ(f->ProfileDevice->currentText(), "General Video");
    EXPECT_EQ(f->ProfileDetails->count(), 10);
    EXPECT_EQ(f->ProfileDetails->currentText(), "AVI - Audio-Video Interleaved(*.avi)");
    for (QComboBox* combo : {f->Vcodec, f->VSize, f->VBitrate, f->VframeRate, f->Vaspect,
                             f->Acodec, f->ASamplerate, f->ABitrate, f->AChannels})
        EXPECT_EQ(combo->count(), 0) << combo->objectName().toStdString();
    EXPECT_TRUE(dialog.profileFile().isEmpty());
}

TEST_F(SettingsDialog, StaysAtItsSizeWithAnyPictureAndIsDraggedByItsTopBand)
{
    // Pictures are named relative to the current folder.
    const QString stage = QDir::currentPath();
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath("skins/default"));
    QImage small(300, 200, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.fillRect(QRect(10, 10, 280, 180), Qt::blue);
    }
    ASSERT_TRUE(small.save(other.filePath("skins/default/settingsback.png")));
    QTemporaryDir none;

    const struct
    {
        QString folder;
        QRect mask;  // bounding rectangle of the window's shape
    } pictures[] = {{other.path(), {10, 10, 280, 180}}, {none.path(), {}}, {stage, {}}};
    for (const auto& p : pictures) {
        ASSERT_TRUE(QDir::setCurrent(p.folder));
        settingDialog dialog;
        dialog.show();
        testsupport::spin(50);  // paints apply the picture again
        EXPECT_EQ(dialog.size(), QSize(490, 270)) << p.folder.toStdString();
        if (!p.mask.isNull())
            EXPECT_EQ(dialog.mask().boundingRect(), p.mask);
        EXPECT_FALSE(dialog.form()->buttonBoxOKCANCEL->isVisible());

        if (p.folder == stage) {
            const auto drags = [&dialog](int pressY) {
                dialog.move(100, 100);
                testsupport::spin(20);
                const QPoint before = dialog.pos();
                const QPoint press(200, pressY);
                QMouseEvent down(QEvent::MouseButtonPress, press, dialog.mapToGlobal(press),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &down);
                const QPoint to(230, pressY + 20);
                QMouseEvent move(QEvent::MouseMove, to, dialog.mapToGlobal(to), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&dialog, &move);
                return dialog.pos() != before;
            };
            EXPECT_TRUE(drags(25));
            EXPECT_FALSE(drags(26));
        }
    }
    QDir::setCurrent(stage);
}

TEST_F(SettingsDialog, OkGivesOneAndCancelCloseAndEscapeZero)
{
    settingDialog dialog;
    const struct
    {
        const char* how;
        std::function<void(settingDialog*)> end;
        int result;
    } ends[] = {
        {"OK", [](settingDialog* d) { d->form()->pushButtonOk->click(); }, 1},
        {"Cancel", [](settingDialog* d) { d->form()->pushButtonCancel->click(); }, 0},
        {"close", [](settingDialog* d) { d->form()->closeButton->click(); }, 0},
        {"Escape", [](settingDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
    };
    for (const auto& e : ends) {
        bool boxShown = true;
        auto ran = testsupport::onNextModal([&](QWidget* modal) {
            boxShown = dialog.form()->buttonBoxOKCANCEL->isVisible();
            e.end(static_cast<settingDialog*>(modal));
        });
        EXPECT_EQ(dialog.exec(), e.result) << e.how;
        EXPECT_TRUE(*ran) << e.how;
        EXPECT_FALSE(boxShown) << e.how;
        EXPECT_FALSE(dialog.isVisible()) << e.how;
    }
}

// For each of the 144 formats: what the main window shows after choosing it, the
// dialog shows after binding the row, and the binding leaves the row's indexes alone.
TEST_F(SettingsDialog, ShowsEveryFormatAsTheMainWindowDoes)
{
    addClip();
    settingDialog dialog;
    const SettingCombos inDialog = dialog.settingCombos();
    int formats = 0;
    for (int category = 0; category < ProfileCatalogue::kCategoryCount; ++category) {
        choose(ui()->ProfileDevice, category);
        for (int format = 0; format < ProfileCatalogue::formatCount(category); ++format) {
            choose(ui()->ProfileDetails, format);
            const QStringList before = JobRow::settingIndexes(*row());
            ASSERT_EQ(before.value(1), QString::number(format));
            dialog.setFileItem(row());
            EXPECT_EQ(JobRow::settingIndexes(*row()), before) << category << " " << format;
            EXPECT_EQ(shown(inDialog), shown(mainCombos())) << category << " " << format;
            EXPECT_EQ(dialog.profileFile(),
                      ProfileCatalogue::entryFor(ProfileCatalogue::formatCode(category, format))
                          ->profileFile);
            ++formats;
        }
    }
    EXPECT_EQ(formats, ProfileCatalogue::kFormatCount);
}

TEST_F(SettingsDialog, BindingAndChoicesStoreIndexesOnly)
{
    addClip();
    settingDialog dialog;
    const Ui::settingDialog* f = dialog.form();
    const QStringList argsBefore = JobRow::encoderArgs(*row());
    const auto stored = [&] { return JobRow::settingIndexes(*row()); };
    const auto withIndexes = [&](const QStringList& changes) {
        QStringList indexes = stored();
        for (int k = 0; k + 1 < changes.size(); k += 2)
            indexes[changes[k].toInt()] = changes[k + 1];
        row()->setData(NameColumn, SettingIndexesRole, indexes);
        dialog.setFileItem(row());
    };

    // An Xvid row with the default aspect keeps it; choosing Xvid again gives 4:3.
    withIndexes({"0", "0", "1", "5", "2", "0", "6", "0"});
    ASSERT_EQ(f->Vcodec->currentText(), "Xvid");
    EXPECT_EQ(f->Vaspect->currentText(), "default");
    EXPECT_EQ(stored().value(6), "0");
    choose(f->Vcodec, "Xvid");
    EXPECT_EQ(f->Vaspect->currentText(), "4:3");
    EXPECT_EQ(stored().value(6), "1");

    // Choosing the Xvid format in the dialog ends at 4:3 too.
    choose(f->ProfileDetails, 0);
    choose(f->ProfileDetails, 5);
    EXPECT_EQ(f->Vaspect->currentText(), "4:3");
    EXPECT_EQ(stored().value(6), "1");

    // "General Audio": no aspect, five video combos off, the stored aspect kept.
    withIndexes({"0", "1", "1", "8", "6", "2"});
    EXPECT_EQ(f->Vaspect->count(), 0);
    for (QComboBox* combo : {f->Vaspect, f->VBitrate, f->Vcodec, f->VframeRate, f->VSize})
        EXPECT_FALSE(combo->isEnabled()) << combo->objectName().toStdString();
    EXPECT_EQ(stored().value(6), "2");
    choose(f->ProfileDevice, "iPod");
    EXPECT_EQ(f->ProfileDetails->currentText(), "iPod - H.264 Video(*.mp4)");
    EXPECT_EQ(stored().mid(0, 2), QStringList({"4", "0"}));
    EXPECT_EQ(f->Vaspect->currentText(), "default");
    EXPECT_TRUE(f->VSize->isEnabled());

    // An index past its list: no current item, the number kept; in a field that takes
    // typed values it stands for the value the job runs with, which the field shows.
    withIndexes({"0", "0", "1", "0", "5", "99"});
    EXPECT_EQ(f->VframeRate->currentIndex(), -1);
    EXPECT_EQ(stored().value(5), "99");
    withIndexes({"3", "99"});
    EXPECT_EQ(f->VSize->currentText(), valueAfter(argsBefore, "-s"));
    EXPECT_EQ(stored().value(3), QString::number(f->VSize->currentIndex()));

    // A format past its category: nothing loaded for it, the first format's lists.
    withIndexes({"0", "0", "1", "12", "10", "1"});
    EXPECT_EQ(stored().value(1), "-1");
    EXPECT_EQ(dialog.profileFile(), "avi.format.xml");
    EXPECT_EQ(f->AChannels->currentIndex(), 1);

    // No category or format text reaches the job while the dialog is open.
    EXPECT_EQ(JobRow::encoderArgs(*row()), argsBefore);
}

TEST_F(SettingsDialog, MissingProfileLeavesEmptyChoicesThatOkSkips)
{
    addClip();
    const QString profile = "profile/mkv.format.xml";
    ASSERT_TRUE(QFile::rename(profile, profile + ".away"));
    const QStringList inWindow = jobAfterWindowChoices([&] { choose(ui()->ProfileDetails, 9); });
    QStringList inDialog;
    const bool ran = runDialog([&](settingDialog* d) {
        choose(d->form()->ProfileDetails, 9);
        inDialog = JobRow::settingIndexes(*row());
        for (QComboBox* combo : ordered(d->settingCombos()).mid(2)) {
            if (combo != d->form()->Vaspect)
                EXPECT_EQ(combo->count(), 0) << combo->objectName().toStdString();
        }
        d->form()->pushButtonOk->click();
    });
    QFile::rename(profile + ".away", profile);
    ASSERT_TRUE(ran);
    EXPECT_EQ(inDialog, QStringList({"0", "9", "-1", "-1", "-1", "-1", "0", "-1", "-1", "-1",
                                     "-1"}));
    // Every "-1" was skipped: no slot ran on an empty combo.
    EXPECT_EQ(job(), inWindow);
}

// OK replays the dialog's choices through the window's own slots: the job comes out as
// if the same choices had been made in the window, and the script follows.
TEST_F(SettingsDialog, OkGivesTheJobOfTheSameChoicesInTheWindow)
{
    addClip();
    std::vector<int> choices;
    const QStringList inWindow =
        jobAfterWindowChoices([&] { choices = changeEveryCombo(mainCombos()); });
    ASSERT_NE(job(), inWindow);
    ASSERT_TRUE(runDialog([&](settingDialog* d) {
        changeEveryCombo(d->settingCombos(), choices);
        d->form()->pushButtonOk->click();
    }));
    EXPECT_EQ(job(), inWindow);

    const QString size = row()->data(OriginalColumn, OutputSizeRole).toString();
    const QString lines = QString::fromUtf8(bytesOf(script()));
    EXPECT_TRUE(lines.contains("OutputWidth = " + size.section('x', 0, 0) + "/4*4\n"));
    EXPECT_TRUE(lines.contains("OutputChannels = "
                               + valueAfter(JobRow::encoderArgs(*row()), "-ac") + "\n"));
    EXPECT_TRUE(lines.contains("OutputSamplesPerSec = " + ui()->ASamplerate->currentText()));
}

TEST_F(SettingsDialog, CancelCloseAndEscapeLeaveJobWindowAndScript)
{
    addClip();
    const QStringList jobBefore = job();
    const QStringList combosBefore = shown(mainCombos());
    const QByteArray scriptBefore = bytesOf(script());
    ASSERT_FALSE(scriptBefore.isEmpty());
    const std::function<void(settingDialog*)> ends[] = {
        [](settingDialog* d) { d->form()->pushButtonCancel->click(); },
        [](settingDialog* d) { d->form()->closeButton->click(); },
        [](settingDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
    };
    for (const auto& end : ends) {
        ASSERT_TRUE(runDialog([&](settingDialog* d) {
            changeEveryCombo(d->settingCombos());
            type(d->form()->VSize, "1280x720");
            end(d);
        }));
        EXPECT_EQ(job(), jobBefore);
        EXPECT_EQ(shown(mainCombos()), combosBefore);
        EXPECT_EQ(bytesOf(script()), scriptBefore);
    }
}

TEST_F(SettingsDialog, TypedSizeAndBitrateReachTheJobAndSurviveAnotherOk)
{
    addClip();
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        type(d->form()->VSize, "1280xq722");  // refused whole, never read as 1280x722
        EXPECT_NE(d->form()->VSize->currentText(), "1280x722");
        type(d->form()->VSize, "1280x722");
        type(d->form()->VBitrate, "2222K");
        d->form()->pushButtonOk->click();
    }));
    const auto check = [&](const char* when) {
        const QStringList args = JobRow::encoderArgs(*row());
        EXPECT_EQ(valueAfter(args, "-s"), "1280x722") << when;
        EXPECT_EQ(valueAfter(args, "-b"), "2222K") << when;
        EXPECT_EQ(row()->data(OriginalColumn, OutputSizeRole).toString(), "1280x722") << when;
        EXPECT_TRUE(QString::fromUtf8(bytesOf(script())).contains("OutputWidth = 1280/4*4\n"
                                                                  "OutputHeight = 722/2*2\n"))
            << when;
    };
    check("typed");
    const QStringList jobAfter = job();
    ASSERT_TRUE(runDialog([](settingDialog* d) { d->form()->pushButtonOk->click(); }));
    check("again");
    EXPECT_EQ(job(), jobAfter);

    // Typed without Enter counts as well when OK is pressed.
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        d->form()->VBitrate->lineEdit()->setText("777");
        d->form()->pushButtonOk->click();
    }));
    EXPECT_EQ(valueAfter(JobRow::encoderArgs(*row()), "-b"), "777");
}

// A typed size or bitrate the encoders cannot take is refused where it is typed: the
// field keeps its value and a note beside it gives the range; OK waits for a correction.
TEST_F(SettingsDialog, ATypedValueOutOfRangeIsRefusedBesideItsField)
{
    addClip();
    const QStringList argsBefore = JobRow::encoderArgs(*row());
    bool stayedOpen = false;
    ASSERT_TRUE(runDialog([&](settingDialog* d) {
        QComboBox* size = d->form()->VSize;
        QComboBox* bitrate = d->form()->VBitrate;
        const QString sizeBefore = size->currentText();
        const QString bitrateBefore = bitrate->currentText();
        const QStringList indexesBefore = JobRow::settingIndexes(*row());
        const auto* sizeNote = d->findChild<QLabel*>("VSizeNote");
        const auto* bitrateNote = d->findChild<QLabel*>("VBitrateNote");
        ASSERT_TRUE(sizeNote && bitrateNote);
        EXPECT_FALSE(sizeNote->isVisible());

        type(size, "0x0");
        EXPECT_EQ(size->currentText(), sizeBefore);
        EXPECT_TRUE(sizeNote->isVisible());
        EXPECT_EQ(sizeNote->text(), "Even sizes from 16x16 to 7680x4320");
        // Beside the field: to its right, on its row, inside the dialog.
        const QRect field(size->mapTo(d, QPoint(0, 0)), size->size());
        EXPECT_GT(sizeNote->x(), field.right());
        EXPECT_LT(sizeNote->y(), field.bottom());
        EXPECT_GT(sizeNote->geometry().bottom(), field.top());
        EXPECT_TRUE(d->rect().contains(sizeNote->geometry()));

        type(bitrate, "0");
        EXPECT_EQ(bitrate->currentText(), bitrateBefore);
        EXPECT_TRUE(bitrateNote->isVisible());
        EXPECT_EQ(bitrateNote->text(), "From 16 to 100000 kbps");
        EXPECT_EQ(JobRow::settingIndexes(*row()), indexesBefore);

        // Typed without Enter: OK refuses it too and the dialog stays open.
        size->lineEdit()->setText("99999x99999");
        EXPECT_FALSE(sizeNote->isVisible()) << "a new text answers the note";
        d->form()->pushButtonOk->click();
        stayedOpen = d->isVisible();
        EXPECT_EQ(size->currentText(), sizeBefore);
        EXPECT_TRUE(sizeNote->isVisible());

        type(size, "7680x4320");  // the upper end is taken
        EXPECT_FALSE(sizeNote->isVisible());
        d->form()->pushButtonOk->click();
    }));
    EXPECT_TRUE(stayedOpen);
    const QStringList args = JobRow::encoderArgs(*row());
    EXPECT_EQ(valueAfter(args, "-s"), "7680x4320");
    EXPECT_EQ(valueAfter(args, "-b"), valueAfter(argsBefore, "-b"));

    // The window's own editable combo refuses the same way.
    const QString windowSize = ui()->VSize->currentText();
    const int windowItems = ui()->VSize->count();
    type(ui()->VSize, "0x0");
    EXPECT_EQ(ui()->VSize->currentText(), windowSize);
    EXPECT_EQ(ui()->VSize->count(), windowItems);
    EXPECT_EQ(JobRow::encoderArgs(*row()), args);
}

TEST_F(SettingsDialog, WithoutARowTheDialogDoesNotOpen)
{
    ASSERT_EQ(tree()->topLevelItemCount(), 0);
    auto ran = testsupport::onNextModal([](QWidget* modal) { modal->close(); }, 500);
    window().on_SettingButton_clicked();
    testsupport::spin(600);
    EXPECT_FALSE(*ran);
}

TEST_F(SettingsDialog, ChoicesMadeInTheDialogShowInTheConvertedFile)
{
    addClip();
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        choose(d->form()->ProfileDetails, "MKV - Matroska Video Format(*.mkv)");
        choose(d->form()->VSize, "320x240");
        choose(d->form()->ASamplerate, "48000");
        choose(d->form()->AChannels, "5.1");
        d->form()->pushButtonOk->click();
    }));
    const QString output = JobRow::encoderArgs(*row()).last();
    ASSERT_TRUE(output.endsWith(".mkv")) << output.toStdString();
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil([&] { return inspect().processMode() != 2; },
                                       kRunTimeoutMs));
    const QJsonObject probe = ffprobe(output);
    EXPECT_TRUE(probe["format"].toObject()["format_name"].toString().contains("matroska"));
    bool video = false, audio = false;
    for (const QJsonValue& value : probe["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream["codec_type"].toString() == "video") {
            video = true;
            EXPECT_EQ(stream["width"].toInt(), 320);
            EXPECT_EQ(stream["height"].toInt(), 240);
        } else if (stream["codec_type"].toString() == "audio") {
            audio = true;
            EXPECT_EQ(stream["channels"].toInt(), 6);
            EXPECT_EQ(stream["sample_rate"].toString(), "48000");
        }
    }
    EXPECT_TRUE(video && audio);
}

// Advance pauses a playing preview while its dialog is open and restarts it from the
// beginning after; a paused or absent preview is left as it was.
TEST_F(SettingsDialog, PlayingPreviewPausesForTheDialogAndRestartsFromTheBeginning)
{
    addClip();
    g_playerStopRequested = 0;
    g_playbackFinished = 0;
    bool pausedInDialog = false;
    bool dialogRan = false;
    bool dialogClosed = false;
    double restartedAt = -1;
    PlayerState* restarted = nullptr;
    PlayerState* first = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialogRan && isPreviewPlaying() && g_playPosition > 0.5) {
            dialogRan = true;
            first = g_currentPlayer;
            g_playPosition = -1;
            // From a timer of its own: the restarted preview blocks until it ends.
            QTimer::singleShot(0, [&] {
                runDialog([&](settingDialog* dialog) {
                    pausedInDialog = g_currentPlayer == first && g_currentPlayer->is_paused;
                    dialogClosed = true;
                    dialog->form()->pushButtonOk->click();
                });
            });
        } else if (dialogClosed && !restarted && isPreviewPlaying() && g_playPosition >= 0) {
            restarted = g_currentPlayer;
            restartedAt = g_playPosition;
            g_playerStopRequested = 1;
        }
    });
    poll.start(10);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { g_playerStopRequested = 1; });
    watchdog.start(20000);
    window().on_PlayButton_clicked();
    poll.stop();
    EXPECT_TRUE(watchdog.isActive()) << "playback did not end";
    EXPECT_TRUE(dialogRan);
    EXPECT_TRUE(pausedInDialog);
    EXPECT_NE(restarted, nullptr);
    EXPECT_GE(restartedAt, 0.0);
    EXPECT_LT(restartedAt, 0.5);
    stopCurrentPlayer();
    window().on_StopButton_clicked();

    // A paused preview stays paused: the dialog would resume it with Pause.
    g_playerStopRequested = 0;
    bool stillPaused = false;
    bool pausedRan = false;
    QTimer pausedPoll;
    QObject::connect(&pausedPoll, &QTimer::timeout, [&] {
        if (pausedRan || !isPreviewPlaying() || g_playPosition < 0.3)
            return;
        pausedRan = true;
        window().on_PauseButton_clicked();
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(runDialog([](settingDialog* d) { d->form()->pushButtonOk->click(); }));
            stillPaused = g_currentPlayer && g_currentPlayer->is_paused;
            g_playerStopRequested = 1;
        });
    });
    pausedPoll.start(10);
    watchdog.start(20000);
    window().on_PlayButton_clicked();
    pausedPoll.stop();
    EXPECT_TRUE(watchdog.isActive()) << "playback did not end";
    EXPECT_TRUE(pausedRan);
    EXPECT_TRUE(stillPaused);
    stopCurrentPlayer();
    window().on_StopButton_clicked();

    // No preview at all: the dialog neither pauses nor plays anything.
    ASSERT_EQ(g_currentPlayer, nullptr);
    EXPECT_TRUE(runDialog([](settingDialog* d) { d->form()->pushButtonOk->click(); }));
    EXPECT_EQ(g_currentPlayer, nullptr);
    EXPECT_TRUE(ui()->PlayButton->isVisible());
    EXPECT_FALSE(ui()->StopButton->isEnabled());
}

}  // namespace
