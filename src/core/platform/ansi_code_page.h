// Conversion between UTF-8 and the Windows "ANSI" code page that servers expect for some
// texts (the logon password, ANSI string lists). The code page is a setting, not a guess.
#pragma once

#include <string>
#include <string_view>

namespace qrv::platform {

class AnsiCodePage {
 public:
  // name is a code page such as "WINDOWS-1252" (the default), "WINDOWS-1251" or "CP932".
  // A name the system's converter does not know throws std::invalid_argument.
  explicit AnsiCodePage(std::string name = "WINDOWS-1252");

  const std::string& Name() const noexcept { return name_; }

  // UTF-8 to the code page. A character the code page cannot represent becomes "?", as the
  // Windows converter writes it; invalid UTF-8 bytes become "?" too.
  std::string FromUtf8(std::string_view utf8) const;

  // The code page to UTF-8. A byte sequence the code page does not define becomes U+FFFD,
  // except the five bytes that code page 1252 leaves undefined: they become the C1 controls of
  // the same value (and back), as on Windows, so every byte survives a round trip.
  std::string ToUtf8(std::string_view ansi) const;

 private:
  std::string name_;
};

}  // namespace qrv::platform
