#include "foundation/data_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/translation.h"
#include "platform/core/errors.h"

std::string UserFilesPath;
std::string DataPath;

namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// The parts of a name given with backslashes (forward slashes are accepted too).
std::vector<std::string> SplitName(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    return parts;
}

bool IsWanted(const fs::path& path, bool wantFolder) {
    return wantFolder ? IsFolder(path.string()) : IsFile(path);
}

// The entries of `folder` spelled like `part` in another letter case that are folders (or
// files, as asked), in byte order, so the choice does not depend on the order in which the
// file system lists them.
std::vector<std::string> OtherCaseEntries(const fs::path& folder, const std::string& part,
                                          bool wantFolder) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (entry != part && EqualIgnoringCase(entry, part) && IsWanted(it->path(), wantFolder))
            entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The entry of `folder` named `part` regardless of letter case: the exact one, else the first
// other spelling in byte order.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& part,
                                     bool wantFolder) {
    if (IsWanted(folder / part, wantFolder)) return part;
    auto entries = OtherCaseEntries(folder, part, wantFolder);
    if (entries.empty()) return std::nullopt;
    return entries.front();
}

// The path of parts[i..] below `folder` with each entry's actual spelling; the last part is
// matched among the files only, a folder of that name does not count. Every case variant of a
// folder is searched, the exact spelling first, so a file in "Maps" is found beside "maps".
std::optional<fs::path> FindFileBelow(const fs::path& folder, const std::vector<std::string>& parts,
                                      std::size_t i) {
    const bool isLast = i + 1 == parts.size();
    const auto tryEntry = [&](const std::string& entry) -> std::optional<fs::path> {
        if (isLast) return folder / entry;
        return FindFileBelow(folder / entry, parts, i + 1);
    };
    if (IsWanted(folder / parts[i], !isLast))
        if (auto found = tryEntry(parts[i])) return found;
    for (const std::string& entry : OtherCaseEntries(folder, parts[i], !isLast))
        if (auto found = tryEntry(entry)) return found;
    return std::nullopt;
}

std::optional<fs::path> FindFile(const std::string& root, const std::vector<std::string>& parts) {
    if (parts.empty()) return std::nullopt;
    return FindFileBelow(fs::path(root), parts, 0);
}

// Where a file that exists nowhere is to be created: existing folders keep their spelling.
std::string UserFilePathFor(const std::vector<std::string>& parts) {
    fs::path path(UserFilesPath);
    bool folderExists = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool isLast = i + 1 == parts.size();
        if (folderExists && !isLast) {
            if (auto entry = FindEntry(path, parts[i], true)) {
                path /= *entry;
                continue;
            }
            folderExists = false;
        }
        path /= parts[i];
    }
    return path.string();
}

void MakeFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0777);
}  // failure is silent

// A subfolder of the user folder that already exists in another letter case is used as it is.
void MakeUserSubfolder(const std::string& name) {
    if (!FindEntry(fs::path(UserFilesPath), name, true)) MakeFolder(UserFilesPath + name);
}

}  // namespace

void InitDataFolders(const std::string& programFolder) {
    UserFilesPath = programFolder + "UserFiles/";
    DataPath = programFolder + "Data/";
    if (!IsFolder(DataPath)) {
        DataPath = programFolder + "../Game/Data/";
        UserFilesPath = programFolder + "../Game/UserFiles/";
    }
    if (!IsFolder(DataPath)) throw Exception("Data not found");

    MakeFolder(UserFilesPath);
    MakeUserSubfolder("Replays");
    MakeUserSubfolder("Maps");

    LanguageStrings.clear();
    LoadLanguage("DE");
}

void DoneDataFolders() {
    LanguageStrings.clear();
    LanguageStrings.shrink_to_fit();
    DataPath.clear();
    UserFilesPath.clear();
}

std::string ResolveDataFile(const std::string& name) {
    if (name.find("..") != std::string::npos) throw Exception("Invalid Filename");

    const auto parts = SplitName(name);
    for (const std::string* root : {&UserFilesPath, &DataPath})
        if (auto found = FindFile(*root, parts)) return found->string();

    const bool isImage =
        name.size() >= 4 && EqualIgnoringCase(name.substr(name.size() - 4), ".img");
    if (isImage) {
        const std::string base = name.substr(0, name.size() - 4);
        for (const std::string* root : {&UserFilesPath, &DataPath})
            for (const char* ext : {".bmp", ".tga", ".png", ".jpg"})
                if (auto found = FindFile(*root, SplitName(base + ext))) return found->string();
    }
    return UserFilePathFor(parts);
}

std::optional<std::string> FindSubfolder(const std::string& folder, const std::string& name) {
    return FindEntry(folder, name, true);
}
