// Painting the rows of the connection list.
#include "gui/app/connection_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTreeView>

namespace qrv::gui {
namespace {

// Height of a title row in the flow styles; sizeHint gives it together with a width that fills the
// view.
constexpr int kTitleHeight = 30;
// Height of every row, titles included, in the details style.
constexpr int kDetailsRowHeight = 26;
// Space between the cell's edge, the picture and the caption. CellSize and TextRect count it once,
// twice or three times.
constexpr int kPadding = 6;
// Caption lines under the picture in the icon styles. They set the cell's height and the text
// strip's height, and the wrap loop in paint elides on the last of them.
constexpr int kIconCaptionLines = 2;

}  // namespace

// The model is only pointed to. Every method asks it for the style, so a style change shows on the
// next layout and paint without telling the delegate.
ConnectionDelegate::ConnectionDelegate(QAbstractItemView* view, const ConnectionListModel* model)
    : QStyledItemDelegate(view), view_(view), model_(model) {}

// True for the two styles that put the caption under the picture. List and details put it beside
// the picture.
bool ConnectionDelegate::IconStyle() const {
  return model_->Style() == ListStyle::kThumbnails || model_->Style() == ListStyle::kLargeIcons;
}

// The cell of an entry or group in the flow styles. For thumbnails of size 96, the width is 96 +
// 12 + 8 = 116. Large icons with a font height of 16 give 104 by 40 + 18 + 32 = 90. The list style
// is 230 wide and max(22, height + 6) high, so 22 for a 15-pixel font and 24 for an 18-pixel one.
// The details style returns an empty size, but sizeHint handles that style before it gets here.
QSize ConnectionDelegate::CellSize(const QStyleOptionViewItem& option) const {
  const QFontMetrics metrics(option.font);
  switch (model_->Style()) {
    case ListStyle::kThumbnails: {
      const int size = model_->ThumbnailSize();
      return {size + 2 * kPadding + 8, StatusPictures::LabelledHeight(size) + 3 * kPadding +
                                           kIconCaptionLines * metrics.height()};
    }
    case ListStyle::kLargeIcons:
      return {104, 40 + 3 * kPadding + kIconCaptionLines * metrics.height()};
    case ListStyle::kList:
      return {kListCellWidth, std::max(22, metrics.height() + 6)};
    case ListStyle::kDetails:
      break;
  }
  return {};
}

QSize ConnectionDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const auto kind = static_cast<RowKind>(index.data(ConnectionListModel::kRowKindRole).toInt());
  if (model_->Style() == ListStyle::kDetails) {
    // One height for every row: the view keeps its rows uniform for speed.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kDetailsRowHeight);
    return size;
  }
  // A title row fills the viewport's width less the view's spacing on both sides and 2 pixels,
  // with at least 100. A viewport of 800 with spacing 4 gives 790. A view that is not a QListView
  // counts as spacing 0.
  if (kind == RowKind::kTitle) {
    // A whole line of the flow, so the next list group starts on a new line.
    const int spacing =
        qobject_cast<QListView*>(view_) ? qobject_cast<QListView*>(view_)->spacing() : 0;
    const int width = std::max(100, view_->viewport()->width() - 2 * spacing - 2);
    return {width, kTitleHeight};
  }
  return CellSize(option);
}

// In the icon styles, the text strip is a two-line band at the bottom of the cell, inset 2 pixels
// at each side. With the cell's bottom at 150 and a 16-pixel line, the band is 32 high and starts
// at 150 - 32 - 6 + 1 = 113. In the other styles, the rect skips 30 pixels when the option has a
// decoration size and 6 when it has none.
QRect ConnectionDelegate::TextRect(const QRect& cell, const QStyleOptionViewItem& option) const {
  const QFontMetrics metrics(option.font);
  if (IconStyle()) {
    const int lines = kIconCaptionLines * metrics.height();
    return {cell.left() + 2, cell.bottom() - lines - kPadding + 1, cell.width() - 4, lines};
  }
  const int iconSpace = option.decorationSize.width() > 0 ? 18 + 2 * kPadding : kPadding;
  return cell.adjusted(iconSpace, 0, -kPadding, 0);
}

// save and restore keep the bold font and pens from reaching the next row's painting.
void ConnectionDelegate::PaintTitle(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  painter->save();
  QRect rect = option.rect;
  // In a tree, the heading and its rule run to the viewport's right edge, across every column,
  // because only column 0 paints it.
  if (auto* tree = qobject_cast<QTreeView*>(view_)) rect.setRight(tree->viewport()->width());
  QFont font = option.font;
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.05);
  painter->setFont(font);
  const QColor accent = option.palette.color(QPalette::Highlight);
  painter->setPen(accent.darker(115));
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect textRect = rect.adjusted(kPadding + 2, 0, -kPadding, 0);
  painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text);
  // The rule starts 10 pixels after the text's measured width and runs at the row's middle to the
  // right padding.
  const int y = rect.center().y() + 1;
  QColor line = option.palette.color(QPalette::Mid);
  line.setAlpha(120);
  painter->setPen(QPen(line, 1));
  painter->drawLine(textRect.left() + textWidth + 10, y, rect.right() - kPadding, y);
  painter->restore();
}

void ConnectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto kind = static_cast<RowKind>(index.data(ConnectionListModel::kRowKindRole).toInt());
  if (kind == RowKind::kTitle) {
    // The other columns of a title row paint nothing, so the heading is not repeated under each
    // column in the details style.
    if (index.column() == 0) PaintTitle(painter, option, index);
    return;
  }
  if (model_->Style() == ListStyle::kDetails) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
  // The 1-pixel inset keeps the rounded highlight of neighbouring cells from touching.
  const QRect cell = option.rect.adjusted(1, 1, -1, -1);
  if (selected || hovered) {
    QColor fill = option.palette.color(QPalette::Highlight);
    // The fill's alpha is 70 when the cell is selected with focus, 45 when it is selected without
    // focus, and 22 when it is only hovered. Only a selected cell also gets an outline.
    fill.setAlpha(selected ? (option.state.testFlag(QStyle::State_HasFocus) ? 70 : 45) : 22);
    painter->setPen(selected ? QPen(option.palette.color(QPalette::Highlight), 1) : Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  }
  const QPixmap picture = index.data(ConnectionListModel::kPictureRole).value<QPixmap>();
  // The logical size places high-DPI pixmaps by their device-independent size rather than their
  // pixel count.
  const QSize pictureSize = picture.deviceIndependentSize().toSize();
  const QString caption = index.data(Qt::DisplayRole).toString();
  painter->setPen(option.palette.color(QPalette::Text));
  painter->setFont(option.font);
  const QFontMetrics metrics(option.font);
  if (IconStyle()) {
    const int top = cell.top() + kPadding;
    // The picture is centred in a box as high as a labelled thumbnail, or 40 for large icons. A
    // smaller picture therefore sits lower, while captions stay level across cells.
    const int boxHeight = model_->Style() == ListStyle::kThumbnails
                              ? StatusPictures::LabelledHeight(model_->ThumbnailSize())
                              : 40;
    const QPoint at(cell.center().x() - pictureSize.width() / 2 + 1,
                    top + (boxHeight - pictureSize.height()) / 2);
    painter->drawPixmap(at, picture);
    // The caption: centred, on up to two lines, elided at the end.
    const QRect textRect = TextRect(cell, option);
    painter->setPen(option.palette.color(QPalette::Text));
    QString wrapped;
    QString rest = caption;
    // Each line except the last takes the longest prefix that fits, shortening one character at a
    // time but never below 1. It then backs up to just after the last space. If "Office serv"
    // fits, the space at 6 gives fit 7, the first line is "Office", and "server east" continues on
    // the last line, elided if too long.
    for (int line = 0; line < kIconCaptionLines && !rest.isEmpty(); ++line) {
      if (line == kIconCaptionLines - 1) {
        wrapped += metrics.elidedText(rest, Qt::ElideRight, textRect.width());
        break;
      }
      int fit = rest.size();
      while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > textRect.width())
        --fit;
      if (fit < rest.size()) {
        const qsizetype space = rest.left(fit).lastIndexOf(QLatin1Char(' '));
        // A space at index 0 is not used, so a line never comes out empty. A word wider than the
        // cell is cut inside the word.
        if (space > 0) fit = static_cast<int>(space) + 1;
      }
      wrapped += rest.left(fit).trimmed() + QLatin1Char('\n');
      rest = rest.mid(fit);
    }
    // The outer trim drops the newline that a caption fitting on the first line leaves behind.
    painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, wrapped.trimmed());
  } else {
    // In the list style, the picture sits at the left padding, centred vertically. The text starts
    // two paddings after the picture's real width and is elided to one line.
    const QPoint at(cell.left() + kPadding, cell.center().y() - pictureSize.height() / 2 + 1);
    painter->drawPixmap(at, picture);
    const QRect textRect = cell.adjusted(kPadding * 2 + pictureSize.width(), 0, -kPadding, 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      metrics.elidedText(caption, Qt::ElideRight, textRect.width()));
  }
  painter->restore();
}

QWidget* ConnectionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // In the icon styles, the rename field is centred to match the centred caption.
  if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && IconStyle())
    line->setAlignment(Qt::AlignHCenter);
  return editor;
}

void ConnectionDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  if (model_->Style() == ListStyle::kDetails) {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    return;
  }
  QRect rect = TextRect(option.rect, option);
  // The editor covers the caption strip but is only one line high plus 6, at least 22. A 16-pixel
  // font gives 32 / 2 + 6 = 22, and a 20-pixel font gives 26.
  if (IconStyle()) rect.setHeight(std::max(rect.height() / kIconCaptionLines + 6, 22));
  editor->setGeometry(rect);
}

}  // namespace qrv::gui
