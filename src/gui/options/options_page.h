// A page that a feature adds to the options dialog (the callback listener brings its own):
// it shows its options when the dialog opens and stores them when the dialog's OK succeeds.
#pragma once

#include <QWidget>

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class OptionsPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Shows the stored values.
  virtual void Load(const OptionsStore& options) = 0;
  // Whether the values may be stored; false keeps the dialog open on this page (the page has
  // told the user why).
  virtual bool Validate() { return true; }
  // Stores the values; true when something changed that must take effect now.
  virtual bool Store(OptionsStore& options) = 0;
};

}  // namespace qrv::gui
