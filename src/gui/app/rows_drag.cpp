// Dragging rows of the connection list.
#include "gui/app/rows_drag.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>

namespace qrv::gui {
namespace {

// The row's picture is drawn 32 logical pixels square, and the count badge 18. The badge reaches
// half its width beyond the picture's bottom-right corner.
constexpr int kPictureSide = 32;
constexpr int kBadgeSide = 18;
// The picture lies below and right of the pointer, so the target stays in sight.
constexpr QPoint kHotSpot(-12, -12);

}  // namespace

QPixmap RowsDragPicture(const QPixmap& picture, int count, qreal devicePixelRatio) {
  // 32 + 18 / 2 = 41 logical pixels a side. At a device pixel ratio of 2 the pixmap holds 82 x 82
  // device pixels, but the painter still works in logical units.
  const int side = kPictureSide + kBadgeSide / 2;
  QPixmap result(QSize(side, side) * devicePixelRatio);
  result.setDevicePixelRatio(devicePixelRatio);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!picture.isNull()) {
    painter.setOpacity(0.85);
    painter.drawPixmap(QRect(0, 0, kPictureSide, kPictureSide), picture);
    painter.setOpacity(1.0);
  }
  // A single row gets no badge. Above 99 rows the badge reads "99+", so the text fits the 18-pixel
  // circle.
  if (count > 1) {
    // The badge spans 23 to 41 on both axes, covering the picture's last 9 pixels.
    const QRectF badge(side - kBadgeSide, side - kBadgeSide, kBadgeSide, kBadgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3d, 0x7e, 0xe0));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter,
                     count > 99 ? QStringLiteral("99+") : QString::number(count));
  }
  return result;
}

void StartRowsDrag(QAbstractItemView& view) {
  QAbstractItemModel* model = view.model();
  if (model == nullptr || view.selectionModel() == nullptr) return;
  QModelIndexList rows;
  // selectedIndexes gives one index per selected cell. Keeping only column 0 counts each row once,
  // and rows whose flags forbid dragging are left out.
  for (const QModelIndex& index : view.selectionModel()->selectedIndexes()) {
    if (index.column() == 0 && (model->flags(index) & Qt::ItemIsDragEnabled) != 0)
      rows.append(index);
  }
  if (rows.isEmpty()) return;
  QMimeData* data = model->mimeData(rows);
  // A model that gives no mime data for these rows starts no drag.
  if (data == nullptr) return;
  auto* drag = new QDrag(&view);
  drag->setMimeData(data);
  // If the first kept row has no pixmap, the value is null and only the badge is drawn.
  const QPixmap picture = rows.front().data(Qt::DecorationRole).value<QPixmap>();
  drag->setPixmap(
      RowsDragPicture(picture, static_cast<int>(rows.size()), view.devicePixelRatioF()));
  drag->setHotSpot(kHotSpot);
  // The drop moves the rows by rebuilding the list: nothing is removed here afterwards.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

}  // namespace qrv::gui
