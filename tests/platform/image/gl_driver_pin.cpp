// Mesa's driver keeps a few small allocations for the life of the process and is unloaded at
// exit, so LeakSanitizer would report them from an unknown module. Pinning the driver keeps its
// frames readable, and the suppressions below name them: leaks in our own code still fail.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "tests/platform/image/gl_test_context.h"

namespace gltest {

void PinDriverLibraries() {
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

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:kms_swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\nleak:"
           "libglapi.so\n";
}
