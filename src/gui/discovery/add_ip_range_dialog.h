// TfmAddIpRange: the name, start and end of one search range.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

#include "core/discovery/search_ranges.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

class GuiLanguage;

class TfmAddIpRange final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  // Opens on the range (a new one: empty name, both addresses "0.0.0.0").
  TfmAddIpRange(GuiLanguage& language, const SearchRange& range, QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // The range as typed, after OK.
  SearchRange Range() const;

  QLineEdit* RangeName() const { return edRangeName_; }
  QLineEdit* RangeStart() const { return edRangeStart_; }
  QLineEdit* RangeStop() const { return edRangeStop_; }
  QToolButton* OwnAddresses() const { return btnOwnIp_; }

  // "0…255": the start copied into the end with the last octet 255.
  void FillRangeEnd();

 private:
  GuiLanguage& language_;
  QLineEdit* edRangeName_;
  QLineEdit* edRangeStart_;
  QLineEdit* edRangeStop_;
  QToolButton* btnOwnIp_;
};

}  // namespace qrv::gui
