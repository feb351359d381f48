// The password and Windows-account dialogs of a logon.
#include "gui/app/logon_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/wire/delimited_text.h"
#include "gui/app/connection_dialog.h"
#include "gui/app/dialog_buttons.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

QLabel* NamedLabel(const char* name, const char* text, QWidget* parent) {
  // The text is read as Latin-1. The object name lets the translated texts find the label.
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The list with the typed item moved (or added) to its front; an empty item adds nothing.
std::string Extended(const std::string& commaText, const std::string& item) {
  // Example: with the items a, b, c and the item b, the result is b, a, c. With the item d, it is
  // d, a, b, c.
  std::vector<std::string> items = FromCommaText(commaText);
  if (!item.empty()) {
    // Every earlier copy is erased, so an item that was listed twice ends up once, at the front.
    std::erase(items, item);
    items.insert(items.begin(), item);
  }
  // With an empty item, the list comes back re-encoded but with the same items.
  return ToCommaText(items);
}

void FillCombo(QComboBox* box, const std::string& commaText) {
  for (const std::string& item : FromCommaText(commaText))
    if (!item.empty()) box->addItem(QString::fromStdString(item));
}

}  // namespace

TfmPassword::TfmPassword(GuiLanguage& language, const TQRVConnection& record, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmPassword"));
  setWindowTitle(QStringLiteral("Password"));
  auto* layout = new QVBoxLayout(this);
  entry_ = new QLabel(this);
  entry_->setObjectName(QStringLiteral("lbEntry"));
  QFont bold = entry_->font();
  bold.setBold(true);
  entry_->setFont(bold);
  // The entry's caption and host are shown together, so the user knows which computer asks.
  entry_->setText(
      QStringLiteral("%1 (%2)").arg(QString::fromStdString(record.Settings()->Caption),
                                    QString::fromStdString(record.Settings()->PeerHost)));
  layout->addWidget(entry_);
  layout->addWidget(NamedLabel("lbPrompt", "The server refused the password. Enter it:", this));
  auto* form = new QFormLayout;
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("edPassword"));
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(NamedLabel("lbPassword", "&Password:", this), password_);
  layout->addLayout(form);
  savePassword_ = new QCheckBox(QStringLiteral("&Save password"), this);
  savePassword_->setObjectName(QStringLiteral("cbSavePassword"));
  savePassword_->setChecked(record.Settings()->SavePassword);
  autoLogon_ = new QCheckBox(QStringLiteral("&Auto-logon"), this);
  autoLogon_->setObjectName(QStringLiteral("cbAutoLogon"));
  // Auto-logon starts checked only if the password is also saved, and it can be changed only while
  // saving is on.
  autoLogon_->setChecked(record.Settings()->AutoLogin && record.Settings()->SavePassword);
  autoLogon_->setEnabled(record.Settings()->SavePassword);
  // Turning saving off also clears auto-logon, so the two boxes cannot disagree.
  connect(savePassword_, &QCheckBox::toggled, autoLogon_, [this](bool on) {
    autoLogon_->setEnabled(on);
    if (!on) autoLogon_->setChecked(false);
  });
  layout->addWidget(savePassword_);
  layout->addWidget(autoLogon_);
  layout->addWidget(OkCancelButtons(this));
  setMinimumWidth(360);
  SetBuddies(this);
  AcceptLanguage();
}

void TfmPassword::AcceptLanguage() {
  language_.Apply(this);
}

PasswordAnswer TfmPassword::Answer() const {
  PasswordAnswer answer;
  answer.password = password_->text().toStdString();
  answer.savePassword = savePassword_->isChecked();
  // This rule is applied again here, whatever state the box was left in.
  answer.autoLogin = answer.savePassword && autoLogon_->isChecked();
  return answer;
}

TfmDomainLogon::TfmDomainLogon(GuiLanguage& language, const TQRVConnection& record, QWidget* parent)
    : QDialog(parent), language_(language), caption_(record.Settings()->Caption) {
  setObjectName(QStringLiteral("fmDomainLogon"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      NamedLabel("lbPrompt", "The server asks for a Windows account. Enter it:", this));
  auto* form = new QFormLayout;
  user_ = new QComboBox(this);
  user_->setObjectName(QStringLiteral("cbUser"));
  user_->setEditable(true);
  // The combos offer the stored lists but stay editable, so a new user or domain can be typed.
  FillCombo(user_, record.Settings()->FLoginList);
  domain_ = new QComboBox(this);
  domain_->setObjectName(QStringLiteral("cbDomain"));
  domain_->setEditable(true);
  FillCombo(domain_, record.Settings()->FDomainList);
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("edPassword"));
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(NamedLabel("lbUser", "&User:", this), user_);
  form->addRow(NamedLabel("lbPassword", "&Password:", this), password_);
  form->addRow(NamedLabel("lbDomain", "&Domain:", this), domain_);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this));
  setMinimumWidth(380);
  SetBuddies(this);
  // The stored lists are kept as they were, so Answer can place the typed values at their front.
  loginList_ = record.Settings()->FLoginList;
  domainList_ = record.Settings()->FDomainList;
  AcceptLanguage();
}

void TfmDomainLogon::AcceptLanguage() {
  language_.Apply(this);
  // The title is the translated text followed by the entry's caption.
  setWindowTitle(language_.Text("main_show_user_domin_pass_caption") +
                 QString::fromStdString(caption_));
}

AccountAnswer TfmDomainLogon::Answer() const {
  AccountAnswer answer;
  // User and domain are trimmed before they are stored and listed, but the password is taken as
  // typed.
  answer.user = user_->currentText().trimmed().toStdString();
  answer.domain = domain_->currentText().trimmed().toStdString();
  answer.password = password_->text().toStdString();
  answer.loginList = Extended(loginList_, answer.user);
  answer.domainList = Extended(domainList_, answer.domain);
  return answer;
}

std::optional<PasswordAnswer> AskPassword(GuiLanguage& language, TQRVConnection& record,
                                          QWidget* parent) {
  TfmPassword dialog(language, record, parent);
  // The dialog runs modally on the stack. Its answer is read before it is destroyed, and
  // cancelling gives no answer.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Answer();
}

std::optional<AccountAnswer> AskAccount(GuiLanguage& language, TQRVConnection& record,
                                        QWidget* parent) {
  TfmDomainLogon dialog(language, record, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Answer();
}

}  // namespace qrv::gui
