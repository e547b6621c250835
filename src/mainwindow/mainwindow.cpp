#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QBitmap>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/product.h"
#include "app/settings.h"
#include "mainwindow/windowrules.h"
#include "platform/quitsignals.h"
#include "player/framedisplay.h"
#include "player/playerglobals.h"
#include "player/playershutdown.h"
#include "player/workerbox.h"
#include "ui_mainwindow.h"

static void initFormResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace {

// The category and format the window starts with.
constexpr char kFirstCategory[] = "General Video";

const char kCheckAllStyleSheet[] =
    " QCheckBox::indicator:indeterminate {            image: "
    "url(skins/default/checkbox_indeterminate.png);  }    "
    "QCheckBox::indicator:indeterminate:disabled {            image: "
    "url(skins/default/checkbox_indeterminate_d.png);  }    QCheckBox::indicator:unchecked {      "
    "  image: url(skins/default/checkbox_unchecked.png);   }    "
    "QCheckBox::indicator:unchecked:hover {         image: "
    "url(skins/default/checkbox_unchecked_h.png);   }    QCheckBox::indicator:unchecked:pressed { "
    "        image: url(skins/default/checkbox_unchecked_p.png);   }     "
    "QCheckBox::indicator:unchecked::disabled {         image: "
    "url(skins/default/checkbox_unchecked_d.png);   }     QCheckBox::indicator:checked {         "
    "image: url(skins/default/checkbox_checked.png);  }     QCheckBox::indicator:checked:hover {  "
    "        image: url(skins/default/checkbox_checked_h.png);  }     "
    "QCheckBox::indicator:checked:pressed {          image: "
    "url(skins/default/checkbox_checked_p.png);   }    QCheckBox::indicator:checked::disabled {   "
    "      image: url(skins/default/checkbox_checked_d.png);  }";

// Column widths 0 to 5; column 6 takes the rest, 7 and 8 stay hidden.
constexpr int kColumnWidths[] = {40, 100, 70, 60, 60, 60};

// A plain box without title or icon; the program cannot go on after it.
[[noreturn]] void failStart(const QString& text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
    std::exit(1);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(nullptr)
{
    initFormResources();
    ui = new Ui::MainWindow;

    connect(&m_encodeProcess, &QProcess::readyReadStandardOutput, this,
            &MainWindow::outputCommand);
    connect(&m_encodeProcess, &QProcess::readyReadStandardError, this,
            &MainWindow::outputCommand);
    connect(&m_jobTimer, &QTimer::timeout, this, &MainWindow::slotTimer);
    connect(&m_checkTimer, &QTimer::timeout, this, &MainWindow::checkTimer);
    connect(&m_openTimer, &QTimer::timeout, this, &MainWindow::opentime);

    setWindowFlags(Qt::FramelessWindowHint);
    ui->setupUi(this);
    connect(ui->ProfileDevice, &QComboBox::textActivated, this,
            &MainWindow::on_ProfileDevice_activated);
    connect(ui->VBitrate, &QComboBox::textActivated, this, &MainWindow::on_VBitrate_activated);
    connect(ui->Vaspect, &QComboBox::textActivated, this, &MainWindow::on_Vaspect_activated);
    // The frame lies over the list it surrounds; clicks must reach the list.
    ui->frameBackPic->setAttribute(Qt::WA_TransparentForMouseEvents);
    windowrules::capLogLines(ui->textEdit->document());

    ui->textEdit->setVisible(false);
    ui->pushButton_2->setVisible(false);
    ui->MoveDownButton->setVisible(false);
    ui->MoveUpButton->setVisible(false);

    createUserFolders();

    m_jobSeconds = 0;
    m_totalSeconds = 0;
    m_doneSeconds = 0;
    m_jobCursor = 0;

    buildMainMenu();

    setWindowTitle(product::kName);
    ui->labeltext->setText(product::kName);

    initDeviceCombo();
    guardTypedSettings();
    on_ProfileDevice_activated(kFirstCategory);
    on_ProfileDetails_activated(0);

    m_hasVideo = true;
    m_hasAudio = true;

    setConvertControlsEnabled(false);
    ui->editVideo->setEnabled(false);
    ui->editVideo_Trim->setEnabled(false);
    ui->editVideo_Effect->setEnabled(false);
    ui->frameBackPic->setEnabled(false);
    ui->frameBackPic->show();
    ui->StopConvertePushButton->setEnabled(false);
    ui->PausePushButton->setEnabled(false);

    {
        const AppSettings settings;
        ui->PathLine->setText(settings.outputFolder());
        m_snapshotFolder = settings.snapshotFolder();
    }

    setDevicePicture(0);

    ui->DelFile->hide();
    ui->CleanFile->hide();
    ui->menuBar->hide();
    ui->pushButton_3->hide();
    ui->mainToolBar->hide();
    ui->toolButton->hide();
    ui->PauseContinue->hide();
    ui->MovieWidget->hide();
    ui->widgetTryMovie->setEnabled(false);

    ui->labelTime->setText("00:00:00 / 00:00:00");
    ui->labelFileName->setText(QString());

    applyWindowSkin();

    ui->StopButton->setEnabled(false);
    ui->captureButton->setEnabled(false);
    ui->unMuteButton->hide();
    ui->PauseButton->hide();

    buildSnapshotMenu();

    // One automatic update check, a while after start.
    m_updateTimer.stop();
    connect(&m_updateTimer, &QTimer::timeout, this, &MainWindow::updateTimer);
    m_updateTimer.start(11000);

    connect(&m_scanTimer, &QTimer::timeout, this, &MainWindow::scanTimer);
    // The pause after Stop comes a set time later; a coarse timer may fire 5 % early.
    m_nowStopTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_nowStopTimer, &QTimer::timeout, this, &MainWindow::NowStop);
    connect(&m_upImageTimer, &QTimer::timeout, this, &MainWindow::upImage);

    startSdlInPreview();
    setupFileList();
    loadAvsPluginPaths();

    m_lastOpenFolder = AppSettings().openFolder();
    g_snapshotRequested = 0;
    connect(this, &MainWindow::setMove, this, &MainWindow::item_selectChanged);
}

// Never runs at a normal end: main() keeps the window until the process ends.
MainWindow::~MainWindow()
{
    setRefusedSeekTeller({});
    delete ui;
}

void MainWindow::appendLog(const QString& line)
{
    ui->textEdit->append(line);
}

void MainWindow::receiveMessage(const QString&)
{
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::createUserFolders()
{
    // Each folder is made when missing; a failure goes unreported and the path is
    // still shown, as the user may fix the folder later.
    QDir().mkpath(AppSettings::productFolder());
    const QString output = AppSettings::defaultOutputFolder();
    QDir().mkpath(output);
    ui->PathLine->setText(output);
    const QString snapshots = AppSettings::defaultSnapshotFolder();
    QDir().mkpath(snapshots);
    m_snapshotFolder = snapshots;
}

void MainWindow::buildMainMenu()
{
    auto* menu = new QMenu(this);
    connect(menu->addAction(tr("&Support")), &QAction::triggered, this, &MainWindow::supportFun);
    connect(menu->addAction(tr("&Homepage")), &QAction::triggered, this, &MainWindow::homepage);
    menu->addSeparator();
    connect(menu->addAction(tr("Pre&ference")), &QAction::triggered, this,
            &MainWindow::preferenceFun);
    connect(menu->addAction(tr("&Check update...")), &QAction::triggered, this,
            &MainWindow::checkupFun);
    menu->addSeparator();
    connect(menu->addAction(tr("&About")), &QAction::triggered, this, &MainWindow::aboutFun);
    ui->sysInfo->setMenu(menu);
}

void MainWindow::buildSnapshotMenu()
{
    auto* menu = new QMenu(this);
    auto* setFolder = new QAction(tr("S&et Snapshot Folder"), this);
    auto* openFolder = new QAction(tr("Ope&n Snapshot Folder"), this);
    m_snapshotFormatMenu = new QMenu(tr("Se&t File Format"), this);

    menu->addAction(setFolder);
    connect(setFolder, &QAction::triggered, this, &MainWindow::setSnapshotFolder);
    menu->addAction(openFolder);
    connect(openFolder, &QAction::triggered, this, &MainWindow::openSnapshotFolder);
    menu->addSeparator();
    menu->addMenu(m_snapshotFormatMenu);

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // The preferences pick a format by its index here, so the order is fixed.
    const struct
    {
        const char* text;
        void (MainWindow::*slot)();
    } formats[] = {
        {"TIFF", &MainWindow::settiff},
        {"BMP", &MainWindow::setbmp},
        {"PNG", &MainWindow::setpng},
        {"JPG(High Quality)", &MainWindow::setjpgH},
        {"JPG(Standard Quality)", &MainWindow::setjpgS},
        {"JPG(Low Quality)", &MainWindow::setjpgL},
    };
    QList<QAction*> actions;
    for (const auto& format : formats) {
        auto* action = new QAction(tr(format.text), this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, format.slot);
        actions << action;
    }
    for (QAction* action : actions)
        group->addAction(action);

    g_jpegQuality = -1;
    actions.at(1)->activate(QAction::Trigger);
    m_snapshotExt = ".bmp";
    m_snapshotFormat = 1;
    m_snapshotFormatMenu->addActions(group->actions());
    ui->labelShowState->setText(QString());
    ui->setCaptureButton->setMenu(menu);
}

void MainWindow::applyWindowSkin()
{
    const QPixmap skin(QString(product::kSkinFolder) + "background.png");
    QPalette palette;
    palette.setBrush(QPalette::Window, QBrush(skin));
    setPalette(palette);
    // The window takes the outline of the picture's opaque pixels.
    setMask(skin.mask());
}

void MainWindow::startSdlInPreview()
{
    // Whatever ends the process, the preview lets go of the sound device before SDL
    // closes it.
    std::atexit(releasePlayerAndSdl);
    g_playerStopRequested = 0;
    ui->MovieWidget->setAttribute(Qt::WA_MouseTracking);

    // Asking for the id makes the native window although the widget is hidden.
    char windowId[64];
    std::snprintf(windowId, sizeof windowId, "%ld", static_cast<long>(ui->MovieWidget->winId()));
    setenv("SDL_WINDOWID", windowId, 1);

    // No SDL timer is used: SDL_Delay and SDL_GetTicks work without the timer subsystem,
    // whose thread would wake every millisecond for the whole run.
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0)
        failStart(QString("Could not initialize SDL - %1\n").arg(SDL_GetError()));
    // SDL takes these over. A logout, a shut-down or Ctrl+C ends the program as closing the
    // window does, a running job with its partial file, and then by the signal itself.
    platform::catchQuitSignals(this, [this](int signal) {
        close();
        releasePlayerAndSdl();
        platform::dieOfSignal(signal);
    });

    setRefusedSeekTeller(
        [this](uint64_t serial, const QString& text) { showRefusedSeek(serial, text); });

    g_sdlScreen = SDL_SetVideoMode(ui->MovieWidget->width(), ui->MovieWidget->height(), 0, 0);
    if (!g_sdlScreen)
        failStart("SDL: could not set video mode - exiting!");
    setSpectrumSurface(ui->MovieWidget);
}

void MainWindow::setupFileList()
{
    QTreeWidget* tree = ui->treeWidget;
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    tree->setAllColumnsShowFocus(true);
    tree->setFixedSize(509, 305);
    ui->tableWidget->hide();
    tree->move(15, 97);
    tree->setColumnCount(9);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setTextElideMode(Qt::ElideMiddle);
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        tree->setColumnWidth(column, kColumnWidths[column]);
    QHeaderView* header = tree->header();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setStretchLastSection(true);
    tree->setAlternatingRowColors(true);
    const QStringList labels = {"", "Name", "Status", "Original", "Output", "Size",
                                "Output File", "-", "-"};
    tree->setHeaderLabels(labels);
    for (int column = 0; column < labels.size(); ++column)
        tree->headerItem()->setData(column, Qt::TextAlignmentRole, int(Qt::AlignCenter));

    // The box sits on the header's viewport, over column 0.
    m_checkAllBox = new QCheckBox(header->viewport());
    m_checkAllBox->setStyleSheet(kCheckAllStyleSheet);
    tree->setColumnHidden(7, true);
    tree->setColumnHidden(8, true);
    m_checkAllBox->move(10, -4);
    m_checkAllBox->setChecked(true);
    m_checkAllBox->setCheckState(Qt::Checked);
    connect(m_checkAllBox, &QCheckBox::clicked, this, &MainWindow::changeTreeChecked);
}
