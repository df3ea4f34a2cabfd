#include "control/replay_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/errors.h"

namespace {

// Advisory locks stand in for the share modes: a writer holds the file alone, readers share it
// (TReadFile takes the readers' lock).
bool Lock(int fd, int how) {
    while (flock(fd, how | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, TMode Mode) : Name(FileName) {
    if (Mode == TMode::Create) {
        // Non-blocking opens: a pipe in the file's place is refused instead of waited on.
        // Truncate only once the lock is held, so a file in use elsewhere is left whole.
        Fd = open(FileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (Fd < 0) throw EFCreateError(FileName);
        struct stat st {};
        if (fstat(Fd, &st) != 0 || !Lock(Fd, LOCK_EX) ||
            (S_ISREG(st.st_mode) && ftruncate(Fd, 0) != 0)) {
            close(Fd);
            Fd = -1;
            throw EFCreateError(FileName);
        }
    } else {
        Reader.emplace(FileName, MaxReplayFileSize, TReadFile::TShare::DenyWrite);
        Fd = Reader->Fd();
    }
}

TFileStream::~TFileStream() {
    if (Fd >= 0 && !Reader) close(Fd);
}

void TFileStream::WriteBuffer(const void* Buffer, std::size_t Count) {
    const auto* p = static_cast<const char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = pwrite(Fd, p + done, Count - done, Pos + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
    Pos += static_cast<std::int64_t>(Count);
}

void TFileStream::ReadBuffer(void* Buffer, std::size_t Count) {
    auto* p = static_cast<char*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = pread(Fd, p + done, Count - done, Pos + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EReadError();
        done += static_cast<std::size_t>(n);
    }
    Pos += static_cast<std::int64_t>(Count);
}

std::int64_t TFileStream::Size() const {
    struct stat st {};
    if (fstat(Fd, &st) != 0) throw EReadError();
    // A file read is read within its bound, even one that grows meanwhile.
    return Reader ? std::min<std::int64_t>(st.st_size, MaxReplayFileSize) : st.st_size;
}
