// The update check as the main window runs it: automatically at start when option 23 says
// it is due, or by command; the answer shown in message boxes.
#pragma once

#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "core/addressbook/option_value.h"
#include "gui/shell/update_check.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class GuiLanguage;

class UpdatePrompt : public QObject {
  Q_OBJECT

 public:
  // Opens a download address in the desktop's browser; tests record it instead.
  using OpenAddress = std::function<void(const QUrl&)>;

  // parent is the window the message boxes belong to.
  UpdatePrompt(GuiLanguage& language, OptionsStore& options, QWidget* parent,
               OpenAddress openAddress = {});

  // At start: nothing when no address is set or the check is not due; otherwise asks the
  // user first. today is the date to store in option 24.
  void CheckAutomatically(OptionDate today);
  // The "Check for updates on the web" command.
  void CheckNow(OptionDate today);

  UpdateChecker& Checker() { return checker_; }

 Q_SIGNALS:
  // The answer was shown (or dropped, when the check failed).
  void Done(const qrv::gui::UpdateResult& result);

 private:
  void Start(OptionDate today);
  void Show(const UpdateResult& result);

  GuiLanguage& language_;
  OptionsStore& options_;
  QWidget* parent_;
  OpenAddress openAddress_;
  UpdateChecker checker_;
};

}  // namespace qrv::gui
