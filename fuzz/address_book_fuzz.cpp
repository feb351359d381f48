// Reading any bytes as an address book must not fail, and what was read must survive being
// written and read again: once saved, a second save writes the same records (the first
// round may still normalise what the parser let through, such as bytes that are not UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/address_book_document.h"
#include "core/addressbook/address_book_format.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/xml_file.h"

namespace {

// The stored fields of every group and entry, as the writer puts them.
std::string Contents(const qrv::AddressBookContents& contents) {
  pugi::xml_document document;
  return qrv::AddressBookFileBytes(document, contents.groups, contents.connections);
}

// Writes the contents as a file and reads that back; false when the written file does not
// read as an address book.
bool SaveAndRead(const qrv::AddressBookContents& contents,
                 const std::shared_ptr<const qrv::PasswordCipher>& cipher,
                 qrv::AddressBookContents& again) {
  pugi::xml_document document;
  qrv::StartAddressBookDocument(document);
  const std::string bytes =
      qrv::AddressBookFileBytes(document, contents.groups, contents.connections);
  pugi::xml_document reread;
  if (!qrv::ParseXmlBytes(bytes, reread, "saved")) return false;
  return static_cast<bool>(qrv::ReadAddressBook(reread, cipher, 5650, "saved", again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cipher = std::make_shared<const qrv::PasswordCipher>("KEV-7");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pugi::xml_document document;
  if (!qrv::ParseXmlBytes(bytes, document, "input", qrv::kMaxAddressBookFileSize)) return 0;
  qrv::AddressBookContents first;
  if (!qrv::ReadAddressBook(document, cipher, 5650, "input", first)) return 0;
  // The rest of the document (a map, unknown children) is kept by the writer as it is, and
  // the file it writes reads back with the same number of entries.
  {
    const std::string saved = qrv::AddressBookFileBytes(document, first.groups, first.connections);
    pugi::xml_document reread;
    qrv::AddressBookContents again;
    if (!qrv::ParseXmlBytes(saved, reread, "saved") ||
        !qrv::ReadAddressBook(reread, cipher, 5650, "saved", again) ||
        again.connections.size() != first.connections.size()) {
      std::abort();
    }
  }

  qrv::AddressBookContents second;
  qrv::AddressBookContents third;
  if (!SaveAndRead(first, cipher, second)) std::abort();
  if (!SaveAndRead(second, cipher, third)) std::abort();
  if (second.connections.size() != first.connections.size() ||
      second.groups.size() > first.groups.size()) {
    std::abort();
  }
  if (Contents(third) != Contents(second)) std::abort();
  return 0;
}
