// The request window of an incoming callback connection.
#include "gui/discovery/callback_notify_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/lang/gui_language.h"

namespace qrv::gui {

// Holding the request by shared_ptr keeps it readable after the queue has answered or dropped it.
TfmCallbackNotify::TfmCallbackNotify(GuiLanguage& language, CallbackRequestQueue& queue,
                                     std::shared_ptr<CallbackRequest> request, QWidget* parent)
    : QDialog(parent, Qt::Tool), language_(language), queue_(queue), request_(std::move(request)) {
  // The title and the controls' texts come from the language section.
  setObjectName(QStringLiteral("fmCallbackNotify"));
  // Closing frees the window, which is why TdmCallback tracks windows through QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  address_ = new QLabel(this);
  address_->setObjectName(QStringLiteral("lbIP"));
  layout->addWidget(address_);
  auto* messageLabel = new QLabel(this);
  messageLabel->setObjectName(QStringLiteral("lbMessage"));
  layout->addWidget(messageLabel);
  message_ = new QPlainTextEdit(this);
  message_->setObjectName(QStringLiteral("mmMessage"));
  message_->setReadOnly(true);
  for (const std::string& line : request_->Announcement().lines)
    message_->appendPlainText(QString::fromStdString(line));
  layout->addWidget(message_);
  createNew_ = new QCheckBox(this);
  createNew_->setObjectName(QStringLiteral("cbCreateNew"));
  // Without a matching entry there is nothing else to bind the server to.
  if (!request_->EntryMatched()) {
    // Forced on and locked, so accepting can only create a new entry.
    createNew_->setChecked(true);
    createNew_->setEnabled(false);
  }
  layout->addWidget(createNew_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  accept_ = new QPushButton(this);
  accept_->setObjectName(QStringLiteral("btnAccept"));
  accept_->setDefault(true);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(accept_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(accept_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  AcceptLanguage();
}

void TfmCallbackNotify::AcceptLanguage() {
  language_.Apply(this);
  // Formatted after Apply so a language change refreshes the address line with the new pattern.
  address_->setText(
      language_.Format("fm_callback_notify_ip", request_->Announcement().peerAddress));
}

// Buttons, Escape and closing a shown dialog all end here; answered_ makes the queue hear exactly
// one answer, ignoring any later done.
void TfmCallbackNotify::done(int result) {
  if (!answered_) {
    answered_ = true;
    if (result == QDialog::Accepted) {
      // The checkbox tells the queue whether accepting creates a new entry.
      queue_.Accept(request_, createNew_->isChecked());
    } else {
      queue_.Reject(request_);
    }
  }
  // As with close(), QDialog::done deletes the dialog when WA_DeleteOnClose is set, so no member
  // may be touched after this call.
  QDialog::done(result);
}

}  // namespace qrv::gui
