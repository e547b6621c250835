// The main window's side of the file list: its commands, navigation and the check poll.
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>

#include "conversion/fileitem.h"
#include "conversion/filerow.h"
#include "conversion/runprogress.h"
#include "conversion/runrules.h"
#include "mainwindow/mainwindow.h"
#include "player/audiooutput.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "profiles/encoderargs.h"
#include "profiles/jobrow.h"
#include "ui_mainwindow.h"

namespace {

// The controls that need files in the list.
QList<QWidget*> convertControls(const Ui::MainWindow& ui)
{
    return {
        ui.ConvertePushButton, ui.label_pic,     ui.ProfileDetails,   ui.ProfileDevice,
        ui.groupBox,           ui.groupBox_2,    ui.label_12,         ui.progressAll,
        ui.PathLine,           ui.label_13,      ui.widgetSetting,    ui.DelFile,
        ui.CleanFile,          ui.PauseButton,   ui.PlayButton,       ui.PreviousButton,
        ui.NextButton,         ui.horizontalSlider, ui.MoveDownButton, ui.MoveUpButton,
        ui.DeleteButton,       ui.DeleteAllButton,
    };
}

// Previous at the first row and Next at the last have nowhere to go.
bool stepBarred(const Ui::MainWindow& ui, const QWidget* control)
{
    const int row = ui.treeWidget->currentIndex().row();
    return (control == ui.PreviousButton && row == 0)
           || (control == ui.NextButton && row == ui.treeWidget->topLevelItemCount() - 1);
}

}  // namespace

void MainWindow::setConvertControlsEnabled(bool enabled)
{
    for (QWidget* control : convertControls(*ui))
        control->setEnabled(enabled);
    if (!enabled)
        ui->horizontalSlider->setValue(0);
}

void MainWindow::setupFileListView()
{
    QTreeWidget* list = ui->treeWidget;
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAlternatingRowColors(true);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        FileRow::setFlags(*list->topLevelItem(i));
}

int MainWindow::checkedTotalSeconds() const
{
    return RunProgress::checkedTotalSeconds(*ui->treeWidget);
}

int MainWindow::lastCheckedRow() const
{
    return RunProgress::lastCheckedRow(*ui->treeWidget);
}

void MainWindow::updatePrevNextButtons()
{
    for (QWidget* button : {static_cast<QWidget*>(ui->PreviousButton),
                            static_cast<QWidget*>(ui->NextButton)}) {
        if (stepBarred(*ui, button))
            button->setEnabled(false);
    }
}

QStringList MainWindow::currentFileInfoList() const
{
    return FileRow::fileInfoList(currentRow());
}

namespace {
namespace listing {

constexpr int kPollMs = 200;
constexpr int kHandlerPauseMs = 10;
constexpr int kHandlerSettleMs = 50;
constexpr int kScanMs = 200;
constexpr int kGeneralAudioCategory = 1;

}  // namespace listing
}  // namespace

// The selection handler, reached by name from the form; whoever moves the selection
// itself turns it off meanwhile, so that it runs only when meant to.
void MainWindow::connectSelectionHandler(bool on)
{
    if (on)
        connect(ui->treeWidget, SIGNAL(itemSelectionChanged()), this,
                SLOT(on_treeWidget_itemSelectionChanged()), Qt::UniqueConnection);
    else
        disconnect(ui->treeWidget, SIGNAL(itemSelectionChanged()), this,
                   SLOT(on_treeWidget_itemSelectionChanged()));
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete)
        return;
    // During a run the jobs are found by their place in the list, and an open edit
    // holds its row: a row stays put.
    if (isConverting() || m_editOpen)
        return;
    const int row = ui->treeWidget->currentIndex().row();
    if (row < 0)
        return;
    delete ui->treeWidget->takeTopLevelItem(row);
    if (row == 0)
        ui->ConvertePushButton->setEnabled(false);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_editOpen) {
        event->ignore();  // refused while the edit helper holds the window
        return;
    }
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::on_actionRemove_del_triggered()
{
    if (isConverting())
        return;
    QTreeWidget* list = ui->treeWidget;
    ui->MovieWidget->setShown(false);
    connectSelectionHandler(false);
    if (list->topLevelItemCount() > 0) {
        const int row = list->currentIndex().row();
        if (row >= 0)
            delete list->takeTopLevelItem(row);
        g_playerStopRequested = 1;
        if (list->topLevelItemCount() == 1)
            closePlayerAudio();
        else
            stopCurrentPlayer();
    }
    if (list->topLevelItemCount() == 0)
        ui->MovieWidget->setShown(false);
    // The selection handler stays off, so the title would go on naming the removed
    // file over the row that Play plays now.
    const QTreeWidgetItem* current = currentRow();
    showPreviewTitle(current ? rowInputPath(*current) : QString());
    connectSelectionHandler(true);
}

void MainWindow::on_DelFile_clicked()
{
    if (ui->MovieWidget->isShown()) {
        on_PauseButton_clicked();
        ui->MovieWidget->setShown(false);
        ui->widgetTryMovie->setEnabled(false);
        ui->horizontalSlider->setValue(0);
    }
    on_actionRemove_del_triggered();
}

void MainWindow::on_DeleteButton_clicked()
{
    on_DelFile_clicked();
}

void MainWindow::on_CleanFile_clicked()
{
    if (isConverting())
        return;
    if (g_currentPlayer)
        on_StopButton_clicked();
    ui->labelFileName->clear();
    clean();
}

void MainWindow::on_DeleteAllButton_clicked()
{
    on_CleanFile_clicked();
}

void MainWindow::clean()
{
    g_playerStopRequested = 1;
    g_playbackFinished = 1;
    connectSelectionHandler(false);
    QTreeWidget* list = ui->treeWidget;
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row)
        delete list->takeTopLevelItem(row);
    list->clear();
    connectSelectionHandler(true);
    ui->MovieWidget->setShown(false);
    ui->labelShowState->clear();
}

void MainWindow::menuSelectAll()
{
    QTreeWidget* list = ui->treeWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(CheckColumn, Qt::Checked);
}

void MainWindow::changeTreeChecked(bool checked)
{
    m_checkAllBox->setTristate(false);
    m_checkAllBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    QTreeWidget* list = ui->treeWidget;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setCheckState(CheckColumn, checked ? Qt::Checked : Qt::Unchecked);
}

QMenu* MainWindow::listContextMenu(const QPoint& pos)
{
    auto* menu = new QMenu(this);
    auto* add = new QAction(tr("&Add Files..."), this);
    auto* del = new QAction(tr("&Del"), this);
    auto* cleanAll = new QAction(tr("C&lean"), this);
    auto* selectAll = new QAction(tr("Selec&t All"), this);
    auto* info = new QAction(tr("File In&formation"), this);
    for (QAction* action : {del, cleanAll, selectAll, info})
        action->setEnabled(false);
    menu->addAction(add);
    menu->addAction(del);
    menu->addAction(cleanAll);
    menu->addSeparator();
    menu->addAction(selectAll);
    menu->addSeparator();
    menu->addAction(info);
    // The actions live as long as the window; the menu takes them with it when it goes.
    for (QAction* action : {add, del, cleanAll, selectAll, info})
        action->setParent(menu);

    connect(add, &QAction::triggered, this, &MainWindow::on_AddFile_clicked);
    if (RunRules::inRowZone(pos.y(), ui->treeWidget->topLevelItemCount())) {
        for (QAction* action : {del, cleanAll, selectAll, info})
            action->setEnabled(true);
        connect(del, &QAction::triggered, this, &MainWindow::on_DelFile_clicked);
        connect(cleanAll, &QAction::triggered, this, &MainWindow::on_CleanFile_clicked);
        connect(selectAll, &QAction::triggered, this, &MainWindow::menuSelectAll);
        connect(info, &QAction::triggered, this, &MainWindow::fileInfo);
    }
    if (!ui->ConvertePushButton->isEnabled()) {
        for (QAction* action : {add, del, cleanAll, selectAll})
            action->setEnabled(false);
    }
    return menu;
}

void MainWindow::on_treeWidget_customContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = listContextMenu(pos);
    menu->exec(QCursor::pos());
    delete menu;
}

void MainWindow::on_treeWidget_itemSelectionChanged()
{
    if (g_currentPlayer)
        on_StopButton_clicked();
    connectSelectionHandler(false);
    QTreeWidget* list = ui->treeWidget;
    const int row = list->currentIndex().row();
    QWidget* const editButtons[] = {ui->editVideo, ui->editVideo_Trim, ui->editVideo_Effect};
    if (row < 0) {
        for (QWidget* button : editButtons)
            button->setEnabled(false);
    } else if (row < list->topLevelItemCount()) {
        for (QWidget* button : editButtons)
            button->setEnabled(true);
        showRowSettings(*list->topLevelItem(row));
    }
    QThread::msleep(listing::kHandlerSettleMs);
    connectSelectionHandler(true);
}

void MainWindow::showRowSettings(const QTreeWidgetItem& row)
{
    using namespace FileItemRoles;
    const QStringList args = JobRow::encoderArgs(row);
    const QString output = args.isEmpty() ? QString() : args.last();
    const qsizetype slash = output.lastIndexOf(QLatin1Char('/'));
    ui->PathLine->setText(slash < 0 ? QString() : output.left(slash + 1));

    const SettingCombos combos = settingCombos();
    const struct
    {
        QComboBox* combo;
        int role;
    } lists[] = {
        {combos.vcodec, VcodecItemsRole},         {combos.vsize, VSizeItemsRole},
        {combos.vbitrate, VBitrateItemsRole},     {combos.vframeRate, VframeRateItemsRole},
        {combos.vaspect, VaspectItemsRole},       {combos.acodec, AcodecItemsRole},
        {combos.asampleRate, ASamplerateItemsRole}, {combos.abitrate, ABitrateItemsRole},
        {combos.achannels, AChannelsItemsRole},   {combos.format, ProfileDetailsItemsRole},
    };
    for (const auto& entry : lists) {
        entry.combo->clear();
        entry.combo->addItems(row.data(NameColumn, entry.role).toStringList());
    }
    QComboBox* const ordered[] = {combos.device,   combos.format,      combos.vcodec,
                                  combos.vsize,    combos.vbitrate,    combos.vframeRate,
                                  combos.vaspect,  combos.acodec,      combos.asampleRate,
                                  combos.abitrate, combos.achannels};
    const QStringList indexes = JobRow::settingIndexes(row);
    for (int i = 0; i < JobRow::SettingEntryCount; ++i) {
        const int index = i < indexes.size() ? indexes.at(i).toInt() : -1;
        ordered[i]->setCurrentIndex(index < ordered[i]->count() ? index : -1);
    }
    const bool video = combos.device->currentIndex() != listing::kGeneralAudioCategory;
    for (QWidget* combo : {static_cast<QWidget*>(ui->Vaspect), static_cast<QWidget*>(ui->VBitrate),
                           static_cast<QWidget*>(ui->Vcodec), static_cast<QWidget*>(ui->VframeRate),
                           static_cast<QWidget*>(ui->VSize)})
        combo->setEnabled(video);
    updateOutputInfoLabels();
    setDevicePicture(combos.device->currentIndex());

    g_playerStopRequested = 0;
    const QString input = rowInputPath(row);
    QThread::msleep(listing::kHandlerPauseMs);
    if (m_nowStopTimer.isActive())
        m_nowStopTimer.stop();
    m_scanTimer.start(listing::kScanMs);
    if (!ui->StopButton->isEnabled())
        g_playbackFinished = 1;
    if (input.isEmpty())
        return;
    if (g_currentPlayer)
        closePlayerAudio();
    ui->horizontalSlider->setValue(0);
    showPreviewTitle(input);
    g_playbackFinished = 0;
    const bool hasPicture = !currentFileInfoList().value(1).isEmpty();
    ui->editVideo->setEnabled(hasPicture);
    ui->editVideo_Trim->setEnabled(hasPicture);
    ui->editVideo_Effect->setEnabled(hasPicture);
}

QString MainWindow::rowInputPath(const QTreeWidgetItem& row)
{
    const QStringList args = JobRow::encoderArgs(row);
    return args.contains(QStringLiteral("-i")) ? EncoderArgs::inputPath(args) : args.value(0);
}

void MainWindow::showPreviewTitle(const QString& path)
{
    ui->labelFileName->setText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

void MainWindow::moveSelection(int step)
{
    on_StopButton_clicked();
    QTreeWidget* list = ui->treeWidget;
    const int count = list->topLevelItemCount();
    if (count == 0)
        return;
    const int target = std::clamp(list->currentIndex().row() + step, 0, count - 1);
    connectSelectionHandler(false);
    list->clearSelection();
    connectSelectionHandler(true);
    // The selection handler prepares the row's preview; Play then starts it.
    list->setCurrentItem(list->topLevelItem(target));
    on_PlayButton_clicked();
}

void MainWindow::on_NextButton_clicked()
{
    moveSelection(1);
}

void MainWindow::on_PreviousButton_clicked()
{
    moveSelection(-1);
}

void MainWindow::checkTimer()
{
    m_checkTimer.stop();
    // A paused preview plays while the seek handle is held, to show where it goes.
    if (isPreviewPlaying() && !ui->StopButton->isEnabled() && !ui->horizontalSlider->isSliderDown())
        on_StopButton_clicked();
    QTreeWidget* list = ui->treeWidget;
    const int rows = list->topLevelItemCount();
    int checked = 0;
    for (int row = 0; row < rows; ++row)
        checked += FileRow::isChecked(*list->topLevelItem(row)) ? 1 : 0;
    // Setting the box repaints it even when its state stays.
    const Qt::CheckState allState = RunRules::checkAllState(rows, checked);
    if (m_checkAllBox->checkState() != allState)
        m_checkAllBox->setCheckState(allState);

    QWidget* const editButtons[] = {ui->editVideo, ui->editVideo_Trim, ui->editVideo_Effect};
    if (checked > 0) {
        // Previous and Next are switched on only where the current row allows them:
        // switched on and off again, they would be repainted at every tick.
        for (QWidget* control : convertControls(*ui))
            control->setEnabled(!stepBarred(*ui, control));
        ui->frameBackPic->setEnabled(true);
        ui->frameBackPic->hide();
    } else if (rows > 0) {
        setConvertControlsEnabled(false);
        for (QWidget* button : editButtons)
            button->setEnabled(false);
        ui->DelFile->setEnabled(true);
        ui->CleanFile->setEnabled(true);
        for (QLabel* label : {ui->lab_AudioCodec, ui->lab_FrameRate, ui->lab_OutputFormat,
                              ui->lab_VideoCodec, ui->lab_VideoSize, ui->lab_VodecBitrate}) {
            if (!label->text().isEmpty())
                label->clear();  // an empty label would be repainted all the same
        }
        ui->frameBackPic->hide();
        ui->frameBackPic->setEnabled(true);
    } else {
        setConvertControlsEnabled(false);
        for (QWidget* button : editButtons)
            button->setEnabled(false);
        ui->frameBackPic->setEnabled(false);
        ui->frameBackPic->show();
    }
    m_checkTimer.start(listing::kPollMs);
}
