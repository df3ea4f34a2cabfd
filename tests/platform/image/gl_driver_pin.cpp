// The GL tests' leak suppressions: the pinned driver's own allocations (gl_driver_pin.h), while
// leaks in our own code still fail.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\nleak:"
           "libglapi.so\n";
}
