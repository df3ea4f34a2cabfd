// The GL tests' leak suppressions: the pinned driver's own allocations (gl_driver_pin.h), while
// leaks in our own code still fail. libdbus 1.16 loses a read buffer in Qt's D-Bus thread when it
// looks for the session bus, which the tests run without; the leak checker's stack of it ends in
// an unnamed frame of that library, so the library's name is the narrowest that holds it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\nleak:"
           "libglapi.so\nleak:libdbus-1.so\n";
}
