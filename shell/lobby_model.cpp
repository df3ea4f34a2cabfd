#include "shell/lobby_model.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "foundation/data_folders.h"

namespace lobby {
namespace {

namespace fs = std::filesystem;

const std::string kMapExtension = ".vxm";

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

bool EndsWithIgnoringCase(const std::string& s, const std::string& lowerSuffix) {
    return s.size() >= lowerSuffix.size() &&
           Lower(s.substr(s.size() - lowerSuffix.size())) == lowerSuffix;
}

}  // namespace

std::string MapEntryName(const std::string& fileName) {
    return EndsWithIgnoringCase(fileName, kMapExtension)
               ? fileName.substr(0, fileName.size() - kMapExtension.size())
               : fileName;
}

std::vector<std::string> FolderMapEntries(const fs::path& folder) {
    std::vector<std::string> files;
    // The "Maps" subfolder in whatever case it is spelled, as data-file names are resolved.
    const std::optional<std::string> maps = FindSubfolder(folder.string(), "Maps");
    if (!maps) return {};
    std::error_code ec;
    for (fs::directory_iterator it(folder / *maps, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        // A link counts as what it points to; a dangling one is no file. A name with ".." is
        // one the game refuses to load, so it is not offered.
        if (EndsWithIgnoringCase(name, kMapExtension) && name.find("..") == std::string::npos &&
            fs::is_regular_file(it->path(), kindError))
            files.push_back(name);
    }
    // Case-insensitive order first; names that differ only in case keep a fixed order.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    std::vector<std::string> entries;
    entries.reserve(files.size());
    for (const std::string& f : files) entries.push_back(MapEntryName(f));
    return entries;
}

std::vector<std::string> LobbyMapEntries(const std::string& dataPath, const std::string& userPath) {
    std::vector<std::string> entries = FolderMapEntries(dataPath);
    const std::vector<std::string> user = FolderMapEntries(userPath);
    entries.insert(entries.end(), user.begin(), user.end());
    return entries;
}

}  // namespace lobby
