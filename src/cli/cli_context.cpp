// The command-line client's shared state: folders, options and the address book.
#include "cli/cli_context.h"

#include <istream>
#include <ostream>
#include <utility>

#include "cli/cli_error.h"
#include "core/addressbook/address_book_format.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/base/error.h"
#include "core/platform/folders.h"

namespace qrv::cli {

CliContext::CliContext(GlobalOptions options, std::istream& in, std::ostream& out,
                       std::ostream& err)
    : options_(std::move(options)), in_(in), out_(out), err_(err) {}

// The address book refers to the options store: it goes first.
CliContext::~CliContext() {
  addressBook_.reset();
  store_.reset();
}

const std::filesystem::path& CliContext::DataFolder() {
  // The folder is looked up once and then cached; a failed lookup is not cached, so a later call
  // tries again.
  if (!dataFolder_) {
    try {
      dataFolder_ = platform::DataFolder(options_.dataDir);
    } catch (const Error& error) {
      // The core error becomes exit status 1, and the message points to the option that would fix
      // it.
      throw CliError(ExitStatus::kFailed,
                     std::string(error.what()) + " (give one with --data-dir)");
    }
  }
  return *dataFolder_;
}

const std::filesystem::path& CliContext::ProgramFolder() {
  if (!programFolder_) {
    try {
      programFolder_ = platform::ProgramFolder(options_.programDir);
    } catch (const Error& error) {
      throw CliError(ExitStatus::kFailed,
                     std::string(error.what()) + " (give one with --program-dir)");
    }
  }
  return *programFolder_;
}

const OptionsStore& CliContext::Store() {
  // The const view goes through WritableStore, so both calls share one store, made on first use.
  return WritableStore();
}

OptionsStore& CliContext::WritableStore() {
  if (!store_) store_ = std::make_unique<OptionsStore>(DataFolder());
  return *store_;
}

TQRVConnectionManager& CliContext::AddressBook() {
  if (addressBook_) return *addressBook_;
  const std::filesystem::path path = DataFolder() / kAddressBookFileName;
  // Store() makes the store first, and the manager is given its address, which stays valid for as
  // long as store_ owns it.
  auto manager = std::make_unique<TQRVConnectionManager>(path, &Store());
  const AddressBookResult loaded = manager->LoadConnections();
  switch (loaded.status) {
    case AddressBookStatus::kLoaded:
    // A missing file is not an error: the command starts with an empty book.
    case AddressBookStatus::kMissing:
      break;
    case AddressBookStatus::kNotAnAddressBook:
    case AddressBookStatus::kTooOld:
      Warn(loaded.description);
      break;
    default:
      // Any other status ends the command; addressBook_ stays empty, so a later call tries to load
      // again.
      throw CliError(ExitStatus::kFailed,
                     UnableToOpenFileMessage(path) + " (" + loaded.description + ")");
  }
  // The manager is kept only after a load that did not throw, and every later call returns the
  // same manager.
  addressBook_ = std::move(manager);
  return *addressBook_;
}

void CliContext::SaveAddressBook() {
  // If no command has used the address book yet, it is loaded first and then saved.
  const AddressBookResult saved = AddressBook().SaveConnections();
  if (!saved) throw CliError(ExitStatus::kFailed, saved.description);
  if (!saved.keptAs.empty()) Warn(saved.description);
  if (saved.Merged()) {
    // The counts add up entries and groups: 2 entries and 1 group taken over are reported as "3
    // added".
    Warn("another program changed the address book meanwhile; its changes were kept (" +
         std::to_string(saved.takenOverConnections + saved.takenOverGroups) + " added, " +
         std::to_string(saved.updatedConnections + saved.updatedGroups) + " edited, " +
         std::to_string(saved.removedConnections + saved.removedGroups) + " deleted, " +
         std::to_string(saved.conflictCopies) + " changed on both sides and kept as copies)");
  }
}

void CliContext::PrintLine(std::string_view line) {
  out_ << line << '\n';
}

void CliContext::PrintJson(const JsonValue& value) {
  out_ << value.Dump() << '\n';
}

void CliContext::Warn(std::string_view message) {
  err_ << "quorvane-cli: warning: " << message << '\n';
}

}  // namespace qrv::cli
