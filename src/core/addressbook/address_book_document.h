// The address book as a whole document: its root and version check, the "groups" and
// "connections" lists, and what happens to a damaged file.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/addressbook/group.h"

namespace qrv {

class PasswordCipher;

enum class AddressBookStatus {
  kLoaded,            // read; the records are in place
  kSaved,             // written
  kMissing,           // no file at the path: nothing was read
  kUnreadable,        // the file exists but could not be read (permissions, I/O error)
  kDamaged,           // not a well-formed XML document, or too large
  kNotAnAddressBook,  // well-formed, but its root is not "address_book"
  kTooOld,            // the root has no "version", or one below 3100
  kWriteFailed,       // the file could not be written
};

// What a load or save of the address book did. Loaders and savers never throw: they say
// why in description, a text for the user that names the file and never holds a password.
struct [[nodiscard]] AddressBookResult {
  AddressBookStatus status = AddressBookStatus::kMissing;
  std::string description;
  // Where a damaged file was moved before anything replaced it; empty when none was.
  std::filesystem::path keptAs;
  // Entries and groups read (load) or written (save).
  std::size_t connectionCount = 0;
  std::size_t groupCount = 0;
  // Saving the address book: what another program had changed in the file since this one
  // loaded or saved it, merged into this one's lists before writing. Entries and groups it
  // added (or that it changed after this one deleted them), taken over; entries and groups
  // it edited, updated here; those it deleted, deleted here; and entries both changed, kept
  // here as copies of the other's version.
  std::size_t takenOverConnections = 0;
  std::size_t takenOverGroups = 0;
  std::size_t updatedConnections = 0;
  std::size_t updatedGroups = 0;
  std::size_t removedConnections = 0;
  std::size_t removedGroups = 0;
  std::size_t conflictCopies = 0;
  // Whether the merge changed anything in the lists.
  bool Merged() const noexcept {
    return takenOverConnections + takenOverGroups + updatedConnections + updatedGroups +
               removedConnections + removedGroups + conflictCopies >
           0;
  }

  static AddressBookResult Of(AddressBookStatus status, std::string description = {}) {
    AddressBookResult result;
    result.status = status;
    result.description = std::move(description);
    return result;
  }

  explicit operator bool() const noexcept {
    return status == AddressBookStatus::kLoaded || status == AddressBookStatus::kSaved;
  }
};

// The message shown when the address book cannot be opened at start: "Unable to open file "
// followed by the path.
std::string UnableToOpenFileMessage(const std::filesystem::path& path);

struct AddressBookContents {
  std::vector<std::shared_ptr<TQRVGroup>> groups;
  std::vector<std::shared_ptr<TQRVConnection>> connections;
};

// Checks the root (named "address_book", "version" 3100 or later) and reads every group
// with an "id" and every connection, in file order. On any status but kLoaded contents is
// left empty. sourceName names the file in the description.
AddressBookResult ReadAddressBook(const pugi::xml_document& document,
                                  const std::shared_ptr<const PasswordCipher>& cipher,
                                  int defaultPort, std::string_view sourceName,
                                  AddressBookContents& contents);

// Makes the document what a new address book holds: the root "address_book" with
// version="4120" and nothing in it (the document that CreateXmlFile writes).
void StartAddressBookDocument(pugi::xml_document& document);

// Empties the root's "groups" and "connections" children (creating them at the end when
// missing); the root, its attributes and every other child stay as they are.
void ClearAddressBookLists(pugi::xml_document& document);

// Makes to a copy of from in which the root's "groups" and "connections" children are empty
// (and exist); everything else is copied as it is.
void CopyWithoutLists(const pugi::xml_document& from, pugi::xml_document& to);

// The bytes of the address book file (as XmlFileBytes writes a document): the document with
// its "groups" and "connections" children holding the lists; the root, its attributes and
// every other child stay as they are. Records are written as they are: the caller forgets
// passwords that are not to be saved first. The lists' elements are written directly rather
// than as document nodes, which for a large address book costs a fraction of the time.
std::string AddressBookFileBytes(const pugi::xml_document& document,
                                 const std::vector<std::shared_ptr<TQRVGroup>>& groups,
                                 const std::vector<std::shared_ptr<TQRVConnection>>& connections);

// Moves a damaged file aside to "<name>.damaged-<UTC date and time>" (a number added when
// that name is taken), so that whatever replaces it cannot destroy what it held. Returns
// the new path; throws Error(kFileError) when it could not be moved.
std::filesystem::path KeepDamagedFile(const std::filesystem::path& path);

}  // namespace qrv
