// The updater. No update service exists for this build, so it checks its
// arguments, says so, and leaves the installation as it is.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>

#include "app/product.h"

namespace {

// Expected: -p1 CHECK_URL -p2 DOWNLOAD_URL -p3 FOLDER -v VERSION
bool argumentsValid(const QStringList& args)
{
    static const QStringList flags = {"-p1", "-p2", "-p3", "-v"};
    if (args.size() != flags.size() * 2)
        return false;
    for (int i = 0; i < flags.size(); ++i) {
        if (args.at(2 * i) != flags.at(i) || args.at(2 * i + 1).isEmpty())
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (!argumentsValid(args)) {
        std::fprintf(stderr, "usage: renewer -p1 CHECK_URL -p2 DOWNLOAD_URL -p3 FOLDER -v VERSION\n");
        return 2;
    }

    const QString text = QString("No update service can be reached. %1 %2 stays as it is.")
                             .arg(product::kName, args.at(7));
    std::fprintf(stderr, "renewer: %s\n", text.toLocal8Bit().constData());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 0;

    QApplication app(argc, argv);
    QMessageBox::information(nullptr, product::kName, text);
    return 0;
}
