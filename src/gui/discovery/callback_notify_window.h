// TfmCallbackNotify: the operator's decision about one server that connected back. Accept
// answers the queued request (creating a new entry when asked); closing in any other way
// rejects it. The window frees itself when closed.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "core/discovery/callback_requests.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmCallbackNotify final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmCallbackNotify(GuiLanguage& language, CallbackRequestQueue& queue,
                    std::shared_ptr<CallbackRequest> request, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  const std::shared_ptr<CallbackRequest>& Request() const { return request_; }
  QCheckBox* CreateNewConnection() const { return createNew_; }
  QPlainTextEdit* Message() const { return message_; }
  QPushButton* AcceptButton() const { return accept_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void done(int result) override;

 private:
  GuiLanguage& language_;
  CallbackRequestQueue& queue_;
  std::shared_ptr<CallbackRequest> request_;
  QLabel* address_;
  QPlainTextEdit* message_;
  QCheckBox* createNew_;
  QPushButton* accept_;
  QPushButton* cancel_;
  bool answered_ = false;
};

}  // namespace qrv::gui
