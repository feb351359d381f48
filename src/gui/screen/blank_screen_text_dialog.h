// TfmBlackScreenText: edits the list of texts a blanked remote screen shows; the first entry
// is the one the server shows.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <string>
#include <vector>

namespace qrv::gui {

// The list kept by the dialog: at most this many texts are offered.
inline constexpr std::size_t kMaxBlankScreenTexts = 15;

// The list after saving `text`: empty entries dropped, the text (trimmed; a single space when
// empty) moved or inserted at the top without duplicating it.
std::vector<std::string> SaveBlankScreenText(std::vector<std::string> list,
                                             const std::string& text);

class TfmBlackScreenText final : public QDialog {
  Q_OBJECT

 public:
  TfmBlackScreenText(const std::vector<std::string>& list, QWidget* owner);

  // The list as OK left it (the original one until OK).
  const std::vector<std::string>& List() const noexcept { return list_; }

  QComboBox* cbText;

 private:
  void OnOk();

  std::vector<std::string> list_;
};

}  // namespace qrv::gui
