// TfmCallbackIPRange: one entry of a callback filter list, a single address or a range.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include "gui/lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmCallbackIPRange final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  // Opens on `entry` as stored ("a.b.c.d" or "start;end"); an empty one starts as a range.
  TfmCallbackIPRange(GuiLanguage& language, const QString& entry, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The entry as stored, after a successful OK.
  QString Entry() const { return entry_; }

  QRadioButton* SingleIp() const { return single_; }
  QRadioButton* IpRange() const { return range_; }
  QLineEdit* Address() const { return address_; }
  QLineEdit* RangeBegin() const { return begin_; }
  QLineEdit* RangeEnd() const { return end_; }
  QComboBox* OwnAddresses() const { return ownAddresses_; }

  void accept() override;
  // "0…255": the start copied into the end with the last octet 255.
  void FillRangeEnd();

 private:
  void ShowMode();

  GuiLanguage& language_;
  QRadioButton* single_;
  QRadioButton* range_;
  QLineEdit* address_;
  QLineEdit* begin_;
  QLineEdit* end_;
  QComboBox* ownAddresses_;
  QString entry_;
};

}  // namespace qrv::gui
