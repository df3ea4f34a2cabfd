/*
 * Opens files by name without blocking, keeps only regular files within a size bound, optionally
 * takes a shared flock, and reads with pread. TReadFile owns and moves the descriptor;
 * ReadWholeFile and ReadWholeFileBytes open, read and close in one call.
 */
#include "platform/core/read_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// No regular file at the name: nothing there, or something else than a file. Asked only after
// a failed open, to tell an optional file's absence from a file that cannot be opened.
bool NoRegularFileAt(const std::string& fileName) {
    struct stat st {};
    // A stat that fails for another reason, such as EACCES, counts as a file being there, so the
    // caller raises the open error.
    if (::stat(fileName.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISREG(st.st_mode);
}

}  // namespace

EFileTooLarge::EFileTooLarge(const std::string& fileName, std::uint64_t maxSize)
    : EFOpenError(fileName), maxSize_(maxSize) {}

TReadFile::TReadFile(const std::string& FileName, std::uint64_t MaxSize, TShare Share) {
    Open(FileName, MaxSize, Share, false);
}

std::optional<TReadFile> TReadFile::OpenIfFile(const std::string& FileName, std::uint64_t MaxSize,
                                               TShare Share) {
    TReadFile file;
    if (!file.Open(FileName, MaxSize, Share, true)) return std::nullopt;
    return file;
}

bool TReadFile::Open(const std::string& FileName, std::uint64_t MaxSize, TShare Share,
                     bool Optional) {
    fileName_ = FileName;
    // O_NONBLOCK only matters for what is not a regular file, which is refused below; on a
    // regular file reads behave as without it.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // After a failed open, stat tells an absent file from one that cannot be opened; stat
        // follows links, so a link to a folder also counts as absent.
        if (Optional && NoRegularFileAt(FileName)) return false;
        throw EFOpenError(FileName);
    }
    struct stat st {};
    // fstat on the descriptor checks the file actually opened, even if the name is replaced after
    // the open.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        throw EFOpenError(FileName);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (Optional) return false;
        throw EFOpenError(FileName);
    }
    // The size is taken once here; a file that grows later still yields only size_ bytes from
    // ReadAll.
    if (static_cast<std::uint64_t>(st.st_size) > MaxSize) {
        ::close(fd);
        throw EFileTooLarge(FileName, MaxSize);
    }
    if (Share == TShare::DenyWrite) {
        int locked;
        // LOCK_NB makes a conflicting exclusive flock fail at once, and only EINTR is retried;
        // flock is advisory, so it holds off only writers that lock too.
        while ((locked = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            ::close(fd);
            throw EFOpenError(FileName);
        }
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

TReadFile::~TReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The moved-from object keeps -1, so its destructor closes nothing.
TReadFile::TReadFile(TReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      fileName_(std::move(other.fileName_)) {}

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        fileName_ = std::move(other.fileName_);
    }
    return *this;
}

std::size_t TReadFile::ReadAt(void* Buffer, std::size_t Count, std::uint64_t Offset) const {
    auto* p = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        // pread leaves the descriptor's position alone; after a first read of 60 of 100 bytes, the
        // next asks for 40 at Offset + 60.
        const ssize_t n = ::pread(fd_, p + done, Count - done, static_cast<off_t>(Offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EReadError();
        // Zero bytes means end of file: the shorter count is returned, not an error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TReadFile::ReadExactly(char* Buffer, std::size_t Count) const {
    // A file truncated since the open yields fewer bytes than size_ and raises EReadError.
    if (ReadAt(Buffer, Count, 0) != Count) throw EReadError();
}

std::string TReadFile::ReadAll() const {
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    ReadExactly(bytes.data(), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> TReadFile::ReadAllBytes() const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    ReadExactly(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return bytes;
}

std::string ReadWholeFile(const std::string& FileName, std::uint64_t MaxSize,
                          TReadFile::TShare Share) {
    return TReadFile(FileName, MaxSize, Share).ReadAll();
}

std::vector<std::uint8_t> ReadWholeFileBytes(const std::string& FileName, std::uint64_t MaxSize,
                                             TReadFile::TShare Share) {
    return TReadFile(FileName, MaxSize, Share).ReadAllBytes();
}
