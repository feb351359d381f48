// TfmMain: the console's main window, where the administrator works with the address book:
// the connection list of the current group, the dockable group tree and mode panel, the
// commands on entries and groups, logons, keep-alive and thumbnails. It holds no protocol
// code: it calls the core objects of ConsoleCore and shows what they report.
#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/addressbook/mode.h"
#include "gui/app/connection_list_model.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/mode_registry.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

class ConsoleCore;
class ConnectionDelegate;
class GroupTree;
class MainWindowShell;
class GuiLanguage;
class ModePanel;

class TfmMain : public QMainWindow, public ILanguageWindow {
  Q_OBJECT

 public:
  // language and core must outlive the window. The address book is loaded by Start().
  TfmMain(GuiLanguage& language, ConsoleCore& core, QWidget* parent = nullptr);
  ~TfmMain() override;

  // Loads the address book, builds tree and list, opens the last group (option 72) and
  // starts the timers and the logons of auto-logon entries. False, with the message shown,
  // when the address book cannot be read (the program then ends).
  bool Start();

  void AcceptLanguage() override;

  // --- Entry points of the other windows.
  // Starts the mode on a logged-on entry (a thumbnail request, or the mode's window).
  void StartAction(const ConnectionPtr& record, Mode mode);
  // Starts the mode on the entry (null: on the selected entries), logging on first where
  // the entry is not logged on; no mode: only the logon.
  void StartRemoteControl(std::optional<Mode> mode, const ConnectionPtr& record = nullptr);
  void AutoLoginVisibleConnections(bool relogonAll, bool includeManual);
  void ChangeCurrentGroup(const std::string& groupId);
  void ReBuildAvatars();
  void UpdateAvatars();
  void ShowPassDlg(const ConnectionPtr& record);
  // Gives a mode its window: the mode's commands and button become available.
  void RegisterMode(Mode mode, ModeRegistry::Starter start);
  // Whether the mode can be started on the entry (null: on entries in general); the one
  // answer every place that offers modes asks for.
  bool IsModeAvailable(Mode mode, const TQRVConnection* entry = nullptr) const {
    return modeRegistry_.IsModeAvailable(mode, entry);
  }
  const ModeRegistry& RegisteredModes() const { return modeRegistry_; }
  // What feature windows get from the console, and the registry of the open ones.
  const FeatureContext& Features() const { return *features_; }
  FeatureWindows& Windows() { return featureWindows_; }

  // --- What tests and the demo look at.
  ConnectionListModel& Model() { return model_; }
  QAbstractItemView* CurrentView() const;
  QListView* IconView() const { return iconView_; }
  QTreeView* DetailsView() const { return detailsView_; }
  GroupTree* Groups() const { return tree_; }
  ModePanel* Modes() const { return modes_; }
  ListStyle Style() const { return model_.Style(); }
  void SetListStyle(ListStyle style);
  // Selects the rows of these entries (and nothing else).
  void SelectEntries(const std::vector<ConnectionPtr>& records);
  // Timer intervals, shortened by tests.
  void SetKeepAliveInterval(std::chrono::milliseconds interval);
  void RunKeepAlive() { OnKeepAlive(); }
  // Import (append false) or merge (append true) of an address-book file; a file that is
  // refused leaves the lists as they were and says why in a message box.
  void ImportAddressBook(const QString& path, bool append);
  bool ThumbnailTimerActive() const { return thumbnailTimer_.isActive(); }
  // The entries listed now.
  std::vector<ConnectionPtr> ListedEntries() const;
  // Tray, options, hints, shortcuts and the update check.
  MainWindowShell* Shell() const { return shell_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MainWindowShell;

  // Construction (main_window.cpp).
  void CreateActions();
  void CreateMenus();
  void CreateViews();
  void CreateDocks();
  QAction* NewAction(const char* name, const char* text, void (TfmMain::*slot)(),
                     const QKeySequence& shortcut = {});
  void ReadLayout();
  void StoreLayout();
  void UpdateCommands();
  void UpdateStatusLine();

  // The list and the tree (main_window_list.cpp).
  void SynchronizeConnections();
  void SynchronizeGroups();
  void OnEntryChanged(const ConnectionPtr& record);
  void OnListChanged();
  QString HintOf(const TQRVConnection& record) const;
  bool RenameRow(const ListRow& row, const QString& caption);
  bool RenameGroup(const std::string& groupId, const QString& caption);
  void MoveRows(const DraggedRows& rows, const std::string& targetGroupId);
  void OnDropOnRow(const DraggedRows& rows, const ListRow& target);
  void OnActivated(const QModelIndex& index);
  void SetEditing(bool editing);
  std::vector<ListRow> SelectedRows() const;
  std::vector<ConnectionPtr> SelectedEntries() const;
  void ApplyStyle();
  void ShowContextMenu(const QPoint& position);
  enum class SaveMoment { kWorking, kClosing };
  // Saves the address book. When that fails a message says why and offers Retry until the
  // save works or the user gives up: while working the edits stay in this window and go with
  // the next save; at closing "Close without saving" is offered too. True when it was saved,
  // or (at closing) when the user chose to close without saving.
  bool Save(SaveMoment moment = SaveMoment::kWorking);

  // Commands (main_window_commands.cpp).
  void OnConnect();
  // Opens a new "Search servers" window (several may be open).
  void OnFindServers();
  void OnLogon();
  void OnLogoff();
  void OnRefreshStatus();
  void OnRelogon();
  void OnAdd();
  void OnProperties();
  void OnDefaultProperties();
  void OnDelete();
  void OnRename();
  void OnAddGroup();
  void OnDeleteGroup();
  void OnRenameGroup();
  void OnImport();
  void OnExport();
  void OnMerge();
  void OnWakeOnLan();
  void OnLanguage();
  void OnGroupView();
  void OnStyleChosen();
  void OnModeCommand();
  void ImportFile(bool append);
  bool ConfirmDelete();

  // Logons, keep-alive and thumbnails (main_window_sessions.cpp).
  void InstallLogonHandlers();
  void OnKeepAlive();
  void OnThumbnailTick();
  void StartThumbnailTimer();
  void RequestThumbnail(const ConnectionPtr& record, int size);
  void StatusCheck(const ConnectionPtr& record);

  GuiLanguage& language_;
  ConsoleCore& core_;
  ConnectionListModel model_;
  QStackedWidget* stack_ = nullptr;
  QListView* iconView_ = nullptr;
  QTreeView* detailsView_ = nullptr;
  ConnectionDelegate* iconDelegate_ = nullptr;
  ConnectionDelegate* detailsDelegate_ = nullptr;
  GroupTree* tree_ = nullptr;
  ModePanel* modes_ = nullptr;
  QDockWidget* groupsDock_ = nullptr;
  QDockWidget* modesDock_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QMenu* viewDockMenu_ = nullptr;
  QTimer keepAliveTimer_;
  QTimer thumbnailTimer_;
  bool editing_ = false;
  bool rebuildPending_ = false;
  bool closing_ = false;

  std::map<Mode, QAction*> modeActions_;
  ModeRegistry modeRegistry_;
  FeatureWindows featureWindows_;
  std::unique_ptr<FeatureContext> features_;
  std::map<std::string, QAction*> actions_;  // by object name
  QAction* styleActions_[4] = {};
  MainWindowShell* shell_ = nullptr;
};

}  // namespace qrv::gui
