// The console window's text box: the output of the session followed by the input area, where
// the operator types the next command line. Everything before the boundary is output and can
// be neither edited nor deleted; the box is read-only while the caret or the selection's start
// lies there. Output goes in before the input area, so a half-typed line stays editable.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <functional>

namespace qrv::gui {

class TelnetTextBox final : public QPlainTextEdit {
  Q_OBJECT

 public:
  // The lines the box keeps; older ones scroll out for good.
  static constexpr int kScrollbackLines = 10000;

  explicit TelnetTextBox(QWidget* parent = nullptr);

  // The first output arrived: from now on there is an input area.
  bool HasInputArea() const noexcept { return inputEnabled_; }
  // Ends editing for good (the session is over).
  void CloseInput();

  // Inserts output before the input area. The caret stays where it was when it was in the
  // input area, else it goes to the end; the box shows its end.
  void InsertOutput(const QString& text);
  // The text of the input area, and replacing it (the caret then goes to the end).
  QString InputText() const;
  void SetInputText(const QString& text);
  // The position where the input area begins.
  int Boundary() const { return boundary_.position(); }

  // Enter in the input area; Up and Down (history) there.
  std::function<void()> onEnter;
  std::function<void(bool up)> onHistory;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void UpdateReadOnly();
  bool CaretInInputArea() const;

  QTextCursor boundary_;  // moves along as output is inserted at it
  bool inputEnabled_ = false;
  bool closed_ = false;
};

}  // namespace qrv::gui
