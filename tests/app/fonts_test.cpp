// Designed texts fit their designed widths with the faces the program maps the
// designed families to, in every dialog and the main window, skin applied.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/fonts.h"
#include "app/product.h"
#include "app/startdlg.h"
#include "app/startup.h"
#include "conversion/errfiledialog.h"
#include "conversion/maxdriverdialog.h"
#include "conversion/openprogress.h"
#include "conversion/videoinfo.h"
#include "dialogs/about.h"
#include "dialogs/exitdialog.h"
#include "dialogs/preferencedialog.h"
#include "mainwindow/sharedwindow.h"
#include "profiles/settingdialog.h"
#include "support/testsupport.h"
#include "support/textwidth.h"

namespace {

// Shown to the user: not hidden itself nor under a hidden widget, a page of a
// stack (a tab not in front) still counting as shown.
bool shownIn(const QWidget* w, const QWidget* top)
{
    for (; w && w != top; w = w->parentWidget()) {
        const bool stackPage = qobject_cast<const QStackedWidget*>(w->parentWidget());
        if (w->isHidden() && !stackPage)
            return false;
    }
    return true;
}

QRect textRect(const QLabel* label)
{
    const int m = label->margin();
    QRect r = label->contentsRect().adjusted(m, m, -m, -m);
    if (label->indent() > 0)
        r.adjust(label->indent(), 0, -label->indent(), 0);
    return r;
}

// Why the label's text does not fit, or empty when it does.
QString labelOverflow(const QLabel* label)
{
    const QRect room = textRect(label);
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich || label->wordWrap()) {
        // Laid out as the label lays it out: no document margin, wrapped at its width.
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        if (rich)
            doc.setHtml(label->text());
        else
            doc.setPlainText(label->text());
        QTextOption option = doc.defaultTextOption();
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
        doc.setDefaultTextOption(option);
        doc.setTextWidth(label->wordWrap() ? room.width() : -1);
        const int width = qCeil(doc.idealWidth());
        const int height = qCeil(doc.size().height());
        if (width > room.width() || height > room.height())
            return QString("lines need %1x%2 in %3x%4")
                .arg(width).arg(height).arg(room.width()).arg(room.height());
        return {};
    }
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split('\n')) {
        const int width = testsupport::drawnTextWidth(metrics, line);
        if (width > room.width())
            return QString("\"%1\" needs %2 of %3").arg(line).arg(width).arg(room.width());
    }
    return {};
}

int buttonTextRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return button->contentsRect().width();
    return button->style()->subElementRect(contents, &option, button).width();
}

QString buttonOverflow(const QAbstractButton* button)
{
    QString text = button->text();
    text.remove(QRegularExpression("&(?!&)"));  // mnemonic markers take no room
    const int width = testsupport::drawnTextWidth(QFontMetrics(button->font()), text);
    const int room = buttonTextRoom(button);
    if (width > room)
        return QString("\"%1\" needs %2 of %3").arg(text).arg(width).arg(room);
    return {};
}

// Every shown label and button with text under top that does not fit, one line each.
QStringList overflows(QWidget* top)
{
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!shownIn(w, top))
            continue;
        QString why;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            why = labelOverflow(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w);
                 button && !button->text().trimmed().isEmpty())
            why = buttonOverflow(button);
        if (!why.isEmpty())
            found << w->objectName() + ": " + why;
    }
    return found;
}

struct Screen
{
    const char* name;
    std::function<QWidget*()> build;  // the screen, filled with its designed texts
};

template <typename Dialog>
QWidget* owned(std::unique_ptr<QWidget>& keep, const std::function<void(Dialog&)>& fill = {})
{
    auto* dialog = new Dialog(nullptr);
    keep.reset(dialog);
    if (fill)
        fill(*dialog);
    return dialog;
}

class DesignedTexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // As the program starts: faces first, then the skin from the run folder.
        fonts::mapDesignedFonts();
        ASSERT_TRUE(QDir::setCurrent(testsupport::stageDir()));
        ASSERT_TRUE(setSkin(qApp, product::kStyleSheetFile));
    }

    std::unique_ptr<QWidget> m_dialog;
};

TEST_F(DesignedTexts, FitTheirWidthsInEveryDialogAndTheMainWindow)
{
    const QList<Screen> screens = {
        {"exit", [&] { return owned<exitDialog>(m_dialog); }},
        {"about", [&] { return owned<about>(m_dialog); }},
        {"preferences", [&] { return owned<preferenceDialog>(m_dialog); }},
        {"start-up", [&] { return owned<startdlg>(m_dialog, {[](startdlg& d) {
                                                    d.setStatusText("imageformats");
                                                }}); }},
        {"file-information", [&] { return owned<videoInfo>(m_dialog); }},
        {"adding", [&] { return owned<openProgress>(m_dialog, {[](openProgress& d) {
                                                  d.setFileName("00012.MTS");
                                              }}); }},
        {"shut-down", [&] { return owned<openProgress>(m_dialog, {[](openProgress& d) {
                                                     d.startShutDownCountdown();
                                                 }}); }},
        {"add-result", [&] { return owned<errFiledialog>(m_dialog, {[](errFiledialog& d) {
                                                      d.setAddedCount(12);
                                                      d.setFailedFiles({"/home/me/notes.mp4"});
                                                  }}); }},
        {"converting-limit", [&] { return owned<maxDriverDialog>(m_dialog); }},
        {"settings", [&] { return owned<settingDialog>(m_dialog); }},
        {"main window", [] { return static_cast<QWidget*>(&sharedwindow::window()); }},
    };
    // Set to a folder to keep a picture of each screen for a look by eye.
    const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR");
    for (const Screen& screen : screens) {
        QWidget* top = screen.build();
        top->show();
        testsupport::spin(50);
        const QStringList cut = overflows(top);
        EXPECT_TRUE(cut.isEmpty()) << screen.name << ":\n" << cut.join('\n').toStdString();
        if (!shots.isEmpty())
            top->grab().save(QDir(shots).filePath(QString(screen.name) + ".png"));
        top->hide();
        m_dialog.reset();
    }
}

TEST_F(DesignedTexts, NamesInChineseAndJapaneseHaveGlyphs)
{
    const QStringList names = {"视频文件.mp4", "動画ファイル 00012.MTS", "ビデオ_テスト.avi"};
    QFont song(QStringLiteral("宋体"), 12);
    for (const QFont& font : {QApplication::font(), song}) {
        for (const QString& name : names) {
            QTextLayout layout(name, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns())
                for (quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << name.toStdString() << " in "
                                         << font.family().toStdString() << " falls back to "
                                         << run.rawFont().familyName().toStdString();
        }
    }
}

TEST(FaceMapping, DesignedFamiliesResolveToInstalledFaces)
{
    fonts::mapDesignedFonts();
    for (const char* designed : {"宋体", "SimSun", "System", "Calibri", "Times New Roman"}) {
        const QStringList faces = fonts::installedFacesFor(QString::fromUtf8(designed));
        ASSERT_FALSE(faces.isEmpty()) << designed;
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(designed), 9)).family(), faces.first())
            << designed;
    }
    EXPECT_EQ(QApplication::font().family(), fonts::defaultFace());
    EXPECT_EQ(QApplication::font().pointSize(), fonts::kDefaultPointSize);
}

}  // namespace
