// Test helper: every stored field of an address-book entry as one text, to compare records.
#pragma once

#include <pugixml.hpp>

#include <sstream>
#include <string>

#include "addressbook/address_book_format.h"

namespace qrv::testing {

inline std::string StoredFields(const TQRVConnection& record) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("r");
  WriteConnectionElement(root, record);
  std::ostringstream text;
  document.print(text, "", pugi::format_raw);
  return text.str();
}

}  // namespace qrv::testing
