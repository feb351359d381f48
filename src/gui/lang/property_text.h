// Setting a Qt property of an object from the text a language file gives for it.
#pragma once

#include <QDir>
#include <QObject>
#include <QString>

namespace qrv::gui {

enum class PropertyOutcome {
  kSet,
  kNoSuchProperty,  // the object has no such property: the line does not apply to it
  kFailed,          // the property exists but the value could not be set (see reason)
};

struct PropertyResult {
  PropertyOutcome outcome = PropertyOutcome::kSet;
  QString reason;
};

// Sets the named property (the name compares without regard to letter case) from the text,
// converted by the property's type: texts ("\n;" is a line break), integers, floating-point
// numbers, booleans ("true"/"false"), enumerations by identifier, flags as "[A,B]" or "A|B",
// lists of texts (one item per line), pictures (an image file, relative to pictureFolder,
// or upper-case hexadecimal picture data: a length-prefixed class name, then the image
// file's bytes), and any type Qt converts from text. A few lists that are not properties
// in Qt are offered under these names: "items" of combo boxes and list widgets, "columns" of
// tree and table widgets (header labels), and "tabText" of a tab widget's page.
PropertyResult SetPropertyFromText(QObject* object, const QString& name, const QString& value,
                                   const QDir& pictureFolder);

// The text of a language file with its "\n;" line breaks made Qt line breaks ("\n").
QString LanguageTextForQt(const QString& value);

}  // namespace qrv::gui
