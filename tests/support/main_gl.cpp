// Test main for OpenGL tests: they need a real X display (the test run's Xvfb) and Mesa.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    // Qt 6.8 asks the desktop portal over D-Bus at start-up; a test ends before the answer comes,
    // and the leak checker then reports the pending call's buffers. Tests need no portal.
    ::setenv("QT_NO_XDG_DESKTOP_PORTAL", "1", 0);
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
