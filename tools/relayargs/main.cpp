// The edit helper: crop, trim and effect pages for one file. It prints its result
// line on standard error in one write; Cancel prints the values it was given.
#include <QApplication>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "editargs.h"
#include "editdialog.h"

namespace {

constexpr int kWrongArguments = 2;

void writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    relayargs::EditRequest request;
    QString error;
    if (!relayargs::parseArguments(args, request, error)) {
        std::fprintf(stderr, "relayargs: %s\n", error.toLocal8Bit().constData());
        return kWrongArguments;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Standard error carries the reply; the libraries' notes about the file do not belong there.
    av_log_set_level(AV_LOG_QUIET);
    QApplication app(argc, argv);
    relayargs::EditDialog dialog(request);
    const QByteArray reply = relayargs::runEdit(dialog);
    // Whatever the toolkit or a library queued on the C streams goes out first, so that
    // the reply is a line of its own, written at once.
    std::fflush(nullptr);
    writeAll(STDERR_FILENO, reply);
    return 0;
}
