// TfmHintWindow: the small floating window with a live thumbnail of a logged-on computer's
// screen, its name and buttons that start the other modes on it. The main window opens it
// when the pointer rests on the entry; pinned, it stays open as an ordinary window.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>

#include "core/addressbook/connection.h"
#include "core/addressbook/mode.h"
#include "gui/lang/language_window.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class GuiLanguage;

// What the hint window needs from the main window.
struct HintServices {
  // Whether the main window is the active window (the hint appears only then).
  std::function<bool()> mainWindowActive;
  // Asks the server for a picture of its screen, width pixels wide (command 6, "screen");
  // onPicture runs on the main thread with the answer.
  std::function<void(const ConnectionPtr& record, int width,
                     std::function<void(const QImage&)> onPicture)>
      requestPicture;
  // Starts a mode on the entry.
  std::function<void(const ConnectionPtr& record, Mode mode)> startAction;
  // Whether the mode can be started on the entry (the main window's registered modes);
  // unset: every mode can.
  std::function<bool(Mode mode, const ConnectionPtr& record)> modeAvailable;
};

class TfmHintWindow : public QWidget, public ILanguageWindow {
  Q_OBJECT

 public:
  // The preview is never smaller than this.
  static constexpr int kMinPreviewWidth = 320;
  static constexpr int kMinPreviewHeight = 240;
  // Refresh period limits of seRefresh, in seconds.
  static constexpr int kMaxRefreshPeriod = 10000;
  static constexpr int kRefreshStep = 5;
  // Opacity of the unpinned window, out of 255.
  static constexpr int kOpacity = 200;
  // What the panel group keeps of the actions panel's body when collapsed, in pixels.
  static constexpr int kActionsGroupSlack = 6;

  // The window deletes itself when closed.
  TfmHintWindow(GuiLanguage& language, OptionsStore& options, ConnectionPtr record,
                HintServices services, QWidget* parent = nullptr);

  void AcceptLanguage() override;

  const ConnectionPtr& Connection() const { return FQRVConnection; }
  bool Sticked() const { return FSticked; }
  void SetSticked(bool sticked);
  bool ActionsExpanded() const;
  // Collapsing shrinks the panel group and the window by the resize amount; expanding grows
  // the group by it, and the window to its height before plus the amount where the group's
  // larger minimum has not already made it that tall.
  void SetActionsExpanded(bool expanded);
  // The actions panel's height when expanded, taken at creation.
  int ExpandedHeight() const { return FExpandedHeight; }
  // FExpandedHeight less the panel header's height less kActionsGroupSlack (never negative).
  int ActionsResizeAmount() const;
  // Shows a picture the server sent for this entry.
  void SetPicture(const QImage& picture);
  // Sends the thumbnail request now.
  void RequestPicture();
  // Starts a mode from the window: the window closes unless pinned.
  void StartMode(Mode mode);

  // --- What tests look at.
  QTimer& ShowTimer() { return showTimer_; }
  QTimer& ImageTimer() { return imageTimer_; }
  QTimer& RefreshTimer() { return updatePreviewTimer_; }
  QTimer& CloseTimer() { return closeTimer_; }
  QLabel* Image() const { return imgRender_; }
  QSpinBox* RefreshSpin() const { return seRefresh_; }
  QToolButton* ActionButton(Mode mode) const;
  QLabel* Title() const { return lbUser_; }
  QWidget* ActionsGroup() const { return cpgActions_; }
  QToolButton* ActionsHeader() const { return cpActionsHeader_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  // FExpandedHeight, the header's and the group's heights, and the window's first size.
  void TakeExpandedSizes();
  void OnShowTimer();
  void OnRefreshPeriodChanged(int seconds);
  void ApplyWindowStyle();
  void ShowPreview();
  QImage LoadingPicture() const;

  GuiLanguage& language_;
  OptionsStore& options_;
  ConnectionPtr FQRVConnection;
  HintServices services_;
  bool FSticked = false;
  int FExpandedHeight = 0;
  int headerHeight_ = 0;
  int groupHeight_ = 0;
  bool actionsExpanded_ = true;

  QLabel* lbUser_ = nullptr;
  QToolButton* sbStick_ = nullptr;
  QToolButton* sbClose_ = nullptr;
  QLabel* imgRender_ = nullptr;
  QLabel* lbRefresh_ = nullptr;
  QWidget* cpgActions_ = nullptr;  // the panel group
  QToolButton* cpActionsHeader_ = nullptr;
  QWidget* cpActions_ = nullptr;
  QSpinBox* seRefresh_ = nullptr;
  std::map<Mode, QToolButton*> actionButtons_;
  QImage picture_;
  QPoint dragOffset_;
  bool dragging_ = false;

  QTimer showTimer_;
  QTimer imageTimer_;
  QTimer updatePreviewTimer_;
  QTimer closeTimer_;
  QTimer clickCloseTimer_;
};

}  // namespace qrv::gui
