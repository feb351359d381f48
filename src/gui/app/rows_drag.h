// Dragging rows of the connection list: the views start the drag with a small picture beside
// the pointer (the rows' own pictures would cover the tile they are dropped on).
#pragma once

#include <QAbstractItemView>
#include <QPixmap>

namespace qrv::gui {

// The picture of a drag of `count` rows whose first shows `picture`: at most 40 pixels, with
// the count in a badge when more than one row goes.
QPixmap RowsDragPicture(const QPixmap& picture, int count, qreal devicePixelRatio);

// Drags the view's selected rows that can be dragged (the model's mime data), moving them.
void StartRowsDrag(QAbstractItemView& view);

// A list or tree view of the connection list that drags with the small picture.
template <class View>
class RowsDragView final : public View {
 public:
  using View::View;

 protected:
  void startDrag(Qt::DropActions /*supportedActions*/) override { StartRowsDrag(*this); }
};

}  // namespace qrv::gui
