#include "app/fonts.h"
#include "app/product.h"
#include "app/requiredfiles.h"
#include "app/singleapplication.h"
#include "app/startup.h"
#include "mainwindow/mainwindow.h"
#include "player/playershutdown.h"

int main(int argc, char* argv[])
{
    prepareProcessEnvironment();
    SingleApplication app(argc, argv, singleInstanceKey());
    if (app.otherInstanceRunning()) {
        app.postMessage(product::kInstanceMessage);
        return 0;
    }

    fonts::mapDesignedFonts();
    removeUpdaterLeftovers();
    if (checkRequiredFiles() != 0)
        return 0;
    setSkin(&app, product::kStyleSheetFile);

    // Never deleted: the window lives until the process ends.
    auto* window = new MainWindow(nullptr);
    QObject::connect(&app, &SingleApplication::messageAvailable, window,
                     &MainWindow::receiveMessage);
    window->show();
    const int status = app.exec();
    // While the toolkit is still there: the exit handlers run after it is gone.
    releasePlayerAndSdl();
    return status;
}
