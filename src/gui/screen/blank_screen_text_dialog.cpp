// The blank-screen text dialog.
#include "gui/screen/blank_screen_text_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qrv::gui {

// Works on a copy: empty entries go first, then any entry equal to the trimmed text, and the text
// goes in at the top. Example: {"", "Away", "Busy"} with text "  Busy " becomes {"Away", "Busy"},
// then {"Away"}, then {"Busy", "Away"}.
std::vector<std::string> SaveBlankScreenText(std::vector<std::string> list,
                                             const std::string& text) {
  std::erase_if(list, [](const std::string& entry) { return entry.empty(); });
  std::string trimmed = QString::fromStdString(text).trimmed().toStdString();
  // A single space keeps the top entry non-empty, so the empty-entry filter of the next save does
  // not drop it.
  if (trimmed.empty()) trimmed.assign(1, ' ');
  std::erase(list, trimmed);
  list.insert(list.begin(), trimmed);
  return list;
}

TfmBlackScreenText::TfmBlackScreenText(const std::vector<std::string>& list, QWidget* owner)
    : QDialog(owner, Qt::Tool), list_(list) {
  setObjectName(QStringLiteral("fmBlackScreenText"));  // the title is the language section's
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Text shown on the blanked screen:"), this);
  label->setObjectName(QStringLiteral("lbText"));
  layout->addWidget(label);
  cbText = new QComboBox(this);
  cbText->setObjectName(QStringLiteral("cbText"));
  cbText->setEditable(true);
  cbText->setMinimumWidth(320);
  // Only the first kMaxBlankScreenTexts entries go into the combo box. OnOk rebuilds the list from
  // the combo box, so after OK any entries past that limit are gone.
  const std::size_t shown = std::min(list_.size(), kMaxBlankScreenTexts);
  for (std::size_t i = 0; i < shown; ++i)
    cbText->addItem(QString::fromStdString(list_[i]));
  if (cbText->count() > 0) cbText->setCurrentIndex(0);
  layout->addWidget(cbText);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmBlackScreenText::OnOk);
}

// The list is rebuilt from the combo box's items rather than from list_, and the current text is
// then moved to the top.
void TfmBlackScreenText::OnOk() {
  std::vector<std::string> shown;
  for (int i = 0; i < cbText->count(); ++i)
    shown.push_back(cbText->itemText(i).toStdString());
  list_ = SaveBlankScreenText(std::move(shown), cbText->currentText().toStdString());
  accept();
}

}  // namespace qrv::gui
