#include "gui/filetransfer/copy_window.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {

// A first form of the window: it runs the operation and shows its log, and closes when the
// operation has ended cleanly.
class TfmFTPCopyFile final : public QWidget {
 public:
  TfmFTPCopyFile(const FeatureContext& features, CopyWindowRequest request)
      : QWidget(nullptr, Qt::Window), features_(features), request_(std::move(request)) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    layout->addWidget(log_);
    alive_ = std::make_shared<std::atomic<bool>>(true);
    FtpSessionSetup setup{features_.language.Core().Messages(),
                          features_.mainThread,
                          {},
                          std::chrono::milliseconds(1000),
                          {},
                          {},
                          alive_};
    CopyOperation::Callbacks callbacks;
    callbacks.log = [this](const std::string& text, LogColor) {
      log_->appendPlainText(QString::fromStdString(text));
    };
    callbacks.completeOperation = [this](bool success) {
      if (request_.onCompleteOperation) request_.onCompleteOperation(success);
    };
    callbacks.folderChanged = [this](const std::string& folder) { Report(folder); };
    callbacks.finished = [this](const CopySummary& summary) {
      if (summary.clean) close();
    };
    operation_ = std::make_unique<CopyOperation>(
        request_.connection, request_.action, request_.items, request_.param,
        FtpThreadEnvironment{features_.route, setup}, std::move(callbacks));
  }

  ~TfmFTPCopyFile() override { alive_->store(false); }

  void Start() { operation_->Start(); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (operation_->Running()) {
      operation_->Cancel();
      event->ignore();
      return;
    }
    event->accept();
  }

 private:
  void Report(const std::string& folder) {
    if (request_.ftpFormUid.empty()) return;
    const bool local = folder == operation_->LocalDir();
    for (QWidget* window : features_.windows.Windows()) {
      auto* target = dynamic_cast<ICopyReportTarget*>(window);
      if (target && target->FormUID() == request_.ftpFormUid)
        target->ExternalUpdateItems(local ? folder : std::string(), local ? std::string() : folder);
    }
  }

  const FeatureContext& features_;
  CopyWindowRequest request_;
  QPlainTextEdit* log_ = nullptr;
  std::shared_ptr<std::atomic<bool>> alive_;
  std::unique_ptr<CopyOperation> operation_;
};

TfmFTPCopyFile* StartCopyWindow(const FeatureContext& features, CopyWindowRequest request) {
  auto* window = new TfmFTPCopyFile(features, std::move(request));
  window->show();
  window->Start();
  return window;
}

}  // namespace qrv::gui
