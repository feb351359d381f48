// What the main window has around its list: the tray icon and closing to it, the options
// dialog and its effects, the thumbnail hint windows, desktop shortcuts and the update
// check. Kept apart from TfmMain so that the window's own files stay about the address book.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/addressbook/mode.h"
#include "core/addressbook/option_value.h"
#include "gui/hint/hint_controller.h"
#include "gui/shell/tray_controller.h"
#include "gui/shell/update_prompt.h"

class QAction;

namespace qrv::gui {

class ConsoleCore;
class GuiLanguage;
class TfmMain;
class TfmOptions;
struct OptionsChanges;

class MainWindowShell : public QObject {
  Q_OBJECT

 public:
  MainWindowShell(TfmMain& window, GuiLanguage& language, ConsoleCore& core);
  ~MainWindowShell() override;

  // Adds the shell's commands to the window's menus (called once the menus exist).
  void CreateCommands();
  // At the end of the window's start: the tray icon (option 61), the stored window state
  // (option 75) and the automatic update check.
  void Start();
  // The window is asked to close without the exit command: true when it went to the tray
  // instead (option 61 on and a tray to go to).
  bool CloseToTray();
  // The window really closes: hint windows close, the tray icon goes.
  void Closed();
  // Re-reads the texts of the tray menu (the main window's AcceptLanguage calls it).
  void AcceptLanguage();

  // Features add their pages to the options dialog here (the callback listener's page).
  std::function<void(TfmOptions&)> addOptionsPages;
  // Features apply what their pages changed (the listener restarts).
  std::function<void(const OptionsChanges&)> optionsApplied;

  // --- Commands.
  void OnOptions();
  void OnCheckUpdates();
  void CreateShortcuts(Mode mode, const QString& menuCaption);
  // Applies what an options dialog changed.
  void ApplyOptions(bool grouping, bool tray, bool thumbnails);

  // --- What tests look at.
  TrayController& Tray() { return *tray_; }
  HintController& Hints() { return *hints_; }
  UpdatePrompt& Updates() { return *updates_; }
  // Where shortcuts go; tests point it at their own folder.
  std::function<std::filesystem::path()> desktopFolder;

 private:
  OptionDate Today() const;
  // The shortcut submenu offers the modes that are available.
  void UpdateShortcutCommands();

  TfmMain& window_;
  GuiLanguage& language_;
  ConsoleCore& core_;
  std::unique_ptr<TrayController> tray_;
  std::unique_ptr<HintController> hints_;
  std::unique_ptr<UpdatePrompt> updates_;
  std::map<Mode, QAction*> shortcutActions_;
};

}  // namespace qrv::gui
