// Conversion of language-file values to Qt property values.
#include "gui/lang/property_text.h"

#include <QByteArray>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QListWidget>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPixmap>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVariant>
#include <optional>
#include <variant>

#include "core/lang/message_format.h"

namespace qrv::gui {
namespace {

// Longer values are never taken for file names, so that picture data is not looked up on
// disk (the limit of Windows paths, which older language files were written for).
constexpr int kMaxPictureFileNameLength = 260;

using Converted = std::variant<QVariant, QString>;  // the value, or why there is none

// Quotes the value so that error reasons show exactly the text the language file gave, including
// any leading or trailing spaces.
QString Quoted(const QString& value) {
  return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// QString::split keeps empty parts, so an empty value gives a list of one empty item, and a
// trailing line break gives an empty last item.
QStringList LanguageLines(const QString& value) {
  return LanguageTextForQt(value).split(QLatin1Char('\n'));
}

// The exact name is tried first. Failing that, a linear search ignoring letter case finds, for
// example, "text" for a property declared as "Text", taking the first match in property order.
// Returns -1 when neither search matches.
int FindPropertyIndex(const QMetaObject* meta, const QString& name) {
  const int exact = meta->indexOfProperty(name.toLatin1().constData());
  if (exact >= 0) return exact;
  for (int i = 0; i < meta->propertyCount(); ++i) {
    if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

// A flag value loses its surrounding brackets and is split on commas or bars, so "[A, B]" and
// "A|B" both reach keysToValue as "A|B". A plain enumeration takes one identifier. Any unknown key
// fails the whole value, with a reason naming the enumeration's scope and name.
Converted ConvertEnum(const QMetaProperty& property, const QString& value) {
  const QMetaEnum enumerator = property.enumerator();
  QString text = value.trimmed();
  bool ok = false;
  int number = 0;
  if (enumerator.isFlag()) {
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
      text = text.mid(1, text.size() - 2);
    }
    QStringList keys;
    for (const QString& key : text.split(QRegularExpression(QStringLiteral("[,|]")))) {
      if (!key.trimmed().isEmpty()) keys.append(key.trimmed());
    }
    // An empty flag set such as "[]" skips keysToValue and stays valid with the value 0.
    ok = true;
    if (!keys.isEmpty())
      number = enumerator.keysToValue(keys.join(QLatin1Char('|')).toLatin1(), &ok);
  } else {
    number = enumerator.keyToValue(text.toLatin1().constData(), &ok);
  }
  if (!ok) {
    return QStringLiteral("%1 is not a valid value of %2::%3")
        .arg(Quoted(value), QString::fromLatin1(enumerator.scope()),
             QString::fromLatin1(enumerator.name()));
  }
  return QVariant(number);
}

// Returns either a pixmap or the reason there is none. An empty value gives a null pixmap, which
// clears the picture. A value short enough to be a file name is looked up relative to
// pictureFolder first. Only when no such file exists is it read as hexadecimal picture data.
std::variant<QPixmap, QString> LoadPicture(const QString& value, const QDir& pictureFolder) {
  if (value.isEmpty()) return QPixmap();
  if (value.size() <= kMaxPictureFileNameLength) {
    const QFileInfo file(pictureFolder, value);
    // A file that exists but cannot be decoded is reported as an error and is not retried as
    // picture data.
    if (file.isFile()) {
      QPixmap picture(file.absoluteFilePath());
      if (picture.isNull()) {
        return QStringLiteral("the image file %1 cannot be read").arg(file.absoluteFilePath());
      }
      return picture;
    }
  }
  // The whole value must be pairs of hex digits, at least one pair, so an odd digit count or any
  // other character rejects it. It also means bytes below is never empty when front() reads it.
  static const QRegularExpression kHexBytes(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
  if (!kHexBytes.match(value).hasMatch()) {
    return QStringLiteral("%1 names no image file and is not picture data").arg(Quoted(value));
  }
  const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
  // The first byte is the length of the class name that follows it. For example, a first byte of 5
  // skips six bytes in all. When that length runs past the end, mid gives an empty array, and the
  // check below reports that no image was found.
  const auto nameLength = static_cast<unsigned char>(bytes.front());
  const QByteArray data = bytes.mid(1 + nameLength);
  QPixmap picture;
  // Picture data of some classes starts with the image's byte count; try it without as well.
  if (data.isEmpty() || (!picture.loadFromData(data) && !picture.loadFromData(data.mid(4)))) {
    return QStringLiteral("the picture data holds no image Qt can read");
  }
  return picture;
}

// QString's conversions parse base-10 text and reject trailing characters and values outside the
// target type's range, so "70000" fails for Short. The floating-point cases return from inside the
// switch with their own reason; the integer cases share the reason after it. Any typeId not listed
// is parsed as float by the default case.
Converted ConvertNumber(int typeId, const QString& value) {
  const QString text = value.trimmed();
  bool ok = false;
  QVariant result;
  switch (typeId) {
    case QMetaType::Int:
      result = text.toInt(&ok);
      break;
    case QMetaType::UInt:
      result = text.toUInt(&ok);
      break;
    case QMetaType::LongLong:
      result = text.toLongLong(&ok);
      break;
    case QMetaType::ULongLong:
      result = text.toULongLong(&ok);
      break;
    case QMetaType::Short:
      result = text.toShort(&ok);
      break;
    case QMetaType::UShort:
      result = text.toUShort(&ok);
      break;
    case QMetaType::Double:
      result = text.toDouble(&ok);
      return ok ? Converted(result)
                : Converted(
                      QStringLiteral("%1 is not a valid floating-point value").arg(Quoted(value)));
    default:  // QMetaType::Float
      result = text.toFloat(&ok);
      return ok ? Converted(result)
                : Converted(
                      QStringLiteral("%1 is not a valid floating-point value").arg(Quoted(value)));
  }
  return ok ? Converted(result)
            : Converted(QStringLiteral("%1 is not a valid integer value").arg(Quoted(value)));
}

// Enumerations are caught before the type switch. Strings get their line breaks converted, and
// string lists get one item per line. Numbers and pictures go to their helpers, and every other
// type is left to QVariant's conversion from text.
Converted ConvertValue(const QMetaProperty& property, const QString& value,
                       const QDir& pictureFolder) {
  if (property.isEnumType()) return ConvertEnum(property, value);
  const QMetaType type = property.metaType();
  switch (type.id()) {
    case QMetaType::QString:
      return QVariant(LanguageTextForQt(value));
    case QMetaType::QStringList:
      return QVariant(LanguageLines(value));
    // Only "true"/"false" in any letter case, or "1"/"0", are accepted. Words such as "yes" are
    // rejected rather than read as false.
    case QMetaType::Bool: {
      const QString text = value.trimmed();
      if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
          text == QLatin1StringView("1")) {
        return QVariant(true);
      }
      if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 ||
          text == QLatin1StringView("0")) {
        return QVariant(false);
      }
      return QStringLiteral("%1 is not a valid boolean value").arg(Quoted(value));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return ConvertNumber(type.id(), value);
    case QMetaType::QPixmap:
    case QMetaType::QIcon:
    case QMetaType::QImage: {
      // One loaded pixmap serves all three picture types: an icon is built from it, and an image
      // is converted from it.
      auto picture = LoadPicture(value, pictureFolder);
      if (auto* reason = std::get_if<QString>(&picture)) return *reason;
      const QPixmap& pixmap = std::get<QPixmap>(picture);
      if (type.id() == QMetaType::QIcon) return QVariant(QIcon(pixmap));
      if (type.id() == QMetaType::QImage) return QVariant(pixmap.toImage());
      return QVariant(pixmap);
    }
    case QMetaType::QKeySequence: {
      // "Ctrl+Q" parses in the portable form. An empty value gives an empty sequence, which clears
      // the shortcut. A non-empty value that parses to nothing is rejected.
      const QKeySequence keys =
          QKeySequence::fromString(value.trimmed(), QKeySequence::PortableText);
      // A name Qt does not know becomes Qt::Key_unknown rather than an empty sequence.
      bool known = !keys.isEmpty() || value.trimmed().isEmpty();
      // Each key of the sequence is checked, so "Ctrl+Q, Foo" fails even though its first key is
      // known.
      for (int i = 0; i < keys.count(); ++i)
        known = known && keys[i].key() != Qt::Key_unknown;
      if (!known) {
        return QStringLiteral("%1 is not a valid key sequence").arg(Quoted(value));
      }
      return QVariant(keys);
    }
    // Types without their own case depend on QVariant::convert from a string. The reason names the
    // type as Qt reports it.
    default: {
      QVariant converted(LanguageTextForQt(value));
      if (!converted.convert(type)) {
        return QStringLiteral("%1 cannot be converted to %2")
            .arg(Quoted(value), QString::fromLatin1(type.name()));
      }
      return converted;
    }
  }
}

// The lists that are not Qt properties; nullopt when the name is none of them for this object.
std::optional<PropertyResult> SetListPseudoProperty(QObject* object, const QString& name,
                                                    const QString& value) {
  // Pseudo-property names compare without regard to letter case, like real property names.
  const auto is = [&](const char* pseudo) {
    return name.compare(QLatin1StringView(pseudo), Qt::CaseInsensitive) == 0;
  };
  if (is("items")) {
    const QStringList lines = LanguageLines(value);
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
      if (combo->count() == lines.size()) {  // keep the items' data and the current one
        for (int i = 0; i < lines.size(); ++i)
          combo->setItemText(i, lines[i]);
      } else {
        // When the count differs, the combo is rebuilt. The old current index is set again
        // whenever it is below the new count.
        const int current = combo->currentIndex();
        combo->clear();
        combo->addItems(lines);
        if (current < combo->count()) combo->setCurrentIndex(current);
      }
      return PropertyResult{};
    }
    if (auto* list = qobject_cast<QListWidget*>(object)) {
      // A list widget of the same length keeps its items and their other data and only gets new
      // texts. Otherwise it is cleared and refilled from the lines.
      if (list->count() == lines.size()) {
        for (int i = 0; i < lines.size(); ++i)
          list->item(i)->setText(lines[i]);
      } else {
        list->clear();
        list->addItems(lines);
      }
      return PropertyResult{};
    }
  }
  // Each line of the value becomes one header label, in column order.
  if (is("columns")) {
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
      tree->setHeaderLabels(LanguageLines(value));
      return PropertyResult{};
    }
    if (auto* table = qobject_cast<QTableWidget*>(object)) {
      table->setHorizontalHeaderLabels(LanguageLines(value));
      return PropertyResult{};
    }
  }
  // tabText is written on the page itself. A QTabWidget keeps its pages in an internal
  // QStackedWidget, so the path runs page, stack, tab widget. A widget that is not a tab page
  // falls through to the ordinary property lookup.
  if (is("tabText")) {
    auto* page = qobject_cast<QWidget*>(object);
    auto* stack = page != nullptr ? qobject_cast<QStackedWidget*>(page->parent()) : nullptr;
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr;
    if (tabs != nullptr && tabs->indexOf(page) >= 0) {
      tabs->setTabText(tabs->indexOf(page), LanguageTextForQt(value));
      return PropertyResult{};
    }
  }
  // Reached also when a pseudo name is used on a class that does not offer it, such as "items" on
  // a QLabel. The caller then looks it up as an ordinary Qt property.
  return std::nullopt;
}

}  // namespace

// The round trip through std::string is UTF-8 both ways. Any "\r\n" left after the markers are
// expanded is normalised to "\n".
QString LanguageTextForQt(const QString& value) {
  return QString::fromStdString(ExpandLineBreaks(value.toStdString()))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The steps run in order: pseudo-properties, property lookup, a read-only check, conversion, then
// write. A missing property returns kNoSuchProperty with no reason, so the caller can skip the
// line. Every other problem returns kFailed with a reason, and a default PropertyResult means
// kSet.
PropertyResult SetPropertyFromText(QObject* object, const QString& name, const QString& value,
                                   const QDir& pictureFolder) {
  if (auto pseudo = SetListPseudoProperty(object, name, value)) return *pseudo;
  const QMetaObject* meta = object->metaObject();
  const int index = FindPropertyIndex(meta, name);
  if (index < 0) return {PropertyOutcome::kNoSuchProperty, {}};
  const QMetaProperty property = meta->property(index);
  if (!property.isWritable()) {
    return {PropertyOutcome::kFailed,
            QStringLiteral("property %1 is read-only").arg(QString::fromLatin1(property.name()))};
  }
  Converted converted = ConvertValue(property, value, pictureFolder);
  if (auto* reason = std::get_if<QString>(&converted)) return {PropertyOutcome::kFailed, *reason};
  // A converted value can still be refused by the write, for example when its type does not match
  // the property's.
  if (!property.write(object, std::get<QVariant>(std::move(converted)))) {
    return {PropertyOutcome::kFailed,
            QStringLiteral("property %1 does not take the value %2")
                .arg(QString::fromLatin1(property.name()), Quoted(value))};
  }
  return {};
}

}  // namespace qrv::gui
