// Test main for widget tests: Qt's offscreen platform unless the caller chose another.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

#include "tests/support/no_desktop_portal.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vxtest::SkipDesktopPortal();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
