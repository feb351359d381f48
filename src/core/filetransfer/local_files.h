// The local side of the file manager and the copy engine: entries for local files, folder
// listings, the drive list, and the expansion of a selection into every file and folder
// below it. Local paths are UTF-8 with "/" as the delimiter; folders end with it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filetransfer/file_entry.h"
#include "core/platform/file_status.h"

namespace qrv {

// Called for each entry CollectTree meets, before the entry is built: the entry and the
// folder it is in (a progress display shows the path).
using CollectCallback =
    std::function<void(const platform::FolderEntry& found, const std::string& folder)>;

// Fills the entry from a folder entry: FileName = prefix + name, the dates, the attribute
// letters ("R" when the owner may not write, "H" for a name beginning with "."), item type
// -2 for a folder, else -1 with the size. False for anything that is neither a file nor a
// folder (devices, pipes and sockets have no place in a transfer).
bool FillFileFromSearch(std::string_view prefix, TQRVFile& entry,
                        const platform::FolderEntry& found);

// Looks the path up and fills the entry with FillFileFromSearch, the folder part of the path
// (with its delimiter) as the prefix. False when the path is not found or ends with a
// delimiter.
bool LoadFileInfo(std::string_view path, TQRVFile& entry);

// Appends every entry below the folder (which ends with a delimiter), depth first: each
// folder right before its contents. Entries that cannot be described are dropped. Folders
// reached through a symbolic link are listed but not entered, so a link cannot make the walk
// loop or carry a move's delete outside the tree the user chose.
void CollectTree(const std::string& folder, std::vector<TQRVFile>& list,
                 const CollectCallback& callback = {});

// The result becomes the selection (same order), followed by the expansion of every folder
// of the selection, in selection order; a folder that cannot be read adds nothing. True
// when the result is not empty.
bool BuildFileList(const std::vector<TQRVFile>& selection, std::vector<TQRVFile>& result,
                   const CollectCallback& callback = {});

// The roots of all local drives: "/" and the mount points of other file systems.
bool GetLogicalDriveList(std::vector<std::string>& roots);

// Clears the list. An empty path counts as ":COMPUTER:", which yields one entry per drive
// (FileName its root, ItemType its kind). Any other path must be a folder ending with a
// delimiter: the parent entry ".." first, then every entry of the folder with the path as
// prefix. False for a path that is not such a folder.
bool ListDirectory(std::string_view path, std::vector<TQRVFile>& list);

}  // namespace qrv
