// Plays the clip given as argument in a window built in the current folder and
// closes the window a second into the playback; the close ends the process.
#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "mainwindow/mainwindow.h"
#include "player/playerglobals.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString clip = QString::fromLocal8Bit(argv[1]);
    MainWindow window;
    window.show();
    QTimer::singleShot(1000, [&] {
        std::printf("closing with%s blank picture\n",
                    QFile::exists(kBlankPictureFile) ? "" : "out");
        std::fflush(stdout);
        window.close();
        std::printf("close returned\n");
    });
    QTimer::singleShot(0, [&] { window.playFile(clip); });
    // The close must end the process within 10 s.
    QTimer::singleShot(11000, [] { std::_Exit(3); });
    return app.exec();
}
