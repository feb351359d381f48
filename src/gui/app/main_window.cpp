// The console's main window. For now a frame with a title, a menu and a status bar; the
// address book and its actions move in with the main-window work.
#include "app/main_window.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

#include "lang/gui_language.h"

namespace qrv::gui {

TfmMain::TfmMain(GuiLanguage& language, QWidget* parent)
    : QMainWindow(parent), language_(language) {
  setObjectName(QStringLiteral("fmMain"));
  resize(900, 600);
  // The texts given here are the design's; the language file's [TfmMain] section replaces
  // them, and a line it lacks leaves them (or the previous language's) as they are.
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu->setObjectName(QStringLiteral("miFile"));
  QAction* exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
  exitAction->setObjectName(QStringLiteral("miExit"));
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
  AcceptLanguage();
}

void TfmMain::AcceptLanguage() {
  language_.Apply(this);
  setWindowTitle(language_.Text("main_caption_full"));
  statusBar()->showMessage(language_.Text("main_status_ready"));
}

}  // namespace qrv::gui
