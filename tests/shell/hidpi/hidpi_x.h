#pragma once
// What the X server itself says about a window, without Xlib's macros in the tests.
#include <QSize>

// The size of the native window in the server's (device) pixels; empty when it cannot be read.
QSize NativeWindowSize(unsigned long window);
