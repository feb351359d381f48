// The INI text of option 76.
#include "gui/shell/panel_layout.h"

#include <QString>
#include <QStringList>

#include "core/wire/base64_digest.h"

namespace qrv::gui {
namespace {

constexpr std::string_view kSection = "[Panels]";
constexpr std::string_view kStateKey = "State=";

}  // namespace

// State bytes S become "[Panels]\r\nState=" + Base64(S) + "\r\n", and that whole text is
// Base64-encoded again.
std::string EncodePanelLayout(const QByteArray& state) {
  std::string ini(kSection);
  ini += "\r\n";
  ini += kStateKey;
  ini += state.toBase64().toStdString();
  ini += "\r\n";
  return EncodeTextBase64(ini);
}

// When the decoded text holds the section, the first line starting with "State=" after trimming
// (which also drops the "\r" of CRLF) gives the state. A section with no such line gives an empty
// state.
QByteArray DecodePanelLayout(std::string_view option) {
  if (option.empty()) return {};
  const std::optional<std::string> ini = DecodeTextBase64(option);
  if (ini && ini->find(kSection) != std::string::npos) {
    const QStringList lines = QString::fromStdString(*ini).split(QStringLiteral("\n"));
    for (QString line : lines) {
      line = line.trimmed();
      if (line.startsWith(QLatin1String(kStateKey.data(), qsizetype(kStateKey.size()))))
        return QByteArray::fromBase64(line.mid(qsizetype(kStateKey.size())).toLatin1());
    }
    return {};
  }
  // Text that does not decode, or has no section, is read as plain Base64 of a state.
  return QByteArray::fromBase64(QByteArray(option.data(), qsizetype(option.size())));
}

}  // namespace qrv::gui
