// The path label: the whole path kept, the part that fits shown.
#include "gui/filetransfer/path_label.h"

#include <QFontMetrics>

namespace qrv::gui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // The label takes the width the layout gives it and never asks for the path's width.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::SetFullText(const QString& text) {
  if (text == fullText_) return;
  fullText_ = text;
  setToolTip(text);
  Elide();
}

QSize PathLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void PathLabel::Elide() {
  const int width = contentsRect().width();
  setText(width > 0 ? fontMetrics().elidedText(fullText_, Qt::ElideMiddle, width) : fullText_);
}

}  // namespace qrv::gui
