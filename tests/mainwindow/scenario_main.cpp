// Builds the main window once in a process of its own and prints what a test needs
// to see: the folders it chose, or the text of the box that stopped it. With
// "close-after-preview" it then closes the window as after a preview has ended.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

#include "app/startup.h"
#include "windowaccess.h"
#include "player/playerglobals.h"
#include "ui_mainwindow.h"

int main(int argc, char* argv[])
{
    prepareProcessEnvironment();
    QApplication app(argc, argv);

    // A failing start shows a modal box; report its text, then answer it.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&boxWatch]() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxWatch.stop();
            QString text = box->text();
            std::printf("box=%s\n", qPrintable(text.replace('\n', "\\n")));
            std::fflush(stdout);
            box->accept();
        }
    });
    boxWatch.start(20);

    MainWindow window;
    const MainWindowInspector inspect{window};
    std::printf("output=%s\n", qPrintable(window.form()->PathLine->text()));
    std::printf("snapshot=%s\n", qPrintable(inspect.snapshotFolder()));
    std::printf("open=%s\n", qPrintable(inspect.lastOpenFolder()));
    std::fflush(stdout);

    if (argc > 1 && QString(argv[1]) == "close-after-preview") {
        QFile blank("acd.bmp");
        blank.open(QIODevice::WriteOnly);
        blank.close();
        g_playbackFinished = 1;
        window.show();
        QTimer::singleShot(0, &window, &QWidget::close);
        // Reached only when closing did not end the process itself.
        std::printf("loop=%d\n", app.exec());
        return 3;
    }
    return 0;
}
