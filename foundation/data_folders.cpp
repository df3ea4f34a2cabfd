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

// The entry of `folder` named `part` regardless of letter case that is a folder (or a file, as
// asked). An exact match wins; among entries that differ only in case, the one first in byte
// order is taken, so the choice does not depend on the order in which the file system lists them.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& part,
                                     bool wantFolder) {
    const auto isWanted = [wantFolder](const fs::path& p) {
        return wantFolder ? IsFolder(p.string()) : IsFile(p);
    };
    if (isWanted(folder / part)) return part;
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualIgnoringCase(entry, part) && (!best || entry < *best) && isWanted(it->path()))
            best = entry;
    }
    return best;
}

// The path of `parts` below `root` with each entry's actual spelling; the last part is matched
// among the files only, a folder of that name does not count.
std::optional<fs::path> FindFile(const std::string& root, const std::vector<std::string>& parts) {
    if (parts.empty()) return std::nullopt;
    fs::path path(root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool isLast = i + 1 == parts.size();
        auto entry = FindEntry(path, parts[i], !isLast);
        if (!entry) return std::nullopt;
        path /= *entry;
    }
    return path;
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
    MakeFolder(UserFilesPath + "Replays");
    MakeFolder(UserFilesPath + "Maps");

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
