// Applying a language file's section to a window: each line names a control by its path of
// object names and sets one of its properties.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

namespace qrv {
class IniDocument;
}

namespace qrv::gui {

// Shows (or, in tests, records) an error of applying a language file: a caption and a text.
using LanguageErrorHandler = std::function<void(const QString& caption, const QString& text)>;

// The section of a window: its class name without namespaces ("TfmMain").
QString WindowSectionName(const QObject* window);

// The object a path of names leads to from the window, or nullptr. Each name is looked up
// among the current object's descendants by object name (nearest first, letter case
// ignored), and failing that as a property of the current object that holds an object.
QObject* FindPathObject(QObject* window, const QStringList& names);

// Applies every "path.property=value" line of the window's section in file order. A line
// whose object or property does not exist is skipped silently; a value that cannot be set is
// reported to onError ("Error", and a text naming the file, the window, the line and the
// reason) and the remaining lines still apply. fileName is shown in the error and its folder
// is where picture files named by the section are found.
void ApplyLanguageSection(QObject* window, const IniDocument& document,
                          const std::filesystem::path& fileName,
                          const LanguageErrorHandler& onError);

// The error handler of the console: a warning box.
void ShowLanguageErrorBox(const QString& caption, const QString& text);

}  // namespace qrv::gui
