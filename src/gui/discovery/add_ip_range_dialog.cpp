// The range dialog of the server search.
#include "gui/discovery/add_ip_range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "gui/app/dialog_buttons.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// An IPv4 address box: four octets of up to three digits, starting at "0.0.0.0".
QLineEdit* AddressBox(const char* name, const QString& text, QWidget* parent) {
  auto* box = new QLineEdit(text.isEmpty() ? QStringLiteral("0.0.0.0") : text, parent);
  box->setObjectName(QString::fromLatin1(name));
  // It accepts one to four dot-separated octets from 0 to 255, and the last octet may be missing.
  // So partial text such as "10.1." and even empty text pass while the user is typing.
  static const QRegularExpression kAddress(
      QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)?$"));
  // The validator is parented to the box and is deleted with it.
  box->setValidator(new QRegularExpressionValidator(kAddress, box));
  return box;
}

}  // namespace

TfmAddIpRange::TfmAddIpRange(GuiLanguage& language, const SearchRange& range, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmAddIpRange"));
  setWindowTitle(QStringLiteral("IP addresses range"));
  edRangeName_ = new QLineEdit(QString::fromStdString(range.name), this);
  edRangeName_->setObjectName(QStringLiteral("edRangeName"));
  edRangeStart_ = AddressBox("edRangeStart", QString::fromStdString(range.start), this);
  edRangeStop_ = AddressBox("edRangeStop", QString::fromStdString(range.end), this);

  btnOwnIp_ = new QToolButton(this);
  btnOwnIp_->setObjectName(QStringLiteral("btnOwnIp"));
  btnOwnIp_->setText(QStringLiteral("<- IP"));
  // InstantPopup opens the menu on any click, since the button has no action of its own.
  btnOwnIp_->setPopupMode(QToolButton::InstantPopup);
  auto* own = new QMenu(btnOwnIp_);
  own->setObjectName(QStringLiteral("pmOwnIp"));
  // The menu is filled once, when the dialog is built, with each IPv4 address of this machine's
  // interfaces. Choosing one fills only the begin box.
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    own->addAction(address.toString(), this,
                   [this, text = address.toString()] { edRangeStart_->setText(text); });
  }
  btnOwnIp_->setMenu(own);
  auto* fill = new QPushButton(QStringLiteral("0…255"), this);
  fill->setObjectName(QStringLiteral("btnFillRange"));
  // Without auto-default, Enter in a box triggers OK, which is made the default below, rather than
  // this button.
  fill->setAutoDefault(false);
  connect(fill, &QPushButton::clicked, this, &TfmAddIpRange::FillRangeEnd);

  auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
  nameLabel->setObjectName(QStringLiteral("lbRangeName"));
  auto* startLabel = new QLabel(QStringLiteral("Begin:"), this);
  startLabel->setObjectName(QStringLiteral("lbRangeStart"));
  auto* stopLabel = new QLabel(QStringLiteral("End:"), this);
  stopLabel->setObjectName(QStringLiteral("lbRangeStop"));
  auto* startRow = new QHBoxLayout;
  startRow->addWidget(edRangeStart_, 1);
  startRow->addWidget(btnOwnIp_);
  auto* stopRow = new QHBoxLayout;
  stopRow->addWidget(edRangeStop_, 1);
  stopRow->addWidget(fill);
  auto* form = new QFormLayout;
  form->addRow(nameLabel, edRangeName_);
  form->addRow(startLabel, startRow);
  form->addRow(stopLabel, stopRow);

  QDialogButtonBox* buttons = OkCancelButtons(this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // With SetFixedSize the dialog keeps the size the layout asks for, and the user cannot resize
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog
  // This runs last, once every child widget and object name exists, so the complete dialog is
  // handed to the language.
  AcceptLanguage();
}

void TfmAddIpRange::AcceptLanguage() {
  language_.Apply(this);
}

// The boxes' text is returned as typed. The validator lets partial or empty addresses stand, so
// nothing here guarantees a complete address.
SearchRange TfmAddIpRange::Range() const {
  return {edRangeName_->text().toStdString(), edRangeStart_->text().toStdString(),
          edRangeStop_->text().toStdString()};
}

void TfmAddIpRange::FillRangeEnd() {
  const auto start = ParseIpv4(edRangeStart_->text().toStdString());
  if (!start) return;
  edRangeStop_->setText(
      QStringLiteral("%1.%2.%3.255").arg((*start)[0]).arg((*start)[1]).arg((*start)[2]));
}

}  // namespace qrv::gui
