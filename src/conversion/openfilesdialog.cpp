#include "conversion/openfilesdialog.h"

#include <QFileDialog>

#include "conversion/addingrules.h"

namespace OpenFilesDialog {

namespace {

Chooser& chooser()
{
    static Chooser instance;
    return instance;
}

}  // namespace

void prepare(QFileDialog& dialog, const QString& startFolder)
{
    dialog.setWindowTitle(QString::fromLatin1(AddingRules::kOpenFilesCaption));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(startFolder);
    dialog.setNameFilters(AddingRules::openFilesFilterLines());
    // Names no line exactly, so the first line stays chosen.
    dialog.selectNameFilter(QString::fromLatin1(AddingRules::kOpenFilesSelectedFilter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
}

QStringList choose(QWidget* parent, const QString& startFolder)
{
    if (chooser())
        return chooser()(parent, startFolder);
    QFileDialog dialog(parent);
    prepare(dialog, startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void setChooser(Chooser replacement)
{
    chooser() = std::move(replacement);
}

}  // namespace OpenFilesDialog
