#pragma once
// Mesa's driver keeps a few small allocations for the life of the process and is unloaded at
// exit, so LeakSanitizer would report them from an unknown module. Pinning the driver keeps its
// frames readable, so suppressions can name them (gl_driver_pin.cpp has the tests' list).
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace gltest {

// Keeps the loaded OpenGL driver in memory until exit.
inline void PinDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "/dri/") || std::strstr(name, "libLLVM") ||
                         std::strstr(name, "mesa") || std::strstr(name, "libglapi")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace gltest
