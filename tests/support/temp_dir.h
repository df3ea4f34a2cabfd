#pragma once
#include <filesystem>
#include <string>

namespace vxtest {

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Creates the file (and its parent folders) with the given bytes; returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::filesystem::path mkdir(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);

}  // namespace vxtest
