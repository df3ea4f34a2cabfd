// Test main for the game at a device pixel ratio above 1 (VX_HIDPI_RATIO, 2 unless set), on the
// X server of the test's own that DISPLAY names, with a screen big enough for the game window at
// that ratio.
// VX_HIDPI_BY chooses how the desktop asks for the ratio: "scale" sets QT_SCALE_FACTOR, "xft"
// gives the server the resource Xft.dpi of 96 times the ratio, as GNOME and KDE do (192 at
// 200 %; Qt reads it from the root window at start).
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/shell/hidpi/hidpi_x.h"

// After Qt and GoogleTest: Xlib's macros would break theirs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "tests/support/no_desktop_portal.h"

namespace {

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

    // The X server is the test's own (own_display.sh), started with -noreset: the root
    // window's resources must outlive the client that sets them.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "no X server of its own: run under own_display.sh\n");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                          "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
        ::unsetenv(v);
    if (how == "scale") ::setenv("QT_SCALE_FACTOR", ratio.c_str(), 1);
    if (how == "xft" && !SetXftDpi(display, static_cast<int>(std::lround(96 * std::stod(ratio))))) {
        std::fprintf(stderr, "could not set Xft.dpi\n");
        return 1;
    }

    vxtest::SkipDesktopPortal();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
