// The options dialog's "Callback" page: whether the console listens for servers that
// connect back, on which port, and which of them the filter lets in.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

#include "gui/options/options_page.h"

namespace qrv::gui {

class GuiLanguage;

class CallbackOptionsPage final : public OptionsPage {
  Q_OBJECT

 public:
  // The filter dialog writes its lists to `options` itself when its OK is pressed.
  CallbackOptionsPage(GuiLanguage& language, OptionsStore& options, QWidget* parent = nullptr);

  void Load(const OptionsStore& options) override;
  // True when the listener must be started or stopped again (StartCallback when callback is
  // allowed, StopCallback otherwise).
  bool Store(OptionsStore& options) override;

  // Opens the filter dialog on the list the permission type shows; returns whether it was
  // confirmed. Replaceable so a test need not drive a modal dialog.
  std::function<bool(bool whiteList)> editFilter;
  // Called once the filter dialog has stored its lists: the running listener takes them at
  // once, whether or not the options dialog is confirmed afterwards.
  std::function<void()> filterStored;

  QCheckBox* AllowCallback() const { return allow_; }
  QSpinBox* Port() const { return port_; }
  QRadioButton* AllowEveryone() const { return allowEveryone_; }
  QRadioButton* DenyEveryone() const { return denyEveryone_; }
  QListWidget* FilterList() const { return list_; }
  QPushButton* EditButton() const { return edit_; }

 private:
  void ShowList();

  GuiLanguage& language_;
  OptionsStore& options_;
  QCheckBox* allow_;
  QSpinBox* port_;
  QRadioButton* allowEveryone_;
  QRadioButton* denyEveryone_;
  QListWidget* list_;
  QPushButton* edit_;
  bool listsEdited_ = false;
  // What Load showed, to tell whether Store changed anything.
  bool loadedAllow_ = false;
  int loadedPort_ = 0;
  int loadedType_ = 0;
};

}  // namespace qrv::gui
