// TfmFTPCopyFile: the progress window of one copy, move or delete. It shows what the copy
// engine (CopyOperation) reports: the current file and its percentage, the whole operation's
// progress, a coloured log, and the engine's questions as message boxes of its own. Opened
// through StartCopyWindow (copy_window.h).
#pragma once

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/filetransfer/copy_operation.h"
#include "gui/filetransfer/copy_window.h"
#include "gui/lang/language_window.h"

class QMessageBox;

namespace qrv::gui {

class PathLabel;

// Main thread only. The window frees itself when it closes; while work of its own runs
// (a worker, or the local half of an operation) it does not close but asks or waits.
class TfmFTPCopyFile final : public QWidget, public ILanguageWindow {
  Q_OBJECT

 public:
  // The delay between the first show and the start of the work, and the progress period.
  static constexpr int kStartDelayMs = 500;
  static constexpr int kProgressPeriodMs = 1000;

  TfmFTPCopyFile(const FeatureContext& features, CopyWindowRequest request);
  ~TfmFTPCopyFile() override;

  void AcceptLanguage() override;

  // The cancel question: Yes stops the running work at its next file or chunk, and the
  // second half of a move does not start. Nothing happens once a cancel was confirmed.
  void CancelOperation();

  CopyAction Action() const noexcept { return request_.action; }
  const std::string& FormUid() const noexcept { return request_.ftpFormUid; }
  // A worker of this window runs.
  bool Running() const { return operation_->Running(); }
  // The whole operation has ended ("Close" is shown, unless the window closed).
  bool Finished() const { return operation_->Finished(); }
  bool Canceled() const noexcept { return FCanceled; }

  // The window's parts, for the file manager's tests and screenshots.
  QLabel* ActionLabel() const { return lbAction; }
  PathLabel* SourceLabel() const { return lbSource; }
  PathLabel* DestLabel() const { return lbDest; }
  QProgressBar* FileBar() const { return pbFile; }
  QLabel* FilePercentLabel() const { return lbFilePercent; }
  QProgressBar* TotalBar() const { return pbTotal; }
  QLabel* TotalCountLabel() const { return lbTotalCount; }
  PathLabel* InfoLabel() const { return lbInfo; }
  QPlainTextEdit* Log() const { return mmLog; }
  QCheckBox* CloseCheck() const { return cbCloseAfterOperation; }
  QPushButton* CancelButton() const { return btCancel; }
  QPushButton* CloseButton() const { return btClose; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Construction and texts (copy_window.cpp).
  void CreateControls();
  void SetCaptions();
  void ApplyLogFont();

  // The work (copy_window_run.cpp).
  CopyOperation::Callbacks MakeCallbacks();
  FtpSessionSetup MakeSessionSetup();
  void StartWork();
  void OnProgressTimer();
  void RefreshProgress();
  void AppendLog(const std::string& text, LogColor color);
  void ShowVisited(const std::string& path);
  void ShowMessage(MessageKind kind, const std::string& text);
  ModalResult AskWorkerQuestion(const FtpQuestion& question);
  void Report(const std::string& folder);
  void OnFinished(const CopySummary& summary);
  // Runs a message box of this window; false when the window went while it was open.
  bool RunModal(QMessageBox* box);
  // Closes now, or once no dialog of this window and no local work is on the stack.
  void CloseWhenIdle();
  void WriteCloseOption();

  const FeatureContext& features_;
  CopyWindowRequest request_;
  std::unique_ptr<CopyOperation> operation_;

  bool FCanceled = false;  // the user confirmed the cancel question
  bool FInited = false;    // shown once; the start timer runs
  bool started_ = false;   // the work has begun
  // Dialogs and event handling of this window on the stack: the window must not be freed
  // under them, so a close asked for meanwhile waits (closePending_).
  int nested_ = 0;
  bool closePending_ = false;
  bool closeAfterMessage_ = false;  // an information or warning box ended the operation
  QElapsedTimer visitEvents_;       // since the events were last handled during list building

  QTimer startTimer_;
  QTimer progressTimer_;

  QLabel* lbAction = nullptr;
  QLabel* lbFromCaption = nullptr;
  PathLabel* lbSource = nullptr;
  QLabel* lbToCaption = nullptr;
  PathLabel* lbDest = nullptr;
  QProgressBar* pbFile = nullptr;
  QLabel* lbFilePercent = nullptr;
  QProgressBar* pbTotal = nullptr;
  QLabel* lbTotalCount = nullptr;
  PathLabel* lbInfo = nullptr;  // the speed, or the path the list building visits
  QPlainTextEdit* mmLog = nullptr;
  QCheckBox* cbCloseAfterOperation = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btClose = nullptr;
};

}  // namespace qrv::gui
