// Test main for OpenGL tests: they need a real X display (the test run's Xvfb) and Mesa.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

#include "tests/support/no_desktop_portal.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    vxtest::SkipDesktopPortal();
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DISPLAY")) {
        // Listing tests must still work without a display; running them needs one.
        if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
        std::fprintf(stderr, "OpenGL tests need an X display (DISPLAY is unset)\n");
        return 1;
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
