// The copy window at work: the start after the first show, the progress timer, the log, the
// engine's questions and messages as boxes of this window, the cancel question, the report to
// the file manager, and when the window may close.
#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/filetransfer/copy_window_form.h"
#include "gui/filetransfer/path_label.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// While a local list is built the window handles its events at most this often, so that it
// stays responsive without slowing a walk over many small files.
constexpr qint64 kVisitEventsMs = 50;

QColor ColorOf(LogColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The engine's texts separate lines with CR (or CR LF); a message box wants LF.
QString BoxText(const std::string& text) {
  QString result = QString::fromStdString(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

ModalResult ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes:
      return ModalResult::kYes;
    case QMessageBox::YesToAll:
      return ModalResult::kYesToAll;
    case QMessageBox::NoToAll:
      return ModalResult::kNoToAll;
    default:
      return ModalResult::kNo;  // No, or the box closed without an answer
  }
}

}  // namespace

FtpSessionSetup TfmFTPCopyFile::MakeSessionSetup() {
  const QLocale locale = QLocale::system();
  NumberFormat numbers;
  numbers.decimalSeparator = locale.decimalPoint().toStdString();
  numbers.thousandSeparator = locale.groupSeparator().toStdString();
  // The log handler is the operation's, which hands the lines on to MakeCallbacks' log.
  return FtpSessionSetup{
      features_.language.Core().Messages(),
      features_.mainThread,
      std::move(numbers),
      std::chrono::milliseconds(1000),
      {},
      [this](const FtpQuestion& question) { return AskWorkerQuestion(question); },
      {}};
}

CopyOperation::Callbacks TfmFTPCopyFile::MakeCallbacks() {
  CopyOperation::Callbacks callbacks;
  callbacks.log = [this](const std::string& text, LogColor color) { AppendLog(text, color); };
  callbacks.message = [this](MessageKind kind, const std::string& text) {
    ShowMessage(kind, text);
  };
  callbacks.action = [this](const std::string& text) {
    lbAction->setText(QString::fromStdString(text));
  };
  callbacks.info = [this](const std::string& path) { ShowVisited(path); };
  callbacks.folderChanged = [this](const std::string& folder) { Report(folder); };
  callbacks.completeOperation = [this](bool success) {
    RefreshProgress();
    if (request_.onCompleteOperation) request_.onCompleteOperation(success);
  };
  callbacks.finished = [this](const CopySummary& summary) { OnFinished(summary); };
  return callbacks;
}

void TfmFTPCopyFile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FInited) return;
  FInited = true;
  startTimer_.start();
}

void TfmFTPCopyFile::StartWork() {
  started_ = true;
  progressTimer_.start();
  operation_->Start();
}

void TfmFTPCopyFile::OnProgressTimer() {
  RefreshProgress();
  // A close asked for while the local list was built is carried out once the worker runs:
  // it asks the cancel question. (After a confirmed cancel it waits for the worker's end.)
  if (closePending_ && nested_ == 0 && !FCanceled && operation_->Running()) {
    closePending_ = false;
    close();
  }
}

void TfmFTPCopyFile::RefreshProgress() {
  // Status() copies the worker's record under its lock.
  const TQRVStatusMessage status = operation_->Status();
  if (status.HashChecking) {
    pbFile->setRange(0, 0);
    return;
  }
  if (pbFile->maximum() == 0) pbFile->setRange(0, 100);
  const auto take = [](const std::string& text, auto&& set) {
    if (!text.empty()) set(QString::fromStdString(text));
  };
  take(status.ActionText, [this](const QString& text) { lbAction->setText(text); });
  take(status.SourceText, [this](const QString& text) { lbSource->SetFullText(text); });
  take(status.DestText, [this](const QString& text) { lbDest->SetFullText(text); });
  take(status.InfoText, [this](const QString& text) { lbInfo->SetFullText(text); });
  take(status.TotalCount, [this](const QString& text) { lbTotalCount->setText(text); });
  if (status.Position1 > 0) {
    pbFile->setValue(std::min(status.Position1, 100));
    lbFilePercent->setText(QString::number(pbFile->value()) + QLatin1Char('%'));
  }
  if (status.Position2 > 0) pbTotal->setValue(static_cast<int>(std::min(status.Position2, 100u)));
}

void TfmFTPCopyFile::AppendLog(const std::string& text, LogColor color) {
  QTextCharFormat format;
  format.setForeground(ColorOf(color));
  QTextCursor cursor(mmLog->document());
  cursor.movePosition(QTextCursor::End);
  if (!mmLog->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(QString::fromStdString(text), format);
  mmLog->verticalScrollBar()->setValue(mmLog->verticalScrollBar()->maximum());
}

void TfmFTPCopyFile::ShowVisited(const std::string& path) {
  lbInfo->SetFullText(QString::fromStdString(path));
  // The local list is built on this thread: the window answers between two paths.
  if (visitEvents_.isValid() && visitEvents_.elapsed() < kVisitEventsMs) return;
  visitEvents_.start();
  QPointer<TfmFTPCopyFile> self(this);
  ++nested_;
  QApplication::processEvents();
  if (self) --nested_;
}

void TfmFTPCopyFile::ShowMessage(MessageKind kind, const std::string& text) {
  // The operation ends after these boxes: the window closes once it has.
  closeAfterMessage_ = true;
  const bool warning = kind == MessageKind::kWarning;
  auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                              features_.language.Text(warning ? "warning" : "information"),
                              BoxText(text), QMessageBox::Ok, this);
  RunModal(box);
}

ModalResult TfmFTPCopyFile::AskWorkerQuestion(const FtpQuestion& question) {
  const QMessageBox::StandardButtons buttons =
      question.buttons == QuestionButtons::kYesNo
          ? QMessageBox::Yes | QMessageBox::No
          : QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll;
  auto* box =
      new QMessageBox(QMessageBox::Question, windowTitle(), BoxText(question.text), buttons, this);
  box->setObjectName(QStringLiteral("dlgWorkerQuestion"));
  box->setEscapeButton(QMessageBox::No);
  if (!RunModal(box)) return ModalResult::kNo;
  const ModalResult answer = ResultOf(box->standardButton(box->clickedButton()));
  delete box;
  return answer;
}

void TfmFTPCopyFile::CancelOperation() {
  if (FCanceled || operation_->Finished()) return;
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("FTP"),
                              features_.language.Text("ftp_op_cancel_current_operation"),
                              QMessageBox::Yes | QMessageBox::No, this);
  box->setObjectName(QStringLiteral("dlgCancelQuestion"));
  box->setEscapeButton(QMessageBox::No);
  if (!RunModal(box)) return;
  const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
  delete box;
  // The work may have ended while the question was open; a cancel then changes nothing.
  if (!yes || FCanceled || operation_->Finished()) return;
  FCanceled = true;
  btCancel->setEnabled(false);
  operation_->Cancel();
}

bool TfmFTPCopyFile::RunModal(QMessageBox* box) {
  QPointer<TfmFTPCopyFile> self(this);
  QPointer<QMessageBox> guard(box);
  ++nested_;
  box->exec();
  if (!self) return false;  // freed under the box (the console ended): the box went with it
  --nested_;
  // A close asked for while the box was open: carried out now, unless local work of the
  // operation is still on the stack (then its end closes the window).
  if (nested_ == 0 && closePending_ && (operation_->Running() || operation_->Finished())) {
    closePending_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
  return guard != nullptr;
}

void TfmFTPCopyFile::Report(const std::string& folder) {
  if (request_.ftpFormUid.empty()) return;
  const bool local = !operation_->LocalDir().empty() && folder == operation_->LocalDir();
  for (QWidget* window : features_.windows.Windows()) {
    auto* target = dynamic_cast<ICopyReportTarget*>(window);
    if (target == nullptr || target->FormUID() != request_.ftpFormUid) continue;
    target->ExternalUpdateItems(local ? folder : std::string(), local ? std::string() : folder);
  }
}

void TfmFTPCopyFile::OnFinished(const CopySummary& summary) {
  progressTimer_.stop();
  RefreshProgress();
  btCancel->hide();
  btClose->show();
  // A clean run closes when the box asks for it; a confirmed cancel without warnings closes
  // too. A red line anywhere in the log keeps the window open with its log.
  const bool close = closePending_ || closeAfterMessage_ ||
                     (summary.canceled && summary.warnings == 0) ||
                     (cbCloseAfterOperation->isChecked() && summary.clean);
  if (close) CloseWhenIdle();
}

void TfmFTPCopyFile::CloseWhenIdle() {
  if (nested_ > 0) {
    closePending_ = true;  // RunModal closes the window once its box has returned
    return;
  }
  closePending_ = false;
  close();
}

void TfmFTPCopyFile::WriteCloseOption() {
  if (features_.options == nullptr) return;
  (void)features_.options->WriteOption(static_cast<int>(kOptFTPCloseAfterOperation),
                                       OptionValue(cbCloseAfterOperation->isChecked()));
}

void TfmFTPCopyFile::closeEvent(QCloseEvent* event) {
  WriteCloseOption();
  if (!started_ || operation_->Finished()) {
    if (nested_ == 0) {
      event->accept();
      return;
    }
    closePending_ = true;  // not under an open box of this window
  } else if (operation_->Running()) {
    // A running worker is cancelled, not abandoned; once cancelled, the window closes as
    // soon as the worker has stopped.
    if (FCanceled) {
      closePending_ = true;
    } else if (nested_ == 0) {
      CancelOperation();
      closePending_ = FCanceled;  // the close the user asked for follows the worker's stop
    } else {
      closePending_ = true;
    }
  } else {
    // The local half of the operation is on the stack (building its list): the window
    // closes when it has ended.
    closePending_ = true;
  }
  event->ignore();
}

}  // namespace qrv::gui
