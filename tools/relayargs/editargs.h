#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "conversion/editreply.h"

// The edit helper's command line and the result line it prints, without any window.
namespace relayargs {

using EditReply::kMaxPercent;
using EditReply::kMinKeptPixels;

// The values the helper is started with, checked and rounded.
struct EditRequest
{
    QString media;
    int left = 0, top = 0, right = 0, bottom = 0;
    int saturation = 0, brightness = 0, contrast = 0;  // percents, -100 to 100
    int start = 0;  // whole seconds
    int end = -1;   // whole seconds; -1 is the file's end
    int page = 0;   // 0 crop, 1 trim, 2 effect
    QString picturePath;
    QString watermark;  // without its tag
};

// Reads the arguments after the program name; false with a message for a wrong list.
bool parseArguments(const QStringList& args, EditRequest& request, QString& error);

// What the helper reports.
struct EditResult
{
    int start = 0;
    int length = 0;  // 0: to the file's end
    int left = 0, top = 0, right = 0, bottom = 0;
    int saturation = 0, brightness = 0, contrast = 0;
    QString watermark;
};

// The trim as the reply carries it: an end at or past the file's end, or not past the
// start, runs to the end (length 0). lengthSeconds <= 0 means the length is unknown.
int trimLength(int start, int end, double lengthSeconds);

// The values given, as Cancel reports them.
EditResult givenResult(const EditRequest& request, double lengthSeconds);

// "result -ss S -t D ... -drop 0 -watermark TEXT" and a line end.
QByteArray resultLine(const EditResult& result);

// Time texts: "hh:mm:ss" shown, "hh:mm:ss", "mm:ss" or seconds read; -1 when unreadable.
QString timeText(int seconds);
int readTime(const QString& text);

}  // namespace relayargs
