/*
 * Builds the odd things that can stand where a program expects a file, and runs reads of them
 * under a watchdog thread. PutFileKind replaces whatever is at a path with one TFileKind and
 * throws when it cannot. WatchedRead runs the reader on the calling thread and records any
 * std::exception it raises. If the read has not ended within the limit, the watchdog ends the
 * whole process. PrintRow and KindName turn a reader, a kind and a result into one line of the
 * run's table.
 */
#include "tests/support/odd_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/slowdown.h"

namespace vxtest {

namespace fs = std::filesystem;

const char* KindName(TFileKind kind) {
    switch (kind) {
        case TFileKind::Fifo:
            return "FIFO";
        case TFileKind::Folder:
            return "folder";
        case TFileKind::LinkToDevZero:
            return "link to /dev/zero";
        case TFileKind::OverBound:
            return "file over the bound";
        case TFileKind::Regular:
            return "regular file";
    }
    // This is reached only for a value outside the five enumerators.
    return "?";
}

void PutFileKind(const fs::path& path, TFileKind kind, std::uint64_t bound,
                 const std::string& content) {
    fs::create_directories(path.parent_path());
    // Removing first lets a FIFO, a folder or a link from an earlier call be replaced by any kind.
    // The Folder and link cases signal failure through the filesystem library's own exceptions.
    fs::remove_all(path);
    const auto fail = [&](const char* what) {
        throw std::runtime_error(std::string(what) + " " + path.string());
    };
    switch (kind) {
        case TFileKind::Fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) fail("mkfifo");
            break;
        case TFileKind::Folder:
            fs::create_directory(path);
            break;
        case TFileKind::LinkToDevZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case TFileKind::OverBound:
        case TFileKind::Regular: {
            // OverBound and Regular both open with O_TRUNC; only what follows differs.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) fail("open");
            bool ok = true;
            if (kind == TFileKind::OverBound)
                ok = ::ftruncate(fd, static_cast<off_t>(bound + 1)) == 0;
            else
                ok = ::write(fd, content.data(), content.size()) ==
                     static_cast<ssize_t>(content.size());
            ::close(fd);
            if (!ok) fail("write");
            break;
        }
    }
}

TReadResult WatchedRead(const std::string& reader, TFileKind kind,
                        const std::function<void()>& read) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // The predicate form handles a notify that comes before the wait begins and also ignores
    // spurious wakeups. done is read and written only under m.
    std::thread watch([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, LimitSeconds(10), [&] { return done; })) {
            std::fprintf(stderr, "FAILED: %s on a %s has not ended after %d s\n", reader.c_str(),
                         KindName(kind), 10 * Slowdown);
            std::fflush(stderr);
            // The reader cannot be stopped from this thread, so _Exit ends the process at once,
            // without destructors or exit handlers. The message gives the limit already multiplied
            // by Slowdown.
            std::_Exit(1);
        }
    });
    TReadResult result;
    try {
        // The read runs on the calling thread, and only a std::exception is turned into a result.
        read();
    } catch (const std::exception& e) {
        result.Raised = true;
        result.Message = e.what();
    }
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    // Joining before return matters because the watcher captures the locals above by reference.
    watch.join();
    return result;
}

void PrintRow(const std::string& reader, TFileKind kind, const TReadResult& result) {
    // A read that raised nothing is shown as "read"; otherwise the exception's message stands in
    // the third column.
    std::printf("| %s | %s | %s |\n", reader.c_str(), KindName(kind),
                result.Raised ? result.Message.c_str() : "read");
}

}  // namespace vxtest
