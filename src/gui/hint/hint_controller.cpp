// Hint windows over the connection list.
#include "gui/hint/hint_controller.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <algorithm>

#include "core/addressbook/options_store.h"
#include "gui/hint/hint_placement.h"

namespace qrv::gui {

HintController::HintController(GuiLanguage& language, OptionsStore& options, HintServices services,
                               QObject* parent)
    : QObject(parent), language_(language), options_(options), services_(std::move(services)) {
  // A picture asked for by a hint window reaches every hint window of that entry.
  auto request = services_.requestPicture;
  if (request) {
    services_.requestPicture = [this, request](const ConnectionPtr& record, int width,
                                               std::function<void(const QImage&)> onPicture) {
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

HintController::~HintController() {
  CloseAll();
}

void HintController::Attach(QAbstractItemView* view, RecordAt recordAt) {
  if (view == nullptr) return;
  view->viewport()->installEventFilter(this);
  views_.push_back({view, std::move(recordAt)});
}

TfmHintWindow* HintController::ShowFor(const ConnectionPtr& record, QPoint pointer) {
  if (!record || !record->LogedIn.load() || !options_.ReadBool(kOptUseHintWindow)) return nullptr;
  std::erase_if(windows_, [](const QPointer<TfmHintWindow>& w) { return w.isNull(); });
  TfmHintWindow* existing = nullptr;
  for (const QPointer<TfmHintWindow>& window : windows_) {
    if (window->Connection() == record && !window->Sticked())
      existing = window;
    else if (!window->Sticked())
      window->close();
  }
  if (existing != nullptr) return existing;

  auto* window = new TfmHintWindow(language_, options_, record, services_);
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window has its first size from its creation.
  window->move(HintPlacement(pointer, area, window->size()));
  windows_.emplace_back(window);
  return window;
}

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

void HintController::CloseAll() {
  for (const QPointer<TfmHintWindow>& window : windows_)
    if (window) window->close();
  windows_.clear();
}

bool HintController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
  for (const Watched& watchedView : views_) {
    if (!watchedView.view || watched != watchedView.view->viewport()) continue;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = watchedView.view->indexAt(help->pos());
    if (index.isValid() && watchedView.recordAt &&
        ShowFor(watchedView.recordAt(index), help->globalPos()) != nullptr)
      return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qrv::gui
