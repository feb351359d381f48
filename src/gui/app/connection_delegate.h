// How the connection list paints its rows in each style: title rows as a section heading
// across the view, entries and groups as a picture with the caption under it (thumbnails,
// large icons) or beside it (list, details).
#pragma once

#include <QStyledItemDelegate>

#include "gui/app/connection_list_model.h"

namespace qrv::gui {

class ConnectionDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // view is the view painted (title rows span its width); model tells the style.
  ConnectionDelegate(QAbstractItemView* view, const ConnectionListModel* model);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

  // Width of one cell of the list style.
  static constexpr int kListCellWidth = 230;

 private:
  bool IconStyle() const;
  QSize CellSize(const QStyleOptionViewItem& option) const;
  QRect TextRect(const QRect& cell, const QStyleOptionViewItem& option) const;
  void PaintTitle(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;

  QAbstractItemView* view_;
  const ConnectionListModel* model_;
};

}  // namespace qrv::gui
