// Test helper: every stored field of an address-book entry as one text, to compare records.
#pragma once

#include <string>

#include "core/addressbook/address_book_format.h"

namespace qrv::testing {

inline std::string StoredFields(const TQRVConnection& record) {
  std::string xml;
  AppendConnectionElement(xml, record);
  return xml;
}

}  // namespace qrv::testing
