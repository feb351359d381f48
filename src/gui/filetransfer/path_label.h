// A label for a path that may be longer than the label is wide: it keeps the whole path and
// shows it shortened in the middle, so that both the drive and the file name stay visible.
#pragma once

#include <QLabel>
#include <QString>

namespace qrv::gui {

class PathLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit PathLabel(QWidget* parent = nullptr);

  // The whole path; the label shows as much of it as fits, and the whole path as its tip.
  void SetFullText(const QString& text);
  const QString& FullText() const noexcept { return fullText_; }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();

  QString fullText_;
};

}  // namespace qrv::gui
