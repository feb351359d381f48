// The file manager's hot list: the bookmark menu, rebuilt from option 68 each time it opens,
// the dialog that bookmarks the current folder (TfmFtpCreateBookmark) and the one that edits
// the whole list (TfmFtpManageBookmarks).
//
// The file manager keeps one FtpHotList and calls Popup below a pane's hot-list button or at
// the focused list's corner (Ctrl+D), with the focused pane's current folder; choosing a
// bookmark hands its path back to be shown in that pane. The list is shared by both panes
// and by every file manager window: each opening reads it, each change writes it at once.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <string>

#include "core/filetransfer/ftp_bookmarks.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

struct FeatureContext;
class GuiLanguage;

// "Bookmark": a title and a path, both starting as the current folder; OK only while neither
// is blank.
class TfmFtpCreateBookmark final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmFtpCreateBookmark(GuiLanguage& language, const QString& path, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  QLineEdit* TitleEdit() const { return title_; }
  QLineEdit* PathEdit() const { return path_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void UpdateOk();

  GuiLanguage& language_;
  QLineEdit* title_;
  QLineEdit* path_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// "Configure bookmarks": the list as an editable grid of titles and paths, with rows added,
// deleted, edited and moved. The dialog stores nothing itself; after OK, Bookmarks() is the
// list to store.
class TfmFtpManageBookmarks final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmFtpManageBookmarks(GuiLanguage& language, const FtpBookmarks& bookmarks,
                        QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The rows as saved: blank rows and repeated folders dropped (BookmarksFromRows).
  FtpBookmarks Bookmarks() const;

  QTableWidget* Grid() const { return grid_; }
  QPushButton* Button(const char* objectName) const;

 private:
  void AddRow();
  void DeleteRow();
  void EditCell();
  // Moves the current row one place up (-1) or down (+1), the current cell going with it.
  void MoveRow(int step);
  void SetRow(int row, const QString& title, const QString& path);

  GuiLanguage& language_;
  QTableWidget* grid_;
};

class FtpHotList {
 public:
  using ShowPath = std::function<void(const std::string& path)>;

  // The menu ("pmHotList") and the dialogs are children of parent. Bookmarks are read from
  // and written to the context's options; without options the list is empty and nothing
  // is written. The context outlives the hot list.
  FtpHotList(const FeatureContext& features, QWidget* parent);
  ~FtpHotList();
  FtpHotList(const FtpHotList&) = delete;
  FtpHotList& operator=(const FtpHotList&) = delete;

  // Rebuilds the menu and shows it at globalPos without waiting (main thread): one item per
  // bookmark in stored order, a separator, the add or remove item for currentPath, and
  // "Configure...". Choosing a bookmark calls showPath with its path as stored. The add
  // item opens TfmFtpCreateBookmark, "Configure..." TfmFtpManageBookmarks, both window-modal
  // on the parent; their OK writes the list.
  void Popup(const QPoint& globalPos, const std::string& currentPath, ShowPath showPath);

  QMenu* Menu() const { return menu_; }
  // The dialog the hot list has open, or null.
  TfmFtpCreateBookmark* CreateDialog() const { return create_; }
  TfmFtpManageBookmarks* ManageDialog() const { return manage_; }

 private:
  void AddOrRemove(const std::string& path);
  void Configure();

  const FeatureContext& features_;
  QWidget* parent_;
  QPointer<QMenu> menu_;
  QPointer<TfmFtpCreateBookmark> create_;
  QPointer<TfmFtpManageBookmarks> manage_;
};

}  // namespace qrv::gui
