// The console window's text box.
#include "gui/tools/telnet_text_box.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

namespace qrv::gui {

TelnetTextBox::TelnetTextBox(QWidget* parent) : QPlainTextEdit(parent), boundary_(document()) {
  setObjectName(QStringLiteral("meConsole"));
  // Text typed at the boundary belongs to the input area: the boundary stays before it.
  boundary_.setKeepPositionOnInsert(true);
  setMaximumBlockCount(kScrollbackLines);
  // Output inserted by the session must never be undone by Ctrl+Z.
  setUndoRedoEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TelnetTextBox::UpdateReadOnly);
  connect(this, &QPlainTextEdit::selectionChanged, this, &TelnetTextBox::UpdateReadOnly);
  UpdateReadOnly();
}

void TelnetTextBox::CloseInput() {
  closed_ = true;
  UpdateReadOnly();
}

bool TelnetTextBox::CaretInInputArea() const {
  return inputEnabled_ && textCursor().selectionStart() >= Boundary();
}

void TelnetTextBox::UpdateReadOnly() {
  const bool readOnly = closed_ || !CaretInInputArea();
  if (readOnly != isReadOnly()) setReadOnly(readOnly);
  // Read-only or not, the caret can still be moved with the keys to reach the input area.
  setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                   : Qt::TextEditorInteraction);
}

void TelnetTextBox::InsertOutput(const QString& text) {
  if (text.isEmpty()) return;
  const bool keepCaret = CaretInInputArea();
  // Output inserted at the boundary moves it along, so the input area stays after the output.
  // Typing at the boundary keeps its position but moves its anchor: the selection that makes
  // must not be replaced by the output.
  boundary_.clearSelection();
  boundary_.setKeepPositionOnInsert(false);
  boundary_.insertText(text);
  boundary_.setKeepPositionOnInsert(true);
  inputEnabled_ = true;
  if (!keepCaret) moveCursor(QTextCursor::End);
  UpdateReadOnly();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString TelnetTextBox::InputText() const {
  QTextCursor input(document());
  input.setPosition(Boundary());
  input.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  return input.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void TelnetTextBox::SetInputText(const QString& text) {
  QTextCursor input(document());
  input.setPosition(Boundary());
  input.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  input.insertText(text);
  moveCursor(QTextCursor::End);
}

void TelnetTextBox::keyPressEvent(QKeyEvent* event) {
  const bool inInput = CaretInInputArea() && !closed_;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter never breaks the line: it sends it.
      if (inInput && onEnter) onEnter();
      return;
    case Qt::Key_Backspace:
      // The last character of the output cannot be deleted.
      if (inInput && !textCursor().hasSelection() && textCursor().position() == Boundary()) return;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (inInput && (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        if (onHistory) onHistory(event->key() == Qt::Key_Up);
        return;
      }
      break;
    default:
      break;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TelnetTextBox::insertFromMimeData(const QMimeData* source) {
  // Pasted text is typed text: a line break in it does not send anything.
  if (!CaretInInputArea() || closed_) return;
  QString text = source->text();
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  textCursor().insertText(text);
}

void TelnetTextBox::dragMoveEvent(QDragMoveEvent* event) {
  QPlainTextEdit::dragMoveEvent(event);
  const int at = cursorForPosition(event->position().toPoint()).position();
  if (closed_ || !inputEnabled_ || at < Boundary()) event->ignore();
}

void TelnetTextBox::dropEvent(QDropEvent* event) {
  const int at = cursorForPosition(event->position().toPoint()).position();
  if (closed_ || !inputEnabled_ || at < Boundary()) {
    event->ignore();
    return;
  }
  // Dropped text is typed at the drop point.
  QTextCursor drop = cursorForPosition(event->position().toPoint());
  setTextCursor(drop);
  insertFromMimeData(event->mimeData());
  event->acceptProposedAction();
}

}  // namespace qrv::gui
