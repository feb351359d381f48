// The language choice.
#include "gui/app/language_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include "core/lang/language_choice.h"
#include "core/lang/locale_language_id.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// The language's name in itself ("Deutsch") from the identifier its file serves; the file's
// name when no locale of that identifier is known.
QString OwnName(Language& core, const std::string& name) {
  // Without a file for the name, the file name itself is shown.
  const auto file = FindLanguageFile(core.Folder(), name);
  if (!file) return QString::fromStdString(name);
  const IniFileLoad load = core.Files().GetMemIniFile(*file);
  // A file that cannot be read also falls back to its name.
  if (!load.result) return QString::fromStdString(name);
  const std::string text = load.document->ReadString("_system", "language_id");
  int id = 0;
  // The whole value must be a number. For example, "12a" stops at the letter, which leaves end
  // short of the text's end, so the file name is used. A zero ID also means "none".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id == 0)
    return QString::fromStdString(name);
  // The first locale whose name maps to the same ID gives the shown name. The locales are not
  // sorted here, so with several matches the first one in Qt's list wins.
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    if (WindowsLanguageId(locale.name().toStdString()) != id) continue;
    QString own = locale.nativeLanguageName();
    // A locale without a native name ends the search and falls back to the file name, rather than
    // trying further locales.
    if (own.isEmpty()) break;
    // Native names can start in lower case; only the first letter is raised.
    own[0] = own[0].toUpper();
    return own;
  }
  return QString::fromStdString(name);
}

}  // namespace

TfmLanguage::TfmLanguage(GuiLanguage& language, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmLanguage"));  // the title is the language section's
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(QStringLiteral("Choose the language of the console:"), this);
  prompt->setObjectName(QStringLiteral("lbPrompt"));
  layout->addWidget(prompt);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lbxLanguages"));
  // The current language is matched to a file name without regard to case. If nothing matches, no
  // item is current and Chosen() is empty.
  const QString current = QString::fromStdString(language_.Core().CurrentName());
  // Each language by its own name; the file's name is what is chosen.
  for (const std::string& name : language_.Core().AvailableLanguages()) {
    const QString file = QString::fromStdString(name);
    auto* item = new QListWidgetItem(OwnName(language_.Core(), name), list_);
    // The shown text is only a display name. The file name kept in this role is what Chosen
    // returns.
    item->setData(Qt::UserRole, file);
    item->setToolTip(file);
    if (file.compare(current, Qt::CaseInsensitive) == 0) list_->setCurrentItem(item);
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
  // The translated texts are applied once every child exists, and again on each later language
  // change.
  AcceptLanguage();
}

void TfmLanguage::AcceptLanguage() {
  language_.Apply(this);
}

QString TfmLanguage::Chosen() const {
  // This is the stored file name, not the display name.
  return list_->currentItem() != nullptr ? list_->currentItem()->data(Qt::UserRole).toString()
                                         : QString();
}

}  // namespace qrv::gui
