// Hint windows over the connection list.
#include "gui/hint/hint_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "core/addressbook/options_store.h"
#include "gui/hint/hint_placement.h"

namespace qrv::gui {

// The constructor wraps requestPicture so that an answer fetched by any one hint window goes to
// DeliverPicture, which hands it to every open window of the same entry. ShowFor passes this
// wrapped copy of services_ to each window it creates.
HintController::HintController(GuiLanguage& language, OptionsStore& options, HintServices services,
                               QObject* parent)
    : QObject(parent), language_(language), options_(options), services_(std::move(services)) {
  // A picture asked for by a hint window reaches every hint window of that entry.
  auto request = services_.requestPicture;
  // With no requestPicture set, nothing is wrapped, and each window's RequestPicture returns
  // early, keeping its loading picture.
  if (request) {
    services_.requestPicture = [this, request](const ConnectionPtr& record, int width,
                                               std::function<void(const QImage&)> onPicture) {
      // The answer may arrive after this controller is gone. The QPointer is checked first; only
      // then does the caller's own onPicture receive the picture directly.
      QPointer<HintController> self(this);
      request(record, width, [self, record, onPicture](const QImage& picture) {
        if (self)
          self->DeliverPicture(record, picture);
        else if (onPicture)
          onPicture(picture);
      });
    };
  }
}

// Closing deletes each window (they set WA_DeleteOnClose), so none outlives the controller that
// tracks them.
HintController::~HintController() {
  CloseAll();
}

void HintController::Attach(QAbstractItemView* view, RecordAt recordAt) {
  if (view == nullptr) return;
  view->viewport()->installEventFilter(this);
  view->viewport()->setMouseTracking(true);  // moves without a button: leaving the row
  // The view is held as a QPointer, so eventFilter skips a view that has since been destroyed.
  views_.push_back({view, std::move(recordAt)});
}

TfmHintWindow* HintController::ShowFor(const ConnectionPtr& record, QPoint pointer,
                                       const QRect& keepClear, const QRect& row) {
  // A null return means no window was wanted. eventFilter then passes the tool tip event on, so
  // the ordinary text tip appears.
  if (!record || !record->LogedIn.load() || !options_.ReadBool(kOptUseHintWindow)) return nullptr;
  // Closed windows delete themselves and their QPointers go null. Dropping those first lets the
  // loop below dereference every entry.
  std::erase_if(windows_, [](const QPointer<TfmHintWindow>& w) { return w.isNull(); });
  TfmHintWindow* existing = nullptr;
  // Pinned windows are never closed or reused here. A pinned window of the same entry therefore
  // does not stop a second, unpinned one from opening.
  for (const QPointer<TfmHintWindow>& window : windows_) {
    if (window->Connection() == record && !window->Sticked())
      existing = window;
    else if (!window->Sticked())
      window->close();
  }
  // A reused window keeps its position and is not moved again.
  if (existing != nullptr) return existing;

  auto* window = new TfmHintWindow(language_, options_, record, services_);
  // The screen under the pointer is used, then the primary screen. With no screen at all, a fixed
  // 1024x768 area is used.
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window has its first size from its creation.
  window->move(HintPlacement(pointer, area, window->size(), keepClear, row));
  // Kept as a QPointer, so the entry goes null when the window deletes itself on close.
  windows_.emplace_back(window);
  return window;
}

// Pinned and unpinned windows alike get the picture if they show the same entry.
void HintController::DeliverPicture(const ConnectionPtr& record, const QImage& picture) {
  for (const QPointer<TfmHintWindow>& window : windows_) {
    if (window && window->Connection() == record) window->SetPicture(picture);
  }
}

std::vector<TfmHintWindow*> HintController::Windows() const {
  std::vector<TfmHintWindow*> open;
  for (const QPointer<TfmHintWindow>& window : windows_)
    if (window) open.push_back(window);
  return open;
}

// Pinned windows are closed too. The list is cleared afterwards, since every window in it has been
// closed.
void HintController::CloseAll() {
  for (const QPointer<TfmHintWindow>& window : windows_)
    if (window) window->close();
  windows_.clear();
}

// under stays null when the pointer left the view (pos null), is not on a row, or the row has no
// entry. Every unpinned window then starts its countdown unless the pointer is inside it.
void HintController::PointerMoved(const Watched& watchedView, const QPoint* pos, QPoint globalPos) {
  ConnectionPtr under;
  if (pos != nullptr && watchedView.recordAt) {
    const QModelIndex index = watchedView.view->indexAt(*pos);
    if (index.isValid()) under = watchedView.recordAt(index);
  }
  for (const QPointer<TfmHintWindow>& window : windows_) {
    if (!window || window->Sticked()) continue;
    // The window of the entry under the pointer stays open, even if its countdown had already
    // started.
    if (window->Connection() == under) {
      window->CloseTimer().stop();
    } else if (!window->frameGeometry().contains(globalPos) && !window->CloseTimer().isActive()) {
      window->CloseTimer().start();
    }
  }
}

bool HintController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Other event types pass through untouched.
  if (type != QEvent::ToolTip && type != QEvent::MouseMove && type != QEvent::Leave)
    return QObject::eventFilter(watched, event);
  for (const Watched& watchedView : views_) {
    // Only the viewport of an attached view that still exists is handled.
    if (!watchedView.view || watched != watchedView.view->viewport()) continue;
    if (type == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      const QPoint pos = move->position().toPoint();
      PointerMoved(watchedView, &pos, move->globalPosition().toPoint());
      break;
    }
    if (type == QEvent::Leave) {
      PointerMoved(watchedView, nullptr, QCursor::pos());
      break;
    }
    // The only type left here is ToolTip.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = watchedView.view->indexAt(help->pos());
    // An empty spot or a view without recordAt breaks out, leaving the tool tip to the base
    // filter.
    if (!index.isValid() || !watchedView.recordAt) break;
    // The main window's menu and toolbar: everything of it above the list.
    const QWidget* main = watchedView.view->window();
    const QPoint listTop = watchedView.view->viewport()->mapToGlobal(QPoint(0, 0));
    const QRect frame = main->frameGeometry();
    // The strip runs from the main window's frame top down to the list's top edge. For example, a
    // frame top of 100 and a list top of 180 give an 80-pixel strip across the whole window.
    const QRect keepClear(frame.left(), frame.top(), frame.width(), listTop.y() - frame.top());
    const QRect rect = watchedView.view->visualRect(index);
    // The row's rectangle is mapped from viewport to global coordinates, the same space as the
    // pointer and the screen.
    const QRect row(watchedView.view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    // Returning true consumes the tool tip event, so the text tip is not shown under the hint
    // window.
    if (ShowFor(watchedView.recordAt(index), help->globalPos(), keepClear, row) != nullptr)
      return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qrv::gui
