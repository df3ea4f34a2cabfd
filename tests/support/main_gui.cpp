// Test main for widget tests: Qt's offscreen platform unless the caller chose another.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt 6.8 asks the desktop portal over D-Bus at start-up; a test ends before the answer comes,
    // and the leak checker then reports the pending call's buffers. Tests need no portal.
    ::setenv("QT_NO_XDG_DESKTOP_PORTAL", "1", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
