// The start of an X server that picks its display number by the lock files, as KWin 5.27 starts
// its XWayland: the lowest number from FIRST without /tmp/.XN-lock; it creates the lock, replaces
// /tmp/.X11-unix/XN with a socket of its own, and when the abstract socket @/tmp/.X11-unix/XN is
// taken it gives N up again, removing the lock and the path socket.
//   lock_picking_server FIRST
// It acts only when the number it picks is FIRST, a display that the calling test started: any
// other number may belong to other work on this machine, so it only names it. Prints "gave up N",
// "took N" (and gave it back), or "picked N, left alone".
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string lockPath(int n) {
    return "/tmp/.X" + std::to_string(n) + "-lock";
}

// A listening socket on NAME; abstract: in the abstract namespace, as "@NAME".
int listenOn(const std::string& name, bool abstract) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t skip = abstract ? 1 : 0;
    std::memcpy(addr.sun_path + skip, name.data(), name.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip + name.size() +
                                            (abstract ? 0 : 1));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 1) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FIRST\n", argv[0]);
        return 2;
    }
    const int first = std::atoi(argv[1]);
    int n = first;
    while (access(lockPath(n).c_str(), F_OK) == 0) ++n;
    if (n != first) {
        std::printf("picked %d, left alone\n", n);
        return 0;
    }

    const std::string lock = lockPath(n);
    const int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (lockFd < 0) {
        std::perror(lock.c_str());
        return 1;
    }
    dprintf(lockFd, "%10d\n", static_cast<int>(getpid()));
    close(lockFd);

    mkdir("/tmp/.X11-unix", 01777);
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    unlink(path.c_str());
    const int pathFd = listenOn(path, false);
    if (pathFd < 0) std::perror(path.c_str());
    const int abstractFd = listenOn(path, true);
    const bool taken = abstractFd < 0 && errno == EADDRINUSE;

    if (abstractFd >= 0) close(abstractFd);
    if (pathFd >= 0) {
        close(pathFd);
        unlink(path.c_str());
    }
    unlink(lock.c_str());
    std::printf(taken ? "gave up %d\n" : "took %d\n", n);
    return pathFd < 0 ? 1 : 0;
}
