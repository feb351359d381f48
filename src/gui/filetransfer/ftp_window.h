// TfmFTP: the two-pane file manager of one connection record, this computer on the left and
// the remote one on the right. It lists folders on both sides, navigates, remembers the
// selection per folder, renames and makes folders itself, and hands copies, moves and
// deletes to copy windows, which report back through ExternalUpdateItems. Several may be
// open per entry; each has its own FormUID.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/filetransfer/copy_operation.h"
#include "core/filetransfer/ftp_command_thread.h"
#include "gui/app/feature_context.h"
#include "gui/filetransfer/copy_window.h"
#include "gui/filetransfer/file_list_model.h"
#include "gui/filetransfer/remote_drop_source.h"
#include "gui/lang/language_window.h"

namespace qrv {
class DnDTempFolders;
}

namespace qrv::gui {

class FtpHotList;
class TrayMinimizer;

// The list of a pane: drags out of it and drops onto it go to the window.
class FileListView final : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

  // An item's name is being edited.
  bool Editing() const { return state() == EditingState; }

  // Starts a drag of its own instead of the view's; false: the view's drag runs.
  std::function<bool()> onStartDrag;
  std::function<bool(const QMimeData*)> onDragEnter;
  std::function<void()> onDragLeave;
  std::function<void(const QMimeData*)> onDrop;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The new-folder dialog: a name and "Create".
class TfmFTPNewFolder final : public QDialog {
  Q_OBJECT

 public:
  explicit TfmFTPNewFolder(QWidget* parent = nullptr);
  QLineEdit* NameEdit() const { return edName; }
  QPushButton* CreateButton() const { return btnCreate; }

 private:
  QLabel* lbName = nullptr;
  QLineEdit* edName = nullptr;
  QPushButton* btnCreate = nullptr;
};

// One side of the window.
struct FtpPane {
  bool remote = false;
  QWidget* panel = nullptr;
  QLabel* caption = nullptr;
  QToolBar* tools = nullptr;
  QAction* actUp = nullptr;
  QAction* actComputer = nullptr;
  QAction* actRefresh = nullptr;
  QComboBox* pathBox = nullptr;
  QToolButton* rootButton = nullptr;
  QToolButton* hotButton = nullptr;
  FileListView* list = nullptr;
  FileListModel* model = nullptr;
  QLabel* status = nullptr;
  // The folder shown, with its delimiter; empty or ":COMPUTER:" for the drive list.
  std::string path;
  bool locked = false;
  // Selection memory: folder path -> top row * 65536 + selected row.
  std::map<std::string, std::uint32_t> stack;
  QTimer* refreshTimer = nullptr;
  std::unique_ptr<TFTPCommandThread> lister;
};

class TfmFTP final : public QWidget, public ILanguageWindow, public ICopyReportTarget {
  Q_OBJECT

 public:
  // The mode the window is listed under in the feature windows.
  static constexpr Mode kListedMode = Mode::kFileTransfer;

  // Lists the window in the context's feature windows, reads the settings and shows both
  // drive lists; the window frees itself when closed. The context must outlive it.
  TfmFTP(ConnectionPtr connection, const FeatureContext& context);
  ~TfmFTP() override;

  void AcceptLanguage() override;
  std::string FormUID() const override { return FFormUID; }
  void ExternalUpdateItems(const std::string& localPath, const std::string& remotePath) override;

  // Shows a folder (or the drive list for an empty path or ":COMPUTER:"); false while the
  // pane is busy or when the local folder cannot be listed. A remote folder arrives later.
  bool ShowLocalDir(const std::string& path);
  bool ShowRemoteDir(const std::string& path);
  void UpdateLocal() { ShowLocalDir(local_.path); }
  void UpdateRemote() { ShowRemoteDir(remote_.path); }

  const ConnectionPtr& Connection() const noexcept { return FConnection; }
  const std::string& LocalPath() const noexcept { return local_.path; }
  const std::string& RemotePath() const noexcept { return remote_.path; }
  bool RemoteLocked() const noexcept { return remote_.locked; }
  const FtpPane& LocalPane() const noexcept { return local_; }
  const FtpPane& RemotePane() const noexcept { return remote_; }
  QSplitter* Splitter() const noexcept { return splitter_; }
  QMenu* ListMenu() const noexcept { return pmList; }
  // The temporary folders of drags out of the remote pane, removed when the window goes.
  const DnDTempFolders& TempFolders() const noexcept { return *FTempPathList; }
  // How drags out of the remote pane reach the system (a platform without a system drag, as
  // the offscreen one, puts its own here); empty: QDrag.
  void SetSystemDragRunner(SystemDragRunner runner) { systemDrag_ = std::move(runner); }
  FtpHotList& HotList() const noexcept { return *hotList_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Construction and settings (ftp_window.cpp).
  void CreatePane(FtpPane& pane, const char* prefix);
  void CreateActions();
  void ReadSettings();
  void WriteSettings();
  void ApplySplitter();
  void UpdateCaptionBars();
  void OnFocusChanged(QWidget* now);
  void SetActive(const FtpPane& pane);
  QString Text(const char* key) const;
  void ShowWarning(const QString& text, const QString& title, const char* name);
  // The hot list for the pane, at a point on the screen.
  void ShowHotList(FtpPane& pane, const QPoint& globalPos);

  // Listing and navigation (ftp_window_panes.cpp).
  FtpPane& Active() { return activeRemote_ ? remote_ : local_; }
  FtpPane& PaneOf(QObject* object);
  bool ShowDir(FtpPane& pane, const std::string& path);
  void OnRemoteListed(TFTPCommandThread& thread);
  void ApplyListing(FtpPane& pane, const std::string& path, std::vector<TQRVFile> entries);
  void UpdatePathBox(FtpPane& pane);
  void DoClick(FtpPane& pane);
  void GoUp(FtpPane& pane);
  void GoRoot(FtpPane& pane);
  void EnterPathBox(FtpPane& pane);
  void StorePath(FtpPane& pane);
  void RestorePath(FtpPane& pane);
  void OnHeaderClicked(FtpPane& pane, int section);
  void UpdateStatus(FtpPane& pane);
  bool ListKey(FtpPane& pane, QKeyEvent* key);
  bool PathBoxKey(FtpPane& pane, QKeyEvent* key);
  std::vector<int> SelectedRows(const FtpPane& pane) const;

  // Operations (ftp_window_ops.cpp).
  bool GetSerializedItemList(const FtpPane& pane, std::vector<std::string>& files) const;
  // GetSerializedItemList, telling the user when the selection gives nothing to work on.
  bool SelectedItemsOrSay(const FtpPane& pane, std::vector<std::string>& items);
  void StartOperation(bool move);
  void DeleteFiles();
  void StartCopy(CopyAction action, std::vector<std::string> items, std::vector<std::string> param);
  void NewFolder();
  void CreateLocalDir(const QString& name);
  void CreateRemoteDir(const QString& name);
  void StartRename();
  void Rename(bool remote, const std::string& oldPath, const QString& newName);
  bool RenameLocal(const std::string& oldName, const std::string& newName);
  bool RenameRemote(const std::string& oldName, const std::string& newName);
  void Execute();
  void UpdateExecute();
  // Runs a command on a worker while this thread keeps painting; user input waits.
  std::int32_t RunAndWait(FtpCommand command, FtpParams params);
  FtpThreadEnvironment Environment();

  // Drag and drop (ftp_window_drop.cpp).
  void SetUpDragAndDrop(FtpPane& pane);
  QMimeData* DragData(FtpPane& pane, const std::vector<int>& rows);
  bool AcceptsDrop(FtpPane& pane, const QMimeData* mime) const;
  void Drop(FtpPane& pane, const QMimeData* mime);
  void DropOnLocal(const QStringList& paths);
  void DropOnRemote(const QStringList& paths);
  // A drag of the remote selection to the system; the files are fetched when a target asks.
  void StartRemoteDragOut();

  ConnectionPtr FConnection;
  const FeatureContext& context_;
  std::string FFormUID;
  FtpPane local_;
  FtpPane remote_;
  bool activeRemote_ = false;
  int FSpliterPercent = 50;
  bool closing_ = false;
  bool FStartInputLocalDND = false;
  bool FStartInputRemoteDND = false;
  bool FDnDMouseOverLocal = false;
  std::unique_ptr<DnDTempFolders> FTempPathList;
  SystemDragRunner systemDrag_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  // Listing threads that have ended, freed once their handler has returned.
  std::vector<std::unique_ptr<TFTPCommandThread>> retired_;

  std::unique_ptr<FtpHotList> hotList_;
  TrayMinimizer* trayMinimizer_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QToolBar* tbActions = nullptr;
  QStatusBar* sbStatus = nullptr;
  QMenu* pmList = nullptr;
  QAction* actCopyFile = nullptr;
  QAction* actMoveFile = nullptr;
  QAction* actNewFolder = nullptr;
  QAction* actDelete = nullptr;
  QAction* actRemoteExecute = nullptr;
  QAction* actRename = nullptr;
  QAction* actSelectAll = nullptr;
  QAction* actShowHotList = nullptr;
  QAction* actGotoRoot = nullptr;
};

}  // namespace qrv::gui
