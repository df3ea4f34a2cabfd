#pragma once
// Both programs are X clients, under XWayland on a Wayland desktop. As native Wayland clients a
// minimised game window would wait in every buffer swap for frame callbacks that the compositor
// no longer sends, every window position would be ignored, and Qt would draw its own frames.
#include <QtGlobal>

namespace vxapp {

// Called before the application object exists. A platform the user names with QT_QPA_PLATFORM
// is kept; a -platform argument still wins, as Qt reads it after the variable. No fallback list
// ("xcb;wayland"): without an X display the program ends with Qt's message about its X plugin
// rather than running as a native Wayland client.
inline void PreferXPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace vxapp
