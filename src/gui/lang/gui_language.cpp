// Texts for Qt windows and applying the current language to them.
#include "gui/lang/gui_language.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "gui/lang/language_window.h"

namespace qrv::gui {

GuiLanguage::GuiLanguage(Language& language, LanguageErrorHandler onError)
    : language_(language), onError_(std::move(onError)) {}

QString GuiLanguage::ForQt(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString GuiLanguage::Text(std::string_view key) const {
  return ForQt(language_.Text(key));
}

void GuiLanguage::Apply(QObject* window) const {
  const auto document = language_.CurrentDocument();
  if (document) ApplyLanguageSection(window, *document, language_.CurrentFile(), onError_);
}

LoadResult GuiLanguage::Switch(std::string_view name) {
  LoadResult result = language_.Switch(name);
  if (result) ApplyToAllWindows();
  return result;
}

void GuiLanguage::ApplyToAllWindows() const {
  // A window may open or close others while it re-reads its texts: only windows that still
  // exist are visited.
  QList<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    windows.append(window);
  for (const QPointer<QWidget>& window : windows) {
    if (window.isNull()) continue;
    if (auto* accepting = dynamic_cast<ILanguageWindow*>(window.data())) {
      accepting->AcceptLanguage();
    } else {
      Apply(window.data());
    }
  }
}

}  // namespace qrv::gui
