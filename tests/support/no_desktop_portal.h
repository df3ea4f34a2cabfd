#pragma once
// Qt 6.8 asks the desktop portal over D-Bus as its application starts, and a test program can end
// before the answer comes: the leak checker then reports the pending call's objects, which are
// Qt's. Tests need no portal.
#include <cstdlib>

namespace vxtest {

// Before the application object is made; a value the caller set is kept.
inline void SkipDesktopPortal() {
    ::setenv("QT_NO_XDG_DESKTOP_PORTAL", "1", 0);
}

}  // namespace vxtest
