// Typed sizes and bitrates as a user enters them: real key presses into the real
// settings dialog and main window, ended by Return, Tab or OK. Tab moves the keyboard
// focus, so these tests run alone on their display.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/fonts.h"
#include "app/product.h"
#include "app/startup.h"
#include "conversion/fileitem.h"
#include "conversion/openfilesdialog.h"
#include "mainwindow/sharedwindow.h"
#include "mainwindow/windowaccess.h"
#include "profiles/catalogue.h"
#include "profiles/encoderargs.h"
#include "profiles/jobrow.h"
#include "profiles/settingdialog.h"
#include "support/testsupport.h"
#include "ui_mainwindow.h"
#include "ui_settingdialog.h"

using namespace FileItemRoles;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

MainWindow& theWindow()
{
    return sharedwindow::window();
}

void choose(QComboBox* combo, int index)
{
    ASSERT_GE(index, 0) << combo->objectName().toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
}

bool makeActive(QWidget* window)
{
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window, 10000);
}

enum class Ending { Return, Tab, Ok };

const char* nameOf(Ending ending)
{
    switch (ending) {
    case Ending::Return: return "Return";
    case Ending::Tab: return "Tab";
    case Ending::Ok: return "OK";
    }
    return "";
}

// Replaces the field's text by keys sent to the combo, where a focused editable combo
// receives them, and ends the entry by a key; OK is clicked by the caller.
void typeInto(QComboBox* combo, const QString& keys, Ending ending)
{
    combo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(combo, keys);
    if (ending == Ending::Return)
        QTest::keyClick(combo, Qt::Key_Return);
    else if (ending == Ending::Tab)
        QTest::keyClick(combo, Qt::Key_Tab);
}

struct Typed
{
    const char* field;  // "size" or "bitrate"
    const char* keys;
    bool taken;
};

// Values that read as another value once cut or completed, values past the range,
// sizes the codec or the job runner would change, and plain good values.
const Typed kTypedValues[] = {
    {"size", "0x0", false},      {"size", "-5", false},        {"size", "8000x8000", false},
    {"size", "1e9", false},      {"size", "640x", false},      {"size", "641x480", false},
    {"size", "1280xq722", false}, {"size", "1000x562", true},  {"size", "720x576", true},
    {"bitrate", "1e9", false},   {"bitrate", "640x", false},   {"bitrate", "0", false},
    {"bitrate", "-5", false},    {"bitrate", "2222", true},    {"bitrate", "2222K", true},
};

class TypedEntry : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_clips = new QTemporaryDir;
        ASSERT_TRUE(testsupport::makeClip(testsupport::Clip::VideoWithAudio, clip("clip.mp4")));
        ASSERT_TRUE(QFile::copy(clip("clip.mp4"), clip("other.mp4")));
    }
    static void TearDownTestSuite() { delete s_clips; }
    static QString clip(const QString& name) { return s_clips->filePath(name); }

    void SetUp() override
    {
        window().show();
        window().clean();
        ui()->PathLine->setText(m_out.path());
        MainWindowInspector{window()}.setProcessMode(0);
        choose(ui()->ProfileDevice, 0);
        choose(ui()->ProfileDetails, 0);
        OpenFilesDialog::setChooser([](QWidget*, const QString&) {
            return QStringList{clip("clip.mp4"), clip("other.mp4")};
        });
        window().on_actionOpen_triggered();
        OpenFilesDialog::setChooser({});
        ASSERT_EQ(tree()->topLevelItemCount(), 2);
        tree()->setCurrentItem(tree()->topLevelItem(0));
        testsupport::spin(20);
    }

    MainWindow& window() { return theWindow(); }
    Ui::MainWindow* ui() { return theWindow().form(); }
    QTreeWidget* tree() { return ui()->treeWidget; }
    QTreeWidgetItem* row() { return tree()->currentItem(); }
    QStringList args() { return JobRow::encoderArgs(*row()); }

    static QString jobValue(const QStringList& args, const QString& field)
    {
        return field == "size" ? EncoderArgs::frameSize(args) : EncoderArgs::videoBitrate(args);
    }

    bool runDialog(const std::function<void(settingDialog*)>& action)
    {
        auto ran = testsupport::onNextModal([action](QWidget* modal) {
            auto* dialog = qobject_cast<settingDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(makeActive(dialog));
            action(dialog);
        });
        window().on_SettingButton_clicked();
        return *ran;
    }

    static QTemporaryDir* s_clips;
    QTemporaryDir m_out;
};

QTemporaryDir* TypedEntry::s_clips = nullptr;

TEST_F(TypedEntry, TheDialogChecksATypedValueHoweverItIsTaken)
{
    for (const Ending ending : {Ending::Return, Ending::Tab, Ending::Ok}) {
        for (const Typed& t : kTypedValues) {
            const QString field = QString::fromLatin1(t.field);
            const QString keys = QString::fromLatin1(t.keys);
            const QString before = jobValue(args(), field);
            const std::string what = std::string(nameOf(ending)) + " " + t.field + " " + t.keys;
            bool openAfterOk = false;
            ASSERT_TRUE(runDialog([&](settingDialog* d) {
                QComboBox* combo = field == "size" ? d->form()->VSize : d->form()->VBitrate;
                const QString shown = combo->currentText();
                const auto* note = d->findChild<QLabel*>(combo->objectName() + "Note");
                ASSERT_NE(note, nullptr);
                typeInto(combo, keys, ending);
                QTest::mouseClick(d->form()->pushButtonOk, Qt::LeftButton);
                openAfterOk = d->isVisible();
                EXPECT_EQ(note->isVisible(), !t.taken) << what;
                if (d->isVisible()) {
                    // A refused value: the field shows the value in use again.
                    EXPECT_EQ(combo->currentText(), shown) << what;
                    d->form()->pushButtonCancel->click();
                }
            })) << what;
            EXPECT_EQ(openAfterOk, !t.taken) << what;
            EXPECT_EQ(jobValue(args(), field), t.taken ? keys : before) << what;
        }
    }
}

TEST_F(TypedEntry, TheWindowsFieldsCheckATypedValueOnReturnAndTab)
{
    ASSERT_TRUE(makeActive(&window()));
    for (const Ending ending : {Ending::Return, Ending::Tab}) {
        for (const Typed& t : kTypedValues) {
            const QString field = QString::fromLatin1(t.field);
            const QString keys = QString::fromLatin1(t.keys);
            QComboBox* combo = field == "size" ? ui()->VSize : ui()->VBitrate;
            const auto* note = window().findChild<QLabel*>(combo->objectName() + "Note");
            ASSERT_NE(note, nullptr);
            const QString before = jobValue(args(), field);
            const QString shown = combo->currentText();
            const std::string what = std::string(nameOf(ending)) + " " + t.field + " " + t.keys;

            typeInto(combo, keys, ending);
            EXPECT_EQ(jobValue(args(), field), t.taken ? keys : before) << what;
            EXPECT_EQ(combo->currentText(), t.taken ? keys : shown) << what;
            EXPECT_EQ(note->isVisible(), !t.taken) << what;
            if (t.taken && field == "size")
                EXPECT_EQ(row()->data(OriginalColumn, OutputSizeRole).toString(), keys) << what;
        }
    }
}

TEST_F(TypedEntry, ACustomValueIsShownWhereverTheRowIsOpenedAgain)
{
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        typeInto(d->form()->VSize, "1000x562", Ending::Return);
        typeInto(d->form()->VBitrate, "2222", Ending::Return);
        QTest::mouseClick(d->form()->pushButtonOk, Qt::LeftButton);
    }));
    ASSERT_EQ(EncoderArgs::frameSize(args()), "1000x562");
    const QStringList job = args();

    // The dialog shows what the job runs with, and another OK keeps it.
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        EXPECT_EQ(d->form()->VSize->currentText(), "1000x562");
        EXPECT_EQ(d->form()->VBitrate->currentText(), "2222");
        QTest::mouseClick(d->form()->pushButtonOk, Qt::LeftButton);
    }));
    EXPECT_EQ(args(), job);

    // So does the main window when the row is selected again.
    QTreeWidgetItem* typedRow = row();
    tree()->setCurrentItem(tree()->topLevelItem(1));
    ASSERT_TRUE(testsupport::spinUntil([&] { return ui()->VSize->currentText() != "1000x562"; },
                                       5000));
    tree()->setCurrentItem(typedRow);
    EXPECT_TRUE(testsupport::spinUntil([&] { return ui()->VSize->currentText() == "1000x562"; },
                                       5000))
        << ui()->VSize->currentText().toStdString();
    EXPECT_EQ(ui()->VBitrate->currentText(), "2222");
}

// The size a row shows is the size of the file its job writes.
TEST_F(TypedEntry, TheConvertedFileHasTheTypedSize)
{
    tree()->topLevelItem(1)->setCheckState(CheckColumn, Qt::Unchecked);
    ASSERT_TRUE(makeActive(&window()));
    typeInto(ui()->VSize, "322x242", Ending::Return);
    ASSERT_EQ(row()->data(OriginalColumn, OutputSizeRole).toString(), "322x242");
    const QString output = args().last();
    window().on_ConvertePushButton_clicked();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return MainWindowInspector{window()}.processMode() != 2; }, 120000));
    QString probe;
    testsupport::runCommand("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=width,height", "-of", "csv=p=0", output},
                            &probe);
    EXPECT_EQ(probe.trimmed(), "322,242");
}

// A codec's own limits come on top of the range, and the note says them.
TEST_F(TypedEntry, TheNoteFollowsTheVideoCodec)
{
    const QStringList before = args();
    ASSERT_TRUE(runDialog([](settingDialog* d) {
        QComboBox* codec = d->form()->Vcodec;
        QComboBox* size = d->form()->VSize;
        const auto* note = d->findChild<QLabel*>("VSizeNote");
        const struct
        {
            const char* codec;
            const char* keys;
            const char* note;
        } cases[] = {
            {"MPEG-1", "4096x2160", "Even sizes from 16x16 to 4094x4094"},
            {"H.263", "320x200", "H.263 only: 128x96, 176x144, 352x288, 704x576 or 1408x1152"},
            {"MPEG-4", "641x480", "Even sizes from 16x16 to 7680x4320"},
        };
        for (const auto& c : cases) {
            if (codec->findText(c.codec) < 0)
                codec->addItem(c.codec);
            codec->setCurrentIndex(codec->findText(c.codec));
            typeInto(size, c.keys, Ending::Return);
            EXPECT_TRUE(note->isVisible()) << c.codec;
            EXPECT_EQ(note->text(), c.note);
        }
        // A size taken for one codec is checked again on OK against the codec chosen since.
        typeInto(size, "1000x562", Ending::Return);
        ASSERT_EQ(size->currentText(), "1000x562");
        codec->setCurrentIndex(codec->findText("H.263"));
        QTest::mouseClick(d->form()->pushButtonOk, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), "H.263 only: 128x96, 176x144, 352x288, 704x576 or 1408x1152");
        d->form()->pushButtonCancel->click();
    }));
    EXPECT_EQ(args(), before);
}

// Format, category and codec names are longer than their boxes: the open list shows
// them whole while the closed box stays where the window's layout puts it.
TEST(ComboPopups, ListsOpenAsWideAsTheirLongestEntry)
{
    // As the program starts: its fonts and its skin, whose style opens a combo's list
    // no wider than the box by itself.
    ASSERT_TRUE(QDir::setCurrent(sharedwindow::stage().path()));
    fonts::mapDesignedFonts();
    ASSERT_TRUE(setSkin(qApp, product::kStyleSheetFile));
    MainWindow& window = theWindow();
    window.show();
    settingDialog dialog;
    dialog.show();
    QList<QComboBox*> combos = window.findChildren<QComboBox*>();
    combos += dialog.findChildren<QComboBox*>();
    const auto checkAll = [&](const char* when) {
        for (QComboBox* combo : combos) {
            if (combo->count() == 0 || !combo->isVisible())
                continue;
            const QRect closed = combo->geometry();
            combo->showPopup();
            const QAbstractItemView* view = combo->view();
            EXPECT_TRUE(testsupport::spinUntil([&] { return view->isVisible(); }, 5000));
            const QFontMetrics metrics(view->font());
            int widest = 0;
            for (int i = 0; i < combo->count(); ++i)
                widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
            EXPECT_GE(view->viewport()->width(), widest)
                << when << " " << combo->objectName().toStdString();
            combo->hidePopup();
            EXPECT_EQ(combo->geometry(), closed) << combo->objectName().toStdString();
        }
    };
    checkAll("at start");
    // Every category's format list, in both windows.
    for (int category = 0; category < ProfileCatalogue::categoryNames().size(); ++category) {
        choose(window.form()->ProfileDevice, category);
        choose(dialog.form()->ProfileDevice, category);
        checkAll(ProfileCatalogue::categoryNames().at(category).toUtf8().constData());
    }
}

}  // namespace
