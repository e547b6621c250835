#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/product.h"
#include "app/startdlg.h"
#include "app/startup.h"
#include "dialogs/about.h"
#include "dialogs/exitdialog.h"
#include "support/runfolder.h"
#include "support/testsupport.h"
#include "ui_about.h"
#include "ui_exitdialog.h"

namespace {

void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint local)
{
    const QPoint global = w->mapToGlobal(local);
    QMouseEvent event(type, QPointF(local), QPointF(global), button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at pressAt, moves the pointer to moveTo, and reports whether the dialog moved.
bool dragMoves(QWidget* dialog, QPoint pressAt, QPoint moveTo,
               Qt::MouseButton button = Qt::LeftButton)
{
    dialog->move(100, 100);
    testsupport::spin(20);
    const QPoint before = dialog->pos();
    sendMouse(dialog, QEvent::MouseButtonPress, button, pressAt);
    sendMouse(dialog, QEvent::MouseMove, button, moveTo);
    return dialog->pos() != before;
}

TEST_F(InRunFolder, ExitDialogIsFixedFramelessAndDraggedOnlyByItsTopBand)
{
    exitDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(280, 150));
    // Frameless alone: a plain top-level window, no longer of the dialog type.
    EXPECT_EQ(dialog.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.form()->labeltext->text(), "Zelmo Video Converter");
    EXPECT_EQ(dialog.form()->closeButton->size(), QSize(19, 19));
    EXPECT_TRUE(dialog.form()->label->text().contains("exit ZelmoVideoConverter?"));

    EXPECT_TRUE(dragMoves(&dialog, {50, 25}, {80, 40}));
    EXPECT_FALSE(dragMoves(&dialog, {50, 26}, {80, 40}));
}

TEST_F(InRunFolder, DragKeepsThePressedPointUnderThePointer)
{
    exitDialog dialog;
    dialog.show();
    dialog.move(200, 200);
    testsupport::spin(20);
    const QPoint press(40, 10);
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton, press);
    const QPoint pointerGlobal(500, 400);
    QMouseEvent move(QEvent::MouseMove, QPointF(press), QPointF(pointerGlobal), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(dialog.pos(), pointerGlobal - press);
    EXPECT_EQ(dialog.size(), QSize(280, 150));
}

TEST_F(InRunFolder, RightButtonKeepsTheLastLeftPress)
{
    exitDialog dialog;
    dialog.show();
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::LeftButton, {30, 80});
    sendMouse(&dialog, QEvent::MouseButtonPress, Qt::RightButton, {30, 5});
    EXPECT_EQ(dialog.pressPosition(), QPoint(30, 80));
    // Before any left press the remembered point is (0, 0), inside the band.
    exitDialog fresh;
    fresh.show();
    EXPECT_TRUE(dragMoves(&fresh, {60, 90}, {70, 100}, Qt::RightButton));
}

TEST(DialogDragRule, XLimitIsAnAlternativeToTheBand)
{
    const struct
    {
        int xLimit;
        QPoint press;
        QPoint pointer;
        bool drags;
    } cases[] = {
        {DialogDrag::kNoXLimit, {10, 25}, {0, 0}, true},
        {DialogDrag::kNoXLimit, {10, 26}, {900, 0}, false},
        {366, {10, 100}, {367, 100}, true},
        {366, {10, 100}, {366, 100}, false},
        {518, {10, 100}, {519, 50}, true},
        {518, {10, 100}, {518, 50}, false},
        {DialogDrag::kNoXLimit, {10, -3}, {0, 0}, true},
    };
    for (const auto& c : cases) {
        DialogDrag rule;
        rule.xLimit = c.xLimit;
        EXPECT_EQ(rule.applies(c.press, c.pointer), c.drags)
            << c.xLimit << " " << c.press.y() << " " << c.pointer.x();
    }
    EXPECT_FALSE(DialogDrag{false}.applies({0, 0}, {1000, 0}));
}

struct ExitCase
{
    const char* how;
    int result;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.how;
}

class ExitDialogResult : public InRunFolder, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitDialogResult, EndsExecWithTheButtonsResult)
{
    exitDialog dialog;
    const QString how = GetParam().how;
    auto answered = testsupport::onNextModal([how](QWidget* modal) {
        auto* d = static_cast<exitDialog*>(modal);
        if (how == "ok")
            d->form()->OKpushButton->click();
        else if (how == "cancel")
            d->form()->CancelpushButton->click();
        else if (how == "close")
            d->form()->closeButton->click();
        else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &press);
        }
    });
    EXPECT_EQ(dialog.exec(), GetParam().result);
    EXPECT_TRUE(*answered);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ExitDialogResult,
                         ::testing::Values(ExitCase{"ok", 1}, ExitCase{"cancel", 0},
                                           ExitCase{"close", 0}, ExitCase{"escape", 0}),
                         [](const auto& info) { return std::string(info.param.how); });

TEST_F(InRunFolder, AboutShowsProductVersionAndTakesItsPictureSize)
{
    about dialog;
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_EQ(dialog.form()->labeltext->text(), "Zelmo MTS Converter");
    EXPECT_EQ(dialog.form()->labelProductName->text(), "Zelmo MTS Converter");
    EXPECT_EQ(dialog.form()->labelProductName2->text(), "Zelmo MTS Converter");
    EXPECT_EQ(dialog.form()->labelVersion->text(), "Version: 2.1.2.367");
    EXPECT_EQ(dialog.form()->closeBun->text(), "Close");
    EXPECT_EQ(dialog.size(), QPixmap("skins/default/register.png").size());
    EXPECT_TRUE(dialog.form()->labelHomePage->text().contains("HomePage:       "));
    // The form spells the address out; it must stay the one the program opens.
    for (const QLabel* link : {dialog.form()->labelSupport, dialog.form()->labelHomePage})
        EXPECT_EQ(link->text().count(product::kHomePage), 2) << link->objectName().toStdString();
    // The white name lies on top of its black shadow.
    const QObjectList& stack = dialog.children();
    EXPECT_LT(stack.indexOf(dialog.form()->labelProductName2),
              stack.indexOf(dialog.form()->labelProductName));
    EXPECT_TRUE(dragMoves(&dialog, {100, 25}, {120, 30}));
    EXPECT_FALSE(dragMoves(&dialog, {100, 26}, {120, 30}));
}

TEST_F(InRunFolder, SplashShowsVersionAndStatusAndCannotBeDragged)
{
    startdlg splash;
    splash.show();
    EXPECT_EQ(splash.windowTitle(), "Loading");
    EXPECT_EQ(splash.findChild<QLabel*>("labelVersion")->text(), "Version: \n2.1.2.367");
    EXPECT_EQ(splash.statusText(), "TextLabel");
    EXPECT_EQ(splash.size(), QPixmap("skins/default/loading.png").size());
    splash.setStatusText("skins");
    EXPECT_EQ(splash.statusText(), "Initializing: skins");
    splash.setStatusText("");
    EXPECT_EQ(splash.statusText(), "Initializing: ");
    EXPECT_FALSE(dragMoves(&splash, {5, 5}, {50, 50}));
}

TEST_F(InRunFolder, MissingSkinPictureLeavesFixedSizeAlone)
{
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    exitDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(280, 150));
    EXPECT_TRUE(dialog.mask().isEmpty());
}

class StyleSheetFile : public ::testing::Test
{
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }
    QTemporaryDir dir;
    QString write(const QByteArray& content)
    {
        const QString path = dir.filePath("skin.qss");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
};

TEST_F(StyleSheetFile, MissingFileChangesNothing)
{
    qApp->setStyleSheet("QLabel { color: red; }");
    EXPECT_FALSE(setSkin(qApp, dir.filePath("absent.qss")));
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
}

TEST_F(StyleSheetFile, EmptyFileSetsWindowsStyleAndEmptySheet)
{
    qApp->setStyleSheet("QLabel { color: red; }");
    EXPECT_TRUE(setSkin(qApp, write("")));
    EXPECT_EQ(qApp->styleSheet(), "");
    EXPECT_EQ(QApplication::style()->name().toLower(), "windows");
}

TEST_F(StyleSheetFile, LineBreaksAreRemovedNotReplaced)
{
    EXPECT_TRUE(setSkin(qApp, write("QLabel {\r\n color: red;\n}\nQWidget\nQPushButton { }\n")));
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red;}QWidgetQPushButton { }");
}

}  // namespace
