// The language choice.
#include "gui/app/language_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/lang/gui_language.h"

namespace qrv::gui {

TfmLanguage::TfmLanguage(GuiLanguage& language, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmLanguage"));  // the title is the language section's
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(QStringLiteral("Choose the language of the console:"), this);
  prompt->setObjectName(QStringLiteral("lbPrompt"));
  layout->addWidget(prompt);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lbxLanguages"));
  const QString current = QString::fromStdString(language_.Core().CurrentName());
  for (const std::string& name : language_.Core().AvailableLanguages()) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
    if (item->text().compare(current, Qt::CaseInsensitive) == 0) list_->setCurrentItem(item);
  }
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbButtons"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  setMinimumSize(300, 260);
  AcceptLanguage();
}

void TfmLanguage::AcceptLanguage() {
  language_.Apply(this);
}

QString TfmLanguage::Chosen() const {
  return list_->currentItem() != nullptr ? list_->currentItem()->text() : QString();
}

}  // namespace qrv::gui
