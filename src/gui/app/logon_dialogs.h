// The questions a logon asks the user: the password dialog (the server refused the entry's
// password) and the Windows-account dialog (the server refused the Windows logon).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "core/session/logon_service.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmPassword final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmPassword(GuiLanguage& language, const TQRVConnection& record, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The answer after OK: auto-logon only together with save password.
  PasswordAnswer Answer() const;

  QLineEdit* PasswordEdit() const { return password_; }
  QCheckBox* SavePasswordBox() const { return savePassword_; }
  QCheckBox* AutoLogonBox() const { return autoLogon_; }

 private:
  GuiLanguage& language_;
  QLabel* entry_;
  QLineEdit* password_;
  QCheckBox* savePassword_;
  QCheckBox* autoLogon_;
};

class TfmDomainLogon final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmDomainLogon(GuiLanguage& language, const TQRVConnection& record, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The account after OK, with the typed user and domain added to the front of the lists
  // offered next time (each once).
  AccountAnswer Answer() const;

  QComboBox* UserBox() const { return user_; }
  QComboBox* DomainBox() const { return domain_; }
  QLineEdit* PasswordEdit() const { return password_; }

 private:
  GuiLanguage& language_;
  std::string caption_;
  std::string loginList_;
  std::string domainList_;
  QComboBox* user_;
  QComboBox* domain_;
  QLineEdit* password_;
};

// Shows the dialog modally; nullopt on cancel.
std::optional<PasswordAnswer> AskPassword(GuiLanguage& language, TQRVConnection& record,
                                          QWidget* parent);
std::optional<AccountAnswer> AskAccount(GuiLanguage& language, TQRVConnection& record,
                                        QWidget* parent);

}  // namespace qrv::gui
