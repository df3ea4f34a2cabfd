// Test main for the game at a device pixel ratio above 1 (VX_HIDPI_RATIO, 2 unless set), on an X
// server of the test's own with a screen big enough for the game window at that ratio.
// VX_HIDPI_BY chooses how the desktop asks for the ratio: "scale" sets QT_SCALE_FACTOR, "xft"
// gives the server the resource Xft.dpi of 96 times the ratio, as GNOME and KDE do (192 at
// 200 %; Qt reads it from the root window at start).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/shell/hidpi/hidpi_x.h"

// After Qt and GoogleTest: Xlib's macros would break theirs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// An Xvfb that picks a free display number itself (-displayfd) and dies with this process.
// -noreset: the root window's resources must outlive the client that sets them.
class TOwnServer {
public:
    bool Start(const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes once the server accepts clients; end of file if it failed.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

bool SetXftDpi(const std::string& display, int dpi) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

}  // namespace

QSize NativeWindowSize(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    const bool ok = XGetGeometry(d, window, &root, &x, &y, &w, &h, &border, &depth) != 0;
    XCloseDisplay(d);
    return ok ? QSize(static_cast<int>(w), static_cast<int>(h)) : QSize();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    const char* by = std::getenv("VX_HIDPI_BY");
    const std::string how = by ? by : "scale";
    if (how != "scale" && how != "xft") {
        std::fprintf(stderr, "VX_HIDPI_BY must be scale or xft\n");
        return 1;
    }
    ::setenv("VX_HIDPI_RATIO", "2", 0);
    const std::string ratio = std::getenv("VX_HIDPI_RATIO");

    TOwnServer server;
    // The game window is 696 x 480 logical pixels at 309, 256: at a ratio of 2 it reaches to
    // 2010 x 1472 device pixels.
    if (!server.Start("2048x1536x24")) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    ::setenv("DISPLAY", server.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                          "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
        ::unsetenv(v);
    if (how == "scale") ::setenv("QT_SCALE_FACTOR", ratio.c_str(), 1);
    if (how == "xft" &&
        !SetXftDpi(server.Name(), static_cast<int>(std::lround(96 * std::stod(ratio))))) {
        std::fprintf(stderr, "could not set Xft.dpi\n");
        server.Stop();
        return 1;
    }

    int rc = 1;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    server.Stop();
    return rc;
}
