// Walking a window's section of a language file and setting the properties it names.
#include "gui/lang/section_applier.h"

#include <QDir>
#include <QMessageBox>
#include <QMetaProperty>
#include <QQueue>
#include <QStringList>
#include <QVariant>

#include "core/lang/ini_document.h"
#include "gui/lang/property_text.h"

namespace qrv::gui {
namespace {

// Breadth-first over the whole subtree, so when several objects share a name, the one fewest
// levels below root wins. Root itself is never compared.
QObject* FindDescendant(QObject* root, const QString& name) {
  QQueue<QObject*> pending;
  pending.enqueue(root);
  while (!pending.isEmpty()) {
    for (QObject* child : pending.dequeue()->children()) {
      if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
      pending.enqueue(child);
    }
  }
  return nullptr;
}

// Takes the first property that matches the name ignoring case and holds a QObject pointer. If
// that property reads as nullptr, the path lookup fails at this step.
QObject* ObjectProperty(QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0 &&
        (property.metaType().flags() & QMetaType::PointerToQObject)) {
      return property.read(object).value<QObject*>();
    }
  }
  return nullptr;
}

QString PathFilename(const std::filesystem::path& fileName) {
  return QString::fromStdU16String(fileName.u16string());
}

}  // namespace

// "qrv::gui::TfmMain" gives "TfmMain", and a class name without "::" is used whole.
QString WindowSectionName(const QObject* window) {
  const QString className = QString::fromLatin1(window->metaObject()->className());
  const qsizetype separator = className.lastIndexOf(QStringLiteral("::"));
  return separator < 0 ? className : className.mid(separator + 2);
}

// An empty name anywhere ends the lookup with nullptr, so a key such as "a..b.Text" matches
// nothing. An empty list returns the window itself, which lets a key without dots set a property
// of the window.
QObject* FindPathObject(QObject* window, const QStringList& names) {
  QObject* current = window;
  for (const QString& name : names) {
    if (name.isEmpty()) return nullptr;
    QObject* next = FindDescendant(current, name);
    if (next == nullptr) next = ObjectProperty(current, name);
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current;
}

void ApplyLanguageSection(QObject* window, const IniDocument& document,
                          const std::filesystem::path& fileName,
                          const LanguageErrorHandler& onError) {
  // The object name, or failing that the section, is used only as the window's name in error
  // texts.
  const QString section = WindowSectionName(window);
  const QString windowName = window->objectName().isEmpty() ? section : window->objectName();
  const QDir pictureFolder(PathFilename(fileName.parent_path()));
  for (const std::string& line : document.SectionLines(section.toStdString())) {
    const auto entry = SplitIniLine(line);
    if (!entry) continue;
    // Names are trimmed, so "edName . Text" works. The last part is the property and the rest is
    // the path. Lines SplitIniLine gives no entry for are skipped.
    QStringList names = QString::fromStdString(entry->key).split(QLatin1Char('.'));
    for (QString& name : names)
      name = name.trimmed();
    const QString propertyName = names.takeLast();
    QObject* object = FindPathObject(window, names);
    if (object == nullptr || propertyName.isEmpty()) continue;
    const PropertyResult result = SetPropertyFromText(
        object, propertyName, QString::fromStdString(entry->value), pictureFolder);
    // Only kFailed is reported, so kNoSuchProperty lines pass silently, and an empty handler turns
    // reporting off. The text uses "\r\n" breaks.
    if (result.outcome == PropertyOutcome::kFailed && onError) {
      onError(QStringLiteral("Error"), QStringLiteral("Error loading file ") +
                                           PathFilename(fileName) +
                                           QStringLiteral("\r\nCan't set property: ") + windowName +
                                           QLatin1Char('.') + QString::fromStdString(line) +
                                           QStringLiteral("\r\nError reason: ") + result.reason);
    }
  }
}

// The text is copied because QString::replace changes its string in place.
void ShowLanguageErrorBox(const QString& caption, const QString& text) {
  QString shown = text;
  QMessageBox::warning(nullptr, caption,
                       shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace qrv::gui
