// TfmOptions: the console's options dialog (the main window's Options command). It shows and
// stores the options of its pages; the connection defaults have their own dialog.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <vector>

#include "gui/lang/language_window.h"
#include "gui/options/hotkey_check.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class GuiLanguage;
class OptionsPage;

// Which stored values changed, so that the caller makes them take effect at once.
struct OptionsChanges {
  bool grouping = false;    // option 67
  bool tray = false;        // option 61
  bool thumbnails = false;  // option 15
  bool hotkeys = false;     // options 47 to 50 and 2003
  bool addedPages = false;  // a page added with AddPage reported a change
};

class TfmOptions : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  // Thumbnail refresh interval when refreshing is switched on, in seconds.
  static constexpr int kMinThumbnailInterval = 5;
  static constexpr int kMaxThumbnailInterval = 3600;

  TfmOptions(GuiLanguage& language, OptionsStore& options, QWidget* parent = nullptr);

  // Adds a page after the built-in ones (the callback listener's page); the dialog owns it.
  // Its values are loaded now. The tab's title and the page's texts come from the dialog's
  // language section, by the page's object name ("tsCallback.tabText").
  void AddPage(OptionsPage* page);

  void AcceptLanguage() override;

  // What the last successful OK changed.
  const OptionsChanges& Changes() const { return changes_; }

  // --- What tests look at.
  QTabWidget* Pages() const { return pages_; }
  QWidget* HotkeyPage() const { return hotkeyPage_; }
  QKeySequenceEdit* HotkeyEdit(int index) const {
    return hotkeys_[static_cast<std::size_t>(index)];
  }
  QCheckBox* RefreshThumbnails() const { return cbRefreshThumbnails_; }
  QSpinBox* ThumbnailInterval() const { return seThumbnailInterval_; }
  QCheckBox* UseTray() const { return cbUseTray_; }
  QCheckBox* GroupView() const { return cbGroupView_; }
  QLineEdit* UpdateAddress() const { return edUpdateAddress_; }

 public Q_SLOTS:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Wide enough for every tab's title side by side, so that the tab strip never scrolls.
  void FitTabs();
  QWidget* MakeGeneralPage();
  QWidget* MakeHotkeyPage();
  QWidget* MakeScreenPage();
  QWidget* MakeSearchPage();
  void Load();
  void Store();

  GuiLanguage& language_;
  OptionsStore& options_;
  OptionsChanges changes_;
  std::vector<OptionsPage*> addedPages_;

  QTabWidget* pages_ = nullptr;
  QWidget* hotkeyPage_ = nullptr;
  QCheckBox* cbRefreshThumbnails_ = nullptr;
  QSpinBox* seThumbnailInterval_ = nullptr;
  QCheckBox* cbUseHintWindow_ = nullptr;
  QSpinBox* seHintDelay_ = nullptr;
  QCheckBox* cbUseTray_ = nullptr;
  QCheckBox* cbTrayMenuInvert_ = nullptr;
  QCheckBox* cbGroupView_ = nullptr;
  QComboBox* cbUpdateKind_ = nullptr;
  QLineEdit* edUpdateAddress_ = nullptr;
  std::array<QKeySequenceEdit*, kHotkeyCount> hotkeys_ = {};
  QCheckBox* cbShowToolbar_ = nullptr;
  QCheckBox* cbPinToolbar_ = nullptr;
  QSpinBox* seSearchThreads_ = nullptr;
};

}  // namespace qrv::gui
