#pragma once
// The lobby's rules without a window: which maps it offers, in which order, under which names.
#include <filesystem>
#include <string>
#include <vector>

namespace lobby {

// The entry a map file is listed under: its name without the extension ".vxm" (in any case), so
// "a.b.vxm" gives "a.b", the name under which the game loads that file again.
std::string MapEntryName(const std::string& fileName);

// The entries of one folder's "Maps" subfolder (found regardless of letter case): every plain
// file whose name ends in ".vxm" in any case, hidden ones included, sorted by name ignoring
// case; none whose name holds "..", which the game does not load. A folder without a Maps
// subfolder gives none.
std::vector<std::string> FolderMapEntries(const std::filesystem::path& folder);

// The map list as the lobby shows it: the data folder's entries, then the user folder's. A map
// present in both folders is listed twice.
std::vector<std::string> LobbyMapEntries(const std::string& dataPath, const std::string& userPath);

}  // namespace lobby
