#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTextStream>

#include "app/product.h"
#include "platform/helperprograms.h"

bool setSkin(QApplication* app, const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qDebug("%s: %s: File does not exist or failed to open %s", __FILE__, "setSkin",
               fileName.toLocal8Bit().constData());
        return false;
    }
    QApplication::setStyle(QStyleFactory::create("Windows"));
    QTextStream stream(&file);
    QString sheet;
    while (!stream.atEnd())
        sheet += stream.readLine();
    file.close();
    app->setStyleSheet(sheet);
    return true;
}

void removeUpdaterLeftovers()
{
    const QString folder = platform::updaterFolder();
    QFile leftover(folder + "/" + product::kUpdaterLeftover);
    if (leftover.exists())
        leftover.remove();
    QDir dir(folder);
    if (dir.exists())
        dir.rmdir(folder);
}

void prepareProcessEnvironment()
{
    // SDL draws into a native X11 window of ours; other platforms cannot host it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
}

QString singleInstanceKey()
{
    const QString overridden = qEnvironmentVariable(product::kSingleInstanceKeyEnv);
    return overridden.isEmpty() ? QString(product::kSingleInstanceKey) : overridden;
}
