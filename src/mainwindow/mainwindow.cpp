#include "mainwindow/mainwindow.h"

#include "app/product.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(product::kName);
}

MainWindow::~MainWindow() = default;

void MainWindow::receiveMessage(const QString&)
{
    showNormal();
    raise();
    activateWindow();
}
