// The connection manager: the lists of the address book, their file, and their look-ups.
#include "core/addressbook/connection_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/addressbook/address_book_format.h"
#include "core/addressbook/caption_compare.h"
#include "core/addressbook/entry_status.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/xml_file.h"
#include "core/base/error.h"
#include "core/base/log.h"
#include "core/platform/file_system.h"

namespace qrv {
namespace {

// Gives the option table's built-in text default, used when the manager has no options store; an
// option missing from the table gives an empty string.
std::string BuiltInText(Option option) {
  const OptionInfo* info = FindOption(option);
  return info != nullptr ? std::string(info->textDefault) : std::string();
}

// Gives the option table's built-in integer default; an option missing from the table gives 0.
int BuiltInInteger(Option option) {
  const OptionInfo* info = FindOption(option);
  return info != nullptr ? info->integerDefault : 0;
}

// Converts a file-reading status into an address-book status; kDamaged, and any value the switch
// does not name, both end as kDamaged.
AddressBookStatus StatusOf(XmlFileStatus status) {
  switch (status) {
    case XmlFileStatus::kLoaded:
      return AddressBookStatus::kLoaded;
    case XmlFileStatus::kMissing:
      return AddressBookStatus::kMissing;
    case XmlFileStatus::kUnreadable:
      return AddressBookStatus::kUnreadable;
    case XmlFileStatus::kDamaged:
      break;
  }
  return AddressBookStatus::kDamaged;
}

// Whether a document holds an address book this reader can read back: the root
// "address_book" with a version of 3100 or later.
bool IsReadableAddressBook(const pugi::xml_document& document) {
  // A document with no root element, or a root with a different name, is rejected before the
  // version is looked at.
  const pugi::xml_node root = document.document_element();
  if (!root || std::string_view(root.name()) != kAddressBookRootName) return false;
  const pugi::xml_attribute version = root.attribute("version");
  // A missing version attribute, or one that ParseOptionInteger cannot read as a number, gives
  // nullopt, so the file counts as unreadable.
  const std::optional<int> number = version ? ParseOptionInteger(version.value()) : std::nullopt;
  return number && *number >= kMinAddressBookVersion;
}

// A fingerprint of a file's bytes, to tell whether the address book is still what this
// manager last read or wrote. It only has to notice changes made by other programs, not
// resist forgery (a program that may write the file can write anything into it), so four
// multiply-mix lanes over 8-byte words serve; std::hash took several times as long on a
// file of 30 MB.
std::size_t HashBytes(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  std::uint64_t lanes[4] = {1, 2, 3, 4};
  std::size_t i = 0;
  // Each pass reads 32 bytes as four 8-byte words, one per lane. For a 70-byte input, two passes
  // cover 64 bytes, and the remaining 6 bytes go through the byte loop further down.
  for (; i + 32 <= bytes.size(); i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      // memcpy reads the word without needing the data to be aligned. The word's byte order is the
      // machine's own.
      std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ word) * kPrime;
      // Shifting right and xoring folds the high bits back into the low ones. Multiplication on
      // its own only carries changes upward.
      lanes[lane] ^= lanes[lane] >> 29;
    }
  }
  // The final hash starts from the length and then takes in all four lanes. The leftover bytes are
  // mixed in one at a time after that.
  std::uint64_t hash = bytes.size();
  for (const std::uint64_t lane : lanes)
    hash = (hash ^ lane) * kPrime;
  for (; i < bytes.size(); ++i)
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kPrime;
  // Folds the upper 32 bits into the lower, so a 32-bit size_t still keeps information from all 64
  // bits.
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// Makes two spellings of the same file compare equal. weakly_canonical resolves the parts of the
// path that exist. If that fails, the path is made absolute and normalized without touching the
// disk.
std::filesystem::path ComparablePath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) canonical = std::filesystem::absolute(path, error).lexically_normal();
  return canonical;
}

}  // namespace

// The pass phrase comes from the options store, or from the built-in default when there is none.
// FBlowfish is set only when the cipher reports itself available.
TQRVConnectionManager::TQRVConnectionManager(std::filesystem::path fileName,
                                             const OptionsStore* options)
    : options_(options), FSecurityLevel(kViewerSecurityLevel), FFileName(std::move(fileName)) {
  const std::string passPhrase = options_ != nullptr ? options_->ReadText(kOptPasswordPassPhrase)
                                                     : BuiltInText(kOptPasswordPassPhrase);
  auto cipher = std::make_shared<const PasswordCipher>(passPhrase);
  if (cipher->Available()) {
    // emptyPassword_ is the encrypted form of an empty password, which saving writes in place of
    // passwords that are not to be kept. If encryption fails it stays an empty string.
    emptyPassword_ = cipher->Encrypt({}).value_or(std::string());
    FBlowfish = std::move(cipher);
  } else {
    // Records then keep their stored passwords as they are and cannot take new ones; said
    // once here rather than once per record.
    Log(LogLevel::kWarning, std::string(cipher->UnavailableReason()));
  }
}

// Detaches every record's callbacks. Records may outlive the manager through other shared_ptrs,
// and their redraw callbacks capture this.
TQRVConnectionManager::~TQRVConnectionManager() {
  for (const auto& record : FConnections)
    Release(record);
}

// Each new record shares the manager's cipher.
std::shared_ptr<TQRVConnection> TQRVConnectionManager::NewConnection() const {
  return TQRVConnection::Create(FBlowfish);
}

int TQRVConnectionManager::DefaultPort() const {
  return options_ != nullptr ? options_->ReadInt(kOptPort) : BuiltInInteger(kOptPort);
}

// services_ is stored first so that records adopted later receive it too. Records already in the
// list are updated under a shared lock, because the list itself is only read.
void TQRVConnectionManager::SetRecordServices(IRecordServices* services) {
  services_ = services;
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections)
    record->SetServices(services_);
}

// The redraw callback holds a weak_ptr, so a record does not keep itself alive through its own
// callback. The captured this stays valid only until Release clears the callback.
void TQRVConnectionManager::Adopt(const std::shared_ptr<TQRVConnection>& record) {
  record->SetServices(services_);
  record->OnRedrawRequest = [this,
                             weak = std::weak_ptr<TQRVConnection>(record)](const TQRVConnection&) {
    if (auto held = weak.lock()) UpdateConnectionView(held);
  };
}

// Undoes Adopt: after this, the record no longer calls into this manager or its services.
void TQRVConnectionManager::Release(const std::shared_ptr<TQRVConnection>& record) {
  record->OnRedrawRequest = nullptr;
  record->SetServices(nullptr);
}

void TQRVConnectionManager::NotifyListChanged() const {
  if (OnListChanged) OnListChanged();
}

// Compares canonical forms, so a relative path and an absolute path naming the same file both
// count as the address book.
bool TQRVConnectionManager::IsAddressBookFile(const std::filesystem::path& path) const {
  return ComparablePath(path) == ComparablePath(FFileName);
}

// --- Loading

AddressBookResult TQRVConnectionManager::ReadFile(const std::filesystem::path& path,
                                                  AddressBookContents& contents,
                                                  pugi::xml_document& document,
                                                  std::size_t& bytesHash) const {
  // Reads the file with a size cap, parses it, hashes the raw bytes and then decodes the lists.
  // bytesHash is set only when reading and parsing succeed.
  std::string bytes;
  XmlLoadResult loaded = ReadXmlFileBytes(path, bytes, kMaxAddressBookFileSize);
  if (loaded) loaded = ParseXmlBytes(bytes, document, path.string(), kMaxAddressBookFileSize);
  if (!loaded) return AddressBookResult::Of(StatusOf(loaded.status), loaded.description);
  bytesHash = HashBytes(bytes);
  AddressBookResult result =
      ReadAddressBook(document, FBlowfish, DefaultPort(), path.string(), contents);
  result.connectionCount = contents.connections.size();
  result.groupCount = contents.groups.size();
  return result;
}

// Falls back to the earlier file name in the same folder. An error from exists() counts as the
// file being absent.
AddressBookResult TQRVConnectionManager::LoadConnections() {
  std::filesystem::path path = FFileName;
  std::error_code error;
  if (!std::filesystem::exists(FFileName, error)) {
    const std::filesystem::path oldFile = FFileName.parent_path() / kOldAddressBookFileName;
    if (!std::filesystem::exists(oldFile, error)) {
      return AddressBookResult::Of(AddressBookStatus::kMissing, "no address book yet");
    }
    path = oldFile;
  }
  // The file of earlier versions is remembered as the address book's: its network map and
  // whatever else it holds are carried into the new file by the first save.
  AddressBookResult result = LoadFile(path, false, true);
  // A file this console cannot read back is moved aside before anything can save over it:
  // damaged, or (from another program) with another root or an older version, which a
  // save would keep and the next start would ignore again.
  if (result.status == AddressBookStatus::kDamaged ||
      result.status == AddressBookStatus::kNotAnAddressBook ||
      result.status == AddressBookStatus::kTooOld) {
    // If moving the file aside fails, the move error is appended to the description and the load
    // result is still returned.
    try {
      result.keptAs = KeepDamagedFile(path);
      result.description += "; it was kept as \"" + result.keptAs.string() + "\"";
    } catch (const Error& moveError) {
      result.description += "; ";
      result.description += moveError.what();
    }
  }
  return result;
}

AddressBookResult TQRVConnectionManager::LoadConnectionsFromFile(const std::filesystem::path& path,
                                                                 bool append) {
  return LoadFile(path, append, IsAddressBookFile(path));
}

// Parsing happens outside the lock. Only the list swap runs under the unique lock, and Release and
// Adopt run after it is dropped, so callbacks never run while the lists are locked.
AddressBookResult TQRVConnectionManager::LoadFile(const std::filesystem::path& path, bool append,
                                                  bool addressBook) {
  AddressBookContents contents;
  pugi::xml_document document;
  std::size_t bytesHash = 0;
  AddressBookResult result = ReadFile(path, contents, document, bytesHash);
  // On a read or parse failure, the lists and the remembered file state stay as they were.
  if (!result) return result;

  std::vector<std::shared_ptr<TQRVConnection>> removed;
  {
    std::unique_lock lock(listsMutex_);
    // When replacing, the old records are swapped out and released only after the lock is dropped.
    if (!append) {
      removed.swap(FConnections);
      FGroups.clear();
    }
    FGroups.insert(FGroups.end(), contents.groups.begin(), contents.groups.end());
    FConnections.insert(FConnections.end(), contents.connections.begin(),
                        contents.connections.end());
  }
  for (const auto& record : removed)
    Release(record);
  for (const auto& record : contents.connections)
    Adopt(record);
  if (addressBook) {
    RememberFileIdentities(contents.groups, contents.connections, append);
    pugi::xml_document skeleton;
    CopyWithoutLists(document, skeleton);
    // The hash is kept only when path really is FFileName. Loading the older file stores nullopt,
    // so the next save never takes the unchanged-file shortcut.
    RememberFileState(std::move(skeleton), IsAddressBookFile(path)
                                               ? std::optional<std::size_t>(bytesHash)
                                               : std::nullopt);
  }
  FAvatarFirstUpdate = true;
  NotifyListChanged();
  return result;
}

// --- Saving

AddressBookResult TQRVConnectionManager::SaveConnections() {
  return SaveConnectionsToFile(FFileName);
}

// Reads the file currently on disk and picks a base document: the remembered skeleton, the parsed
// file with other programs' changes merged in, or a new document. It then writes the lists into
// that base and remembers what was written.
AddressBookResult TQRVConnectionManager::SaveConnectionsToFile(const std::filesystem::path& path) {
  AddressBookResult result = AddressBookResult::Of(AddressBookStatus::kSaved);
  const bool isAddressBook = IsAddressBookFile(path);
  pugi::xml_document document;
  std::string bytes;
  XmlLoadResult loaded = ReadXmlFileBytes(path, bytes, kMaxAddressBookFileSize);
  // An unreadable file aborts the save before anything is written.
  if (loaded.status == XmlFileStatus::kUnreadable) {
    // Neither its entries nor its network map could be kept: write nothing.
    return AddressBookResult::Of(AddressBookStatus::kUnreadable,
                                 loaded.description + "; the address book was not saved");
  }
  // Any status other than loaded, such as missing or damaged, starts a new document unless a
  // branch below overrides it.
  bool startNew = loaded.status != XmlFileStatus::kLoaded;
  // A missing file that is the address book, with a non-empty remembered skeleton, is rebuilt from
  // that skeleton.
  if (loaded.status == XmlFileStatus::kMissing && isAddressBook && fileSkeleton_.first_child()) {
    // Loaded from the file of earlier versions, or the file was removed since: what it held
    // besides the lists (the network map) is written again.
    document.reset(fileSkeleton_);
    startNew = false;
  } else if (!startNew) {
    // A matching hash skips both parsing and merging.
    if (isAddressBook && fileHash_ && *fileHash_ == HashBytes(bytes)) {
      // The file is as this manager last loaded or wrote it: nothing to take over, and the
      // rest of the file is what was kept of it then.
      document.reset(fileSkeleton_);
    } else {
      loaded = ParseXmlBytes(bytes, document, path.string(), kMaxAddressBookFileSize);
      // A root this console cannot read back would make the saved entries unreadable.
      startNew = !loaded || !IsReadableAddressBook(document);
      // Only the address book takes in changes made by others; an export simply overwrites its
      // target.
      if (!startNew && isAddressBook) MergeChangesOfOthers(document, result);
    }
  }
  // The raw bytes, which can be up to kMaxAddressBookFileSize, are freed before the output is
  // built.
  bytes.clear();
  // An existing file that will not be reused is moved aside first, so writing never destroys it.
  // If the move fails, nothing is saved.
  if (startNew && loaded.status != XmlFileStatus::kMissing) {
    try {
      result.keptAs = KeepDamagedFile(path);
    } catch (const Error& error) {
      return AddressBookResult::Of(AddressBookStatus::kWriteFailed,
                                   std::string(error.what()) + "; the address book was not saved");
    }
    result.description = "\"" + path.string() + "\" could not be read back; it was kept as \"" +
                         result.keptAs.string() + "\"";
  }
  if (startNew) StartAddressBookDocument(document);

  // Works from a snapshot of the lists taken under a shared lock. Changes made after this point
  // are not in the file.
  std::vector<std::shared_ptr<TQRVGroup>> groups;
  std::vector<std::shared_ptr<TQRVConnection>> connections;
  {
    std::shared_lock lock(listsMutex_);
    groups = FGroups;
    connections = FConnections;
  }
  // The flag is tested again inside Edit, on the settings actually being changed.
  for (const auto& record : connections) {
    // A password that is not to be saved is forgotten in memory as well.
    if (record->Settings()->SavePassword) continue;
    record->Edit([&](ConnectionSettings& settings) {
      if (!settings.SavePassword) settings.FPassword = emptyPassword_;
    });
  }
  // The rest of the file without the old lists is also what a later save starts from.
  pugi::xml_document skeleton;
  // Only the skeleton is kept; the parsed tree is freed before the output text is built.
  CopyWithoutLists(document, skeleton);
  document.reset();
  const std::string written = AddressBookFileBytes(skeleton, groups, connections);
  try {
    // The data folder appears with the first file written into it; an export goes only to
    // a folder the user chose, which must exist.
    if (isAddressBook && path.has_parent_path()) platform::EnsureFolderExists(path.parent_path());
    platform::WriteFileAtomically(path, written);
  } catch (const Error& error) {
    return AddressBookResult::Of(AddressBookStatus::kWriteFailed,
                                 std::string(error.what()) + "; the address book was not saved");
  }
  // The identities and the hash of the written bytes are remembered, so the next save recognizes
  // its own file and takes the shortcut.
  if (isAddressBook) {
    RememberFileIdentities(groups, connections);
    RememberFileState(std::move(skeleton), HashBytes(written));
  }
  result.connectionCount = connections.size();
  result.groupCount = groups.size();
  // Listeners are told only when the merge changed the lists.
  if (result.Merged()) NotifyListChanged();
  return result;
}

void TQRVConnectionManager::RememberFileState(pugi::xml_document&& skeleton,
                                              std::optional<std::size_t> bytesHash) {
  fileSkeleton_ = std::move(skeleton);
  fileHash_ = bytesHash;
}

// Records what the file held, keyed by trimmed ID. emplace keeps the first entry for a duplicate
// ID. On an append, earlier entries stay and new ones do not overwrite them.
void TQRVConnectionManager::RememberFileIdentities(
    const std::vector<std::shared_ptr<TQRVGroup>>& groups,
    const std::vector<std::shared_ptr<TQRVConnection>>& connections, bool append) {
  if (!append) {
    fileGroups_.clear();
    fileConnections_.clear();
  }
  for (const auto& group : groups) {
    fileGroups_.emplace(TrimmedText(group->FGroupId),
                        BaseGroup{group->FParentGroupId, group->FCaption});
  }
  for (const auto& record : connections)
    fileConnections_.emplace(TrimmedText(record->FInternalID), record->Settings());
}

// --- Changing the lists

void TQRVConnectionManager::AddConnection(std::shared_ptr<TQRVConnection> record) {
  // A null record is ignored. So is the same pointer added twice; duplicates are found by pointer,
  // not by ID.
  if (!record) return;
  {
    std::unique_lock lock(listsMutex_);
    if (std::find(FConnections.begin(), FConnections.end(), record) != FConnections.end()) return;
    FConnections.push_back(record);
  }
  Adopt(record);
  NotifyListChanged();
}

void TQRVConnectionManager::AddGroup(std::shared_ptr<TQRVGroup> group) {
  if (!group) return;
  {
    std::unique_lock lock(listsMutex_);
    if (std::find(FGroups.begin(), FGroups.end(), group) != FGroups.end()) return;
    FGroups.push_back(std::move(group));
  }
  NotifyListChanged();
}

// Matches on the trimmed ID and searches from the back, so only the last record with that ID is
// removed.
bool TQRVConnectionManager::DeleteConnection(std::string_view connectionId) {
  connectionId = TrimmedText(connectionId);
  std::shared_ptr<TQRVConnection> removed;
  {
    std::unique_lock lock(listsMutex_);
    const auto found = std::find_if(
        FConnections.rbegin(), FConnections.rend(),
        [&](const auto& record) { return TrimmedText(record->FConnectionID) == connectionId; });
    if (found == FConnections.rend()) return false;
    removed = *found;
    // std::next(found).base() is the forward iterator to the same element found points to.
    FConnections.erase(std::next(found).base());
  }
  // The removed record's trimmed internal ID goes into deletedConnectionIds_.
  deletedConnectionIds_.emplace(TrimmedText(removed->FInternalID));
  Release(removed);
  NotifyListChanged();
  return true;
}

bool TQRVConnectionManager::DeleteGroup(std::string_view groupId, bool deleteContents) {
  // An ID that trims to empty is refused. The untrimmed ID is used for the walk below.
  if (TrimmedText(groupId).empty()) return false;
  const std::string id(groupId);
  std::vector<std::shared_ptr<TQRVConnection>> removedConnections;
  std::vector<std::shared_ptr<TQRVGroup>> removedGroups;
  {
    std::unique_lock lock(listsMutex_);
    // The subtree, found breadth first without recursion; the visited set ends loops that a
    // damaged file may hold.
    std::multimap<std::string_view, const TQRVGroup*> children;
    // Keys are string_views into the groups' own strings. They stay valid only while the lock is
    // held and FGroups is not changed.
    for (const auto& group : FGroups)
      children.emplace(group->FParentGroupId, group.get());
    // Example: A, B with parent A, and C with parent B. pending {A} adds B, then B adds C, giving
    // subtree {A, B, C}. A group already in the set is not pushed again.
    std::set<std::string, std::less<>> subtree{id};
    std::vector<std::string> pending{id};
    while (!pending.empty()) {
      const std::string current = std::move(pending.back());
      pending.pop_back();
      const auto [first, last] = children.equal_range(current);
      for (auto it = first; it != last; ++it) {
        if (subtree.insert(it->second->FGroupId).second) pending.push_back(it->second->FGroupId);
      }
    }
    // Only direct children count here. A group with none is deleted even when deleteContents is
    // false.
    const bool hasSubItems =
        children.contains(id) ||
        std::any_of(FConnections.begin(), FConnections.end(),
                    [&](const auto& record) { return record->Settings()->FParentGroupId == id; });
    if (hasSubItems && !deleteContents) return false;

    // stable_partition keeps the order of the remaining entries and moves the removed ones to the
    // tail.
    const auto connectionsEnd = std::stable_partition(
        FConnections.begin(), FConnections.end(),
        [&](const auto& record) { return !subtree.contains(record->Settings()->FParentGroupId); });
    removedConnections.assign(connectionsEnd, FConnections.end());
    FConnections.erase(connectionsEnd, FConnections.end());
    const auto groupsEnd = std::stable_partition(
        FGroups.begin(), FGroups.end(),
        [&](const auto& group) { return !subtree.contains(group->FGroupId); });
    removedGroups.assign(groupsEnd, FGroups.end());
    FGroups.erase(groupsEnd, FGroups.end());
  }
  for (const auto& record : removedConnections) {
    deletedConnectionIds_.emplace(TrimmedText(record->FInternalID));
    Release(record);
  }
  for (const auto& group : removedGroups)
    deletedGroupIds_.emplace(TrimmedText(group->FGroupId));
  // Returns true even when no group had that ID; listeners are told only when something was
  // removed.
  if (!removedConnections.empty() || !removedGroups.empty()) NotifyListChanged();
  return true;
}

// --- Look-ups

std::shared_ptr<TQRVConnection> TQRVConnectionManager::ConnectionById(
    std::string_view connectionId) const {
  // Exact, untrimmed comparison returning the first match. DeleteConnection, by contrast, trims
  // and takes the last match.
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections) {
    if (record->FConnectionID == connectionId) return record;
  }
  return nullptr;
}

std::shared_ptr<TQRVConnection> TQRVConnectionManager::ConnectionByInternalID(
    std::string_view internalId) const {
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections) {
    if (record->FInternalID == internalId) return record;
  }
  return nullptr;
}

// Serves IConnectionLookup. The shared lock lets lookups from other threads run alongside each
// other.
std::shared_ptr<TQRVConnection> TQRVConnectionManager::FindByInternalId(
    const std::string& internalId) const {
  return ConnectionByInternalID(internalId);
}

std::shared_ptr<TQRVConnection> TQRVConnectionManager::ConnectionByCaption(
    std::string_view caption) const {
  // Both sides are folded the same way; the first match in list order wins.
  const std::string wanted = FoldCaption(caption);
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections) {
    if (FoldCaption(record->Settings()->Caption) == wanted) return record;
  }
  return nullptr;
}

std::vector<std::shared_ptr<TQRVConnection>> TQRVConnectionManager::ConnectionsByCaption(
    std::string_view caption) const {
  const std::string wanted = FoldCaption(caption);
  std::vector<std::shared_ptr<TQRVConnection>> found;
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections) {
    if (FoldCaption(record->Settings()->Caption) == wanted) found.push_back(record);
  }
  return found;
}

// Direct children only, matched exactly on the untrimmed parent ID.
std::vector<std::shared_ptr<TQRVConnection>> TQRVConnectionManager::GetConnectionList(
    std::string_view parentGroupId) const {
  std::vector<std::shared_ptr<TQRVConnection>> list;
  std::shared_lock lock(listsMutex_);
  for (const auto& record : FConnections) {
    if (record->Settings()->FParentGroupId == parentGroupId) list.push_back(record);
  }
  return list;
}

std::vector<std::shared_ptr<TQRVGroup>> TQRVConnectionManager::GetGroupList(
    std::string_view parentGroupId) const {
  std::vector<std::shared_ptr<TQRVGroup>> list;
  std::shared_lock lock(listsMutex_);
  for (const auto& group : FGroups) {
    if (group->FParentGroupId == parentGroupId) list.push_back(group);
  }
  return list;
}

// Returns a copy of the list; the records themselves are shared, not copied.
std::vector<std::shared_ptr<TQRVConnection>> TQRVConnectionManager::Connections() const {
  std::shared_lock lock(listsMutex_);
  return FConnections;
}

std::vector<std::shared_ptr<TQRVGroup>> TQRVConnectionManager::Groups() const {
  std::shared_lock lock(listsMutex_);
  return FGroups;
}

// Both the wanted ID and each group's ID are trimmed before comparing.
std::shared_ptr<TQRVGroup> TQRVConnectionManager::GetGroupById(std::string_view groupId) const {
  groupId = TrimmedText(groupId);
  std::shared_lock lock(listsMutex_);
  for (const auto& group : FGroups) {
    if (TrimmedText(group->FGroupId) == groupId) return group;
  }
  return nullptr;
}

// Only direct children count; deeper descendants are not checked.
bool TQRVConnectionManager::HasGroupSubItems(std::string_view groupId) const {
  std::shared_lock lock(listsMutex_);
  return std::any_of(
             FConnections.begin(), FConnections.end(),
             [&](const auto& record) { return record->Settings()->FParentGroupId == groupId; }) ||
         std::any_of(FGroups.begin(), FGroups.end(),
                     [&](const auto& group) { return group->FParentGroupId == groupId; });
}

// Walks up the parent chain from targetGroupId. Example: with C under B under A, current A and
// target C, the walk goes C, B, A and the match on A returns true. A target equal to current also
// returns true.
bool TQRVConnectionManager::IsChildGroup(std::string_view currentGroupId,
                                         std::string_view targetGroupId) const {
  std::shared_lock lock(listsMutex_);
  std::string_view id = targetGroupId;
  // A walk longer than the number of groups has gone round a loop.
  for (std::size_t steps = 0; steps <= FGroups.size(); ++steps) {
    if (id == currentGroupId) return true;
    const auto parent = std::find_if(FGroups.begin(), FGroups.end(), [&](const auto& group) {
      // The lookup trims both sides, while the comparison with currentGroupId at the top of the
      // loop does not.
      return TrimmedText(group->FGroupId) == TrimmedText(id);
    });
    if (parent == FGroups.end()) return false;
    id = (*parent)->FParentGroupId;
  }
  return false;
}

// --- What the main window shows

void TQRVConnectionManager::UpdateConnectionView(const std::shared_ptr<TQRVConnection>& record) {
  // Reached from a record's redraw callback. After the entry is reported, the outdated-servers
  // flag is recomputed for the current group.
  if (OnEntryChanged) OnEntryChanged(record);
  if (FOnExistsOutdatedServers) FOnExistsOutdatedServers(ExistsOutdatedServers());
}

// Only records directly in FCurrentGroupId are checked.
bool TQRVConnectionManager::ExistsOutdatedServers() const {
  const auto list = GetConnectionList(FCurrentGroupId);
  return std::any_of(list.begin(), list.end(),
                     [](const auto& record) { return IsOutdatedServer(*record); });
}

}  // namespace qrv
