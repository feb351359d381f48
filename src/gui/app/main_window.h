// The console's main window.
#pragma once

#include <QMainWindow>

namespace qrv::gui {

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmMain(QWidget* parent = nullptr);
};

}  // namespace qrv::gui
