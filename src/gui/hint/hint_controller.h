// Opens the thumbnail hint window over the rows of a list of entries: when the pointer
// rests on a logged-on entry and option 29 is on, the hint window replaces the text tool
// tip. Only one unpinned hint window is open at a time; it closes a second after the pointer
// leaves the entry's row without going into the window.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "gui/hint/hint_window.h"

namespace qrv::gui {

class HintController : public QObject {
  Q_OBJECT

 public:
  using RecordAt = std::function<ConnectionPtr(const QModelIndex&)>;

  HintController(GuiLanguage& language, OptionsStore& options, HintServices services,
                 QObject* parent = nullptr);
  ~HintController() override;

  // Watches the view's rows; recordAt names the entry of a row (null for other rows). Each
  // view of the list is attached.
  void Attach(QAbstractItemView* view, RecordAt recordAt);

  // Opens a hint window for the entry next to the pointer position (global coordinates),
  // closing the other unpinned ones, and off keepClear (global; the main window's menu and
  // toolbar) where the screen allows. Null when no hint window is wanted (option 29 off, the
  // entry not logged on): the caller shows the text hint instead.
  TfmHintWindow* ShowFor(const ConnectionPtr& record, QPoint pointer, const QRect& keepClear = {},
                         const QRect& row = {});

  // A picture the server sent for the entry goes to every open hint window of it.
  void DeliverPicture(const ConnectionPtr& record, const QImage& picture);

  // The open hint windows.
  std::vector<TfmHintWindow*> Windows() const;

  // Closes every hint window (the main window closes).
  void CloseAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  GuiLanguage& language_;
  OptionsStore& options_;
  HintServices services_;
  struct Watched {
    QPointer<QAbstractItemView> view;
    RecordAt recordAt;
  };
  std::vector<Watched> views_;
  // The pointer moved to pos of the view (global: globalPos), or left it (pos null): unpinned
  // windows of entries other than the one under it start closing, the one under it stays.
  void PointerMoved(const Watched& watched, const QPoint* pos, QPoint globalPos);
  std::vector<QPointer<TfmHintWindow>> windows_;
};

}  // namespace qrv::gui
