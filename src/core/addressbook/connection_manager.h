// TQRVConnectionManager: owns the address book's connection and group records, loads and
// saves them, answers look-ups, and tells the windows what changed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/address_book_document.h"
#include "core/addressbook/connection.h"
#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/group.h"
#include "core/addressbook/record_services.h"

namespace qrv {

class OptionsStore;
class PasswordCipher;

// Threads: every operation that changes the lists, loads or saves runs on the main thread,
// and so do the events. The look-ups (ConnectionBy..., FindByInternalId, the Get...List
// operations, GetGroupById) may be called from any thread: the lists are guarded by a
// reader-writer lock and records are handed out as shared pointers, so a record deleted from
// the address book stays valid for every thread that still holds it.
class TQRVConnectionManager final : public IConnectionLookup {
 public:
  // fileName is the address book, normally DataFolder() / "connections_3.4.xml"; the file
  // of earlier versions is looked for in the same folder. options, when given, must outlive
  // the manager: it supplies the pass phrase of saved passwords (option 2001, read once
  // here) and the default port (option 20, read at each load); without it the options'
  // built-in defaults serve.
  explicit TQRVConnectionManager(std::filesystem::path fileName,
                                 const OptionsStore* options = nullptr);
  ~TQRVConnectionManager() override;

  TQRVConnectionManager(const TQRVConnectionManager&) = delete;
  TQRVConnectionManager& operator=(const TQRVConnectionManager&) = delete;

  const std::filesystem::path& FileName() const noexcept { return FFileName; }
  // The console's security level: the highest level a server may demand of it.
  int SecurityLevel() const noexcept { return FSecurityLevel; }
  bool AcceptsSecurityLevel(int level) const noexcept {
    return level >= 1 && level <= FSecurityLevel;
  }
  // The cipher of saved passwords, shared by every record of this address book; null when
  // the system has no Blowfish (stored passwords are then kept as they are, and no new one
  // can be saved).
  const std::shared_ptr<const PasswordCipher>& Cipher() const noexcept { return FBlowfish; }

  // Gives every record of the address book, and every record that joins it later, the
  // services through which it logs on and wakes its computer; null takes them away. A record
  // that leaves the address book loses them. services must outlive the manager. Main thread.
  void SetRecordServices(IRecordServices* services);

  // A new record using this address book's cipher, not yet added (it gets the record services
  // when it is added). The new-entry commands
  // call ResetDefaultOptions on it next.
  std::shared_ptr<TQRVConnection> NewConnection() const;

  // --- Loading and saving. None of them throws; each says what it did.

  // Start-up: loads the address book file, else the file of earlier versions when only that
  // one exists (its network map then goes into the new file with the first save), replacing
  // the lists; kMissing (and nothing changed) when neither exists.
  // A file that cannot be read back is moved aside (keptAs) before any save could overwrite
  // it: for kDamaged the caller then shows UnableToOpenFileMessage and ends, as it does for
  // kUnreadable (which is left where it is); for kNotAnAddressBook and kTooOld (another
  // program's file, or one of a version too old) it goes on with an empty address book.
  AddressBookResult LoadConnections();

  // Import (append false: replace the lists) and merge (append true). A file that is
  // missing, unreadable, damaged, not an address book, without a version or older than 3100
  // leaves the lists exactly as they were and says why. Loading a file twice with append
  // doubles every entry (each gets a new FConnectionID; nothing is matched).
  AddressBookResult LoadConnectionsFromFile(const std::filesystem::path& path, bool append);

  // SaveConnectionsToFile(FileName()).
  AddressBookResult SaveConnections();

  // Writes the lists into the file at path: its root, the root's attributes and every child
  // other than "groups" and "connections" (the network map) stay as they are; a missing file
  // is created as a new address book (the address book's folder too, owner-only), a damaged
  // one is moved aside (keptAs) and replaced.
  // Records whose password is not to be saved lose it first (the encrypted empty password
  // is written and kept). The file is written owner-only to a temporary file that is then
  // renamed over it.
  //
  // When path is the address book file and another program wrote it since this manager last
  // loaded or saved it, the save is a three-way merge of the file as it is now against what
  // this manager last read or wrote (the base) and the lists as they are:
  // - entries and groups the other added are taken over, except those this manager deleted;
  // - an entry or group the other edited and this manager did not takes the other's version
  //   (the same record, so sessions and windows holding it see the edit);
  // - one the other deleted and this manager did not change is deleted here too (a group
  //   only when nothing is left in it);
  // - an entry both changed keeps this manager's version, and the other's is added as a
  //   copy with a new FInternalID and FConnectionID and a caption from FConflictCaption
  //   (references by FInternalID, cascades and callbacks, stay on this manager's version);
  // - an entry this manager deleted and the other edited comes back as the other has it;
  //   a group that taken-over entries or groups lie in is taken over with them.
  // Nothing another program wrote is ever dropped unseen, and nothing this manager deleted
  // comes back unless the other changed it.
  AddressBookResult SaveConnectionsToFile(const std::filesystem::path& path);

  // The caption of the copy a save keeps of an entry that another program changed while
  // this console changed it too. The console words it in its language; empty: the English
  // DefaultConflictCaption.
  std::function<std::string(const std::string& caption)> FConflictCaption;
  static std::string DefaultConflictCaption(const std::string& caption) {
    return caption + " (changed elsewhere)";
  }

  // --- Changing the lists (main thread).

  // Appends the record unless it is in the list already.
  void AddConnection(std::shared_ptr<TQRVConnection> record);
  // Appends the group unless it is in the list already.
  void AddGroup(std::shared_ptr<TQRVGroup> group);
  // Removes the record, searching from the end, whose FConnectionID equals the ID (both
  // trimmed); false when there is none. Threads holding the record keep it alive.
  bool DeleteConnection(std::string_view connectionId);
  // Deletes the group: false, changing nothing, when it has subgroups or entries and
  // deleteContents is off. Otherwise deletes its subgroups with their contents, its entries
  // and the group itself, and returns true (also when no group has that ID). A blank ID
  // names the top level, which is not a group: false, nothing deleted.
  bool DeleteGroup(std::string_view groupId, bool deleteContents);

  // --- Look-ups (any thread).

  // First record whose FConnectionID equals the ID exactly.
  std::shared_ptr<TQRVConnection> ConnectionById(std::string_view connectionId) const;
  // First record whose FInternalID equals the ID exactly.
  std::shared_ptr<TQRVConnection> ConnectionByInternalID(std::string_view internalId) const;
  // First record whose trimmed Caption equals the trimmed name, ignoring case.
  std::shared_ptr<TQRVConnection> ConnectionByCaption(std::string_view caption) const;
  // Every record ConnectionByCaption could mean, in list order.
  std::vector<std::shared_ptr<TQRVConnection>> ConnectionsByCaption(std::string_view caption) const;
  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& internalId) const override;

  // The records (groups) whose FParentGroupId equals the ID exactly, in list order.
  std::vector<std::shared_ptr<TQRVConnection>> GetConnectionList(
      std::string_view parentGroupId) const;
  std::vector<std::shared_ptr<TQRVGroup>> GetGroupList(std::string_view parentGroupId) const;
  // Every record (group), in list order.
  std::vector<std::shared_ptr<TQRVConnection>> Connections() const;
  std::vector<std::shared_ptr<TQRVGroup>> Groups() const;

  // First group whose trimmed FGroupId equals the trimmed ID.
  std::shared_ptr<TQRVGroup> GetGroupById(std::string_view groupId) const;
  // Whether any record or group has the ID as its parent.
  bool HasGroupSubItems(std::string_view groupId) const;
  // Whether currentGroupId is met walking up from targetGroupId (itself included) through
  // the parents; false when the walk leaves the tree (or goes round a loop in a damaged
  // file). Refuses moving a group into its own subtree.
  bool IsChildGroup(std::string_view currentGroupId, std::string_view targetGroupId) const;

  // --- What the main window shows (main thread).

  const std::string& CurrentGroupId() const noexcept { return FCurrentGroupId; }
  void SetCurrentGroupId(std::string groupId) { FCurrentGroupId = std::move(groupId); }
  // The list shows thumbnails instead of status pictures for logged-on entries.
  bool FThumbnails = false;
  // Thumbnails were not fetched yet since start (true at creation and after a load).
  bool FAvatarFirstUpdate = true;
  // Tick counter of the main window's keep-alive timer.
  int FIdleNotConnected = 0;

  // Redraws one entry: tells OnEntryChanged, then FOnExistsOutdatedServers. Records call it
  // (through their redraw request) after LogOff; windows call it after editing a record.
  void UpdateConnectionView(const std::shared_ptr<TQRVConnection>& record);
  // Whether any entry of the current group has a server older than this console.
  bool ExistsOutdatedServers() const;

  // Events, all on the main thread. An entry's row must be redrawn (its state or fields
  // changed); the lists changed (load, import, merge, add, delete, entries taken over while
  // saving): the list, the group tree and the network map resynchronise; and, after each
  // redraw, whether the current group lists an outdated server.
  std::function<void(const std::shared_ptr<TQRVConnection>&)> OnEntryChanged;
  std::function<void()> OnListChanged;
  std::function<void(bool)> FOnExistsOutdatedServers;

 private:
  // Hooks a record that enters the lists to UpdateConnectionView and the record services,
  // and unhooks one that leaves them (it may outlive this manager in a session thread).
  void Adopt(const std::shared_ptr<TQRVConnection>& record);
  static void Release(const std::shared_ptr<TQRVConnection>& record);
  void NotifyListChanged() const;
  int DefaultPort() const;
  // Reads the file at path into contents; the statuses of LoadConnectionsFromFile.
  AddressBookResult ReadFile(const std::filesystem::path& path, AddressBookContents& contents,
                             pugi::xml_document& document, std::size_t& bytesHash) const;
  // LoadConnectionsFromFile; addressBook says whether the file counts as the address book
  // (its identities and the rest of it are remembered for the next save).
  AddressBookResult LoadFile(const std::filesystem::path& path, bool append, bool addressBook);
  // Remembers the address book file as it now is on disk: a hash of its bytes (none when it
  // was the file of earlier versions), and the document without the lists' contents (the
  // network map and whatever else it holds).
  void RememberFileState(pugi::xml_document&& skeleton, std::optional<std::size_t> bytesHash);
  // Merges what another program changed in the address book file into the lists (see
  // SaveConnectionsToFile).
  void MergeChangesOfOthers(const pugi::xml_document& document, AddressBookResult& result);
  void MergeConnections(const pugi::xml_node& root, AddressBookResult& result);
  void MergeGroups(const pugi::xml_node& root, AddressBookResult& result);
  // Removes records and groups from the lists (merging: the other program deleted them).
  void RemoveMerged(const std::vector<std::shared_ptr<TQRVConnection>>& records,
                    const std::vector<std::shared_ptr<TQRVGroup>>& groups);
  // Remembers the records and groups as the address book file now holds them (the base of
  // the next merge); replaces what was remembered unless append.
  void RememberFileIdentities(const std::vector<std::shared_ptr<TQRVGroup>>& groups,
                              const std::vector<std::shared_ptr<TQRVConnection>>& connections,
                              bool append = false);
  bool IsAddressBookFile(const std::filesystem::path& path) const;

  const OptionsStore* options_;
  IRecordServices* services_ = nullptr;
  const int FSecurityLevel;
  const std::filesystem::path FFileName;
  std::string FCurrentGroupId;
  std::shared_ptr<const PasswordCipher> FBlowfish;
  // The encrypted empty password, written for every record whose password is not saved.
  std::string emptyPassword_;

  mutable std::shared_mutex listsMutex_;  // guards FConnections and FGroups
  std::vector<std::shared_ptr<TQRVConnection>> FConnections;
  std::vector<std::shared_ptr<TQRVGroup>> FGroups;

  // Main thread only. The entries and groups of the address book file, by identity
  // (FInternalID, FGroupId, trimmed), as this manager last loaded or saved them: the base of
  // a merge. And the identities this manager deleted since.
  struct BaseGroup {
    std::string parentGroupId;
    std::string caption;
    bool operator==(const BaseGroup&) const = default;
  };
  std::map<std::string, std::shared_ptr<const ConnectionSettings>, std::less<>> fileConnections_;
  std::map<std::string, BaseGroup, std::less<>> fileGroups_;
  std::set<std::string, std::less<>> deletedConnectionIds_;
  std::set<std::string, std::less<>> deletedGroupIds_;
  // Main thread only. The file as last loaded or written (see RememberFileState): a save
  // that finds the same bytes need not parse them again.
  std::optional<std::size_t> fileHash_;
  pugi::xml_document fileSkeleton_;
};

}  // namespace qrv
