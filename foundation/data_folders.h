#pragma once
// The user folder (searched first, written to) and the shipped data folder beside the program.
#include <optional>
#include <string>

// Full paths ending in '/', fixed by InitDataFolders and cleared by DoneDataFolders.
extern std::string UserFilesPath;
extern std::string DataPath;

// Start-up: fixes both folders from the program folder (ending in '/'), creates the user folder
// with its Replays and Maps subfolders, and loads the "DE" translation table.
// Raises "Data not found" when no Data folder exists.
void InitDataFolders(const std::string& programFolder);
// Shut-down: frees the translation table and clears both paths.
void DoneDataFolders();

// Maps a relative data-file name with backslashes ("maps\x.vxm") to a full path: the user folder
// before the data folder, image substitutes for ".img" names, otherwise into the user folder.
// Every component matches regardless of letter case. Raises "Invalid Filename" for "..".
std::string ResolveDataFile(const std::string& name);

// The subfolder of `folder` named `name` regardless of letter case, with its actual spelling: the
// exact spelling when it exists, else the first other spelling in byte order.
std::optional<std::string> FindSubfolder(const std::string& folder, const std::string& name);
