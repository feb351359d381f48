// Saving over another program's changes: the three-way merge of the address book file as it
// is now (theirs) against what this manager last loaded or wrote (the base) and the lists
// (ours).
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "core/addressbook/address_book_format.h"
#include "core/addressbook/caption_compare.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/uid.h"
#include "core/base/log.h"

namespace qrv {
namespace {

// The entry as the file would hold it, for comparisons that must not depend on how a value
// came to be (a default filled in when reading, a list read back from its text).
std::string StoredForm(const std::string& internalId, const ConnectionSettings& settings) {
  TQRVConnection record(nullptr);
  record.FInternalID = internalId;
  record.Publish(settings);
  std::string xml;
  AppendConnectionElement(xml, record);
  return xml;
}

bool SameStored(const std::string& internalId, const ConnectionSettings& a,
                const ConnectionSettings& b) {
  return a == b || StoredForm(internalId, a) == StoredForm(internalId, b);
}

template <typename Map>
auto Find(const Map& map, const std::string& key) -> const typename Map::mapped_type* {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

}  // namespace

void TQRVConnectionManager::MergeChangesOfOthers(const pugi::xml_document& document,
                                                 AddressBookResult& result) {
  const pugi::xml_node root = document.document_element();
  MergeConnections(root, result);
  MergeGroups(root, result);
  if (!result.Merged()) return;
  std::string kept;
  const auto add = [&kept](std::size_t count, const char* what) {
    if (count == 0) return;
    kept += (kept.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  add(result.takenOverConnections, "entries added");
  add(result.takenOverGroups, "groups added");
  add(result.updatedConnections, "entries edited");
  add(result.updatedGroups, "groups edited");
  add(result.removedConnections, "entries deleted");
  add(result.removedGroups, "groups deleted");
  add(result.conflictCopies, "entries changed on both sides, kept as copies");
  Log(LogLevel::kInfo, "the address book was changed by another program; kept from it: " + kept);
}

void TQRVConnectionManager::MergeConnections(const pugi::xml_node& root,
                                             AddressBookResult& result) {
  // Theirs: the file's entries by identity, the first of each identity. An entry without
  // one cannot be told apart from one this manager holds (it got a new identity when it was
  // loaded), so it is left out.
  std::map<std::string, std::shared_ptr<TQRVConnection>, std::less<>> theirs;
  std::vector<std::string> fileOrder;
  for (const pugi::xml_node element :
       root.child(kConnectionsElement).children(kConnectionElement)) {
    std::string id = ConnectionElementInternalId(element);
    if (id.empty() || theirs.contains(id)) continue;
    theirs.emplace(id, ReadConnectionElement(element, FBlowfish, DefaultPort()));
    fileOrder.push_back(std::move(id));
  }
  std::map<std::string, std::shared_ptr<TQRVConnection>, std::less<>> ours;
  {
    std::shared_lock lock(listsMutex_);
    for (const auto& record : FConnections)
      ours.emplace(TrimmedText(record->FInternalID), record);
  }

  std::vector<std::shared_ptr<TQRVConnection>> added;
  std::vector<std::shared_ptr<TQRVConnection>> updated;
  for (const std::string& id : fileOrder) {
    const std::shared_ptr<TQRVConnection>& their = theirs.at(id);
    const std::shared_ptr<const ConnectionSettings> theirSettings = their->Settings();
    const auto* base = Find(fileConnections_, id);
    const auto* our = Find(ours, id);
    const bool theyChanged = base == nullptr || !SameStored(id, **base, *theirSettings);
    if (!theyChanged) continue;  // as last loaded or written: ours holds, deleted or not
    if (our == nullptr) {
      // Added there; or edited there after this manager deleted it, and then the edit wins.
      if (base == nullptr && deletedConnectionIds_.contains(id)) continue;
      deletedConnectionIds_.erase(id);
      added.push_back(their);
      ++result.takenOverConnections;
      continue;
    }
    const std::shared_ptr<const ConnectionSettings> ourSettings = (*our)->Settings();
    if (SameStored(id, *ourSettings, *theirSettings)) continue;  // the same change on both
    const bool weChanged = base == nullptr || !SameStored(id, **base, *ourSettings);
    if (!weChanged) {
      // A session thread may edit the record meanwhile (a callback address it remembers);
      // then this side changed it after all and the other's version becomes a copy.
      bool taken = false;
      (*our)->Edit([&](ConnectionSettings& settings) {
        if (settings != *ourSettings) return;
        settings = *theirSettings;
        taken = true;
      });
      if (taken) {
        updated.push_back(*our);
        ++result.updatedConnections;
        continue;
      }
    }
    // Both changed it: ours stays, theirs is kept beside it as an entry of its own.
    their->FInternalID = GenerateUID();
    their->Edit([&](ConnectionSettings& settings) {
      settings.Caption = FConflictCaption ? FConflictCaption(settings.Caption)
                                          : DefaultConflictCaption(settings.Caption);
    });
    added.push_back(their);
    ++result.conflictCopies;
  }

  // Deleted there: deleted here too unless this manager changed it since.
  std::vector<std::shared_ptr<TQRVConnection>> removed;
  for (const auto& [id, base] : fileConnections_) {
    if (theirs.contains(id)) continue;
    const auto* our = Find(ours, id);
    if (our == nullptr || !SameStored(id, *base, *(*our)->Settings())) continue;
    removed.push_back(*our);
    ++result.removedConnections;
  }

  if (!added.empty()) {
    {
      std::unique_lock lock(listsMutex_);
      FConnections.insert(FConnections.end(), added.begin(), added.end());
    }
    for (const auto& record : added)
      Adopt(record);
  }
  RemoveMerged(removed, {});
  // The file as merged is the base from now on, so a save that must be repeated (the write
  // failed) merges nothing twice.
  fileConnections_.clear();
  for (const auto& [id, record] : theirs)
    fileConnections_.emplace(id, record->Settings());
  for (const auto& record : updated)
    UpdateConnectionView(record);
}

void TQRVConnectionManager::MergeGroups(const pugi::xml_node& root, AddressBookResult& result) {
  std::map<std::string, std::shared_ptr<TQRVGroup>, std::less<>> theirs;
  std::vector<std::string> fileOrder;
  for (const pugi::xml_node element : root.child(kGroupsElement).children(kGroupElement)) {
    auto group = ReadGroupElement(element);
    if (!group) continue;
    std::string id(TrimmedText(group->FGroupId));
    if (theirs.contains(id)) continue;
    theirs.emplace(id, std::move(group));
    fileOrder.push_back(std::move(id));
  }
  std::map<std::string, std::shared_ptr<TQRVGroup>, std::less<>> ours;
  std::set<std::string, std::less<>> usedParents;  // groups that hold entries or groups
  {
    std::shared_lock lock(listsMutex_);
    for (const auto& group : FGroups) {
      ours.emplace(TrimmedText(group->FGroupId), group);
      usedParents.emplace(group->FParentGroupId);
    }
    for (const auto& record : FConnections)
      usedParents.emplace(record->Settings()->FParentGroupId);
  }
  const auto baseOf = [](const TQRVGroup& group) {
    return BaseGroup{group.FParentGroupId, group.FCaption};
  };

  std::vector<std::shared_ptr<TQRVGroup>> added;
  for (const std::string& id : fileOrder) {
    const std::shared_ptr<TQRVGroup>& their = theirs.at(id);
    const BaseGroup* base = Find(fileGroups_, id);
    const auto* our = Find(ours, id);
    const bool theyChanged = base == nullptr || !(*base == baseOf(*their));
    if (our == nullptr) {
      // Added there, or edited there after this manager deleted it; and a group deleted here
      // comes back when entries or groups taken over lie in it, which would be lost from
      // view without it.
      const bool deletedHere = deletedGroupIds_.contains(id);
      const bool needed = usedParents.contains(their->FGroupId);
      if (!needed && (!theyChanged || (base == nullptr && deletedHere))) continue;
      deletedGroupIds_.erase(id);
      added.push_back(their);
      usedParents.emplace(their->FParentGroupId);
      ++result.takenOverGroups;
      continue;
    }
    if (!theyChanged || baseOf(**our) == baseOf(*their)) continue;
    const bool weChanged = base == nullptr || !(*base == baseOf(**our));
    // A group changed on both sides keeps this manager's caption and place: a group holds
    // nothing of its own that a copy could keep.
    if (weChanged) continue;
    // Moving it must not put it inside its own subtree (the other's tree may differ).
    if (!their->FParentGroupId.empty() && IsChildGroup(id, their->FParentGroupId)) continue;
    (*our)->FParentGroupId = their->FParentGroupId;
    (*our)->FCaption = their->FCaption;
    ++result.updatedGroups;
  }
  // The entries and groups added above may lie in groups added after them in the file.
  for (bool more = true; more;) {
    more = false;
    for (const std::string& id : fileOrder) {
      const std::shared_ptr<TQRVGroup>& their = theirs.at(id);
      if (ours.contains(id) || !usedParents.contains(their->FGroupId) ||
          std::find(added.begin(), added.end(), their) != added.end())
        continue;
      deletedGroupIds_.erase(id);
      added.push_back(their);
      usedParents.emplace(their->FParentGroupId);
      ++result.takenOverGroups;
      more = true;
    }
  }

  // Deleted there and unchanged here: deleted here too once nothing is left in it, which
  // for a deleted subtree holds from the inside out.
  std::vector<std::shared_ptr<TQRVGroup>> candidates;
  for (const auto& [id, base] : fileGroups_) {
    const auto* our = Find(ours, id);
    if (!theirs.contains(id) && our != nullptr && base == baseOf(**our)) candidates.push_back(*our);
  }
  std::vector<std::shared_ptr<TQRVGroup>> removed;
  for (bool more = !candidates.empty(); more;) {
    more = false;
    std::set<std::string, std::less<>> holding;
    {
      std::shared_lock lock(listsMutex_);
      for (const auto& record : FConnections)
        holding.emplace(record->Settings()->FParentGroupId);
      for (const auto& group : FGroups) {
        if (std::find(removed.begin(), removed.end(), group) == removed.end())
          holding.emplace(group->FParentGroupId);
      }
    }
    for (const auto& group : added)
      holding.emplace(group->FParentGroupId);
    for (const auto& group : candidates) {
      if (holding.contains(group->FGroupId) ||
          std::find(removed.begin(), removed.end(), group) != removed.end())
        continue;
      removed.push_back(group);
      ++result.removedGroups;
      more = true;
    }
  }
  if (!added.empty()) {
    std::unique_lock lock(listsMutex_);
    FGroups.insert(FGroups.end(), added.begin(), added.end());
  }
  RemoveMerged({}, removed);
  fileGroups_.clear();
  for (const auto& [id, group] : theirs)
    fileGroups_.emplace(id, baseOf(*group));
}

void TQRVConnectionManager::RemoveMerged(
    const std::vector<std::shared_ptr<TQRVConnection>>& records,
    const std::vector<std::shared_ptr<TQRVGroup>>& groups) {
  if (records.empty() && groups.empty()) return;
  {
    std::unique_lock lock(listsMutex_);
    std::erase_if(FConnections, [&](const auto& record) {
      return std::find(records.begin(), records.end(), record) != records.end();
    });
    std::erase_if(FGroups, [&](const auto& group) {
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    });
  }
  for (const auto& record : records)
    Release(record);
}

}  // namespace qrv
