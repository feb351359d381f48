// The console's main window. For now a frame with a title, a menu and a status bar; the
// address book and its actions move in with the main-window work.
#include "app/main_window.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

namespace qrv::gui {

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Quorvane"));
  resize(900, 600);
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
  statusBar()->showMessage(QStringLiteral("Ready"));
}

}  // namespace qrv::gui
