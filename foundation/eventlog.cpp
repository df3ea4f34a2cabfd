#include "foundation/eventlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/data_folders.h"
#include "platform/core/errors.h"

std::string CurrentStep;

// The file always holds every line logged so far. Rewriting it whole on every call would make
// each frame's line cost grow with the length of the game, so the file stays open and only the
// lines not yet on disk are appended. It is rewritten whole only when it has to be: on the first
// write of the run, and when the file at the path is no longer the one we hold open.
namespace {

struct LogState {
    std::vector<std::string> lines;
    std::size_t linesOnDisk = 0;
    off_t bytesOnDisk = 0;
    int fd = -1;
    std::string path;  // the path the open file was created at
};

LogState state;

std::string LogFileName() {
    return UserFilesPath + "log.txt";
}

void CloseFile() {
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
    state.linesOnDisk = 0;
    state.bytesOnDisk = 0;
}

// True while the open file is still the one the path names, holding just what we wrote
// (not deleted, replaced or rewritten by someone else).
bool FileStillAtPath() {
    struct stat atPath {
    }, held{};
    if (state.fd < 0 || state.path != LogFileName()) return false;
    if (::stat(state.path.c_str(), &atPath) != 0 || ::fstat(state.fd, &held) != 0) return false;
    return atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino &&
           held.st_size == state.bytesOnDisk;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Brings the file up to date with `state.lines`.
void SaveLog() {
    if (!FileStillAtPath()) {
        CloseFile();
        const std::string path = LogFileName();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw EFCreateError(path);
        state.fd = fd;
        state.path = path;
    }
    std::string pending;
    for (std::size_t i = state.linesOnDisk; i < state.lines.size(); ++i) {
        pending += state.lines[i];
        pending += "\r\n";
    }
    if (!WriteAll(state.fd, pending)) {
        // Part of the batch may be on disk; the next call starts the file afresh.
        CloseFile();
        throw EWriteError();
    }
    state.linesOnDisk = state.lines.size();
    state.bytesOnDisk += static_cast<off_t>(pending.size());
}

}  // namespace

const std::vector<std::string>& LogLines() {
    return state.lines;
}

void Log(const std::string& category, std::uint8_t level, const std::string& msg) {
    std::string line;
    line.reserve(category.size() + CurrentStep.size() + msg.size() + 6);
    line += category;
    line += '\t';
    line += std::to_string(level);
    line += '\t';
    line += CurrentStep;
    line += '\t';
    line += msg;
    state.lines.push_back(std::move(line));
    SaveLog();
}

void InitEventLog() {
    CloseFile();
    state.lines.clear();
}

void DoneEventLog() {
    struct Release {
        ~Release() {
            CloseFile();
            state.lines.clear();
            state.lines.shrink_to_fit();
        }
    } release;
    SaveLog();
}
