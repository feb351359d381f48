// The operator console: starts Qt and shows the main window.
#include <QApplication>

#include "app/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  qrv::gui::TfmMain window;
  window.show();
  return QApplication::exec();
}
