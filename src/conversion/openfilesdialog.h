#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace OpenFilesDialog {

// Asks the user for files to add, starting in startFolder; empty when cancelled.
QStringList choose(QWidget* parent, const QString& startFolder);

// Tests hand paths in place of the dialog; an empty function brings the dialog back.
using Chooser = std::function<QStringList(QWidget* parent, const QString& startFolder)>;
void setChooser(Chooser chooser);

// Caption, folder, filters and mode of the dialog that choose() runs. The toolkit's own
// dialog is used: it matches the filters in any letter case, so camera files named
// "00001.MTS" are offered too.
void prepare(QFileDialog& dialog, const QString& startFolder);

}  // namespace OpenFilesDialog
