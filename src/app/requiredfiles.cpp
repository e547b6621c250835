#include "app/requiredfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>

#include "app/product.h"
#include "app/startdlg.h"

const std::vector<RequiredItem>& requiredItems()
{
    static const std::vector<RequiredItem> items = {
        {"skins", true},
        {"imageformats", true},
        {"plugins", true},
        {"profile", true},
        {"x264", true},
        {"images", true},
        {product::kSuspendProgram, false},
        {product::kEncoderProgram, false},
        {product::kEditProgram, false},
        {product::kUpdaterProgram, false},
        {"HEADER.avs", false},
        {product::kStyleSheetFile, false},
        {"skin2.qss", false},
        {product::kRemoverProgram, false},
        {product::kName, false},
    };
    return items;
}

void delayWithEvents(int ms)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
        QThread::msleep(ms);
    } while (stopwatch.elapsed() < ms);
}

int checkRequiredFiles()
{
    startdlg splash;
    splash.show();
    for (const RequiredItem& item : requiredItems()) {
        delayWithEvents(kRequiredItemPauseMs);
        splash.setStatusText(item.name);
        const bool present = item.isFolder ? QDir(item.name).exists() : QFile(item.name).exists();
        if (!present) {
            splash.close();
            QMessageBox::warning(nullptr, kMissingFilesTitle, kMissingFilesText, QMessageBox::Ok,
                                 QMessageBox::NoButton);
            return -1;
        }
    }
    delayWithEvents(kRequiredItemPauseMs);
    splash.close();
    return 0;
}
