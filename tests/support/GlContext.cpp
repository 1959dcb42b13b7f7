#include "support/GlContext.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/ProgramWindow.h"

namespace {

// Keeps the graphics driver that the context loaded (Mesa's *_dri.so) mapped until the
// process ends. Otherwise it is unloaded at exit before the leak checker runs, and the
// allocations it keeps for the life of the process show up as leaks in an unknown
// module, which no suppression can name.
void pinGraphicsDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            if (std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

}  // namespace

void ensureGlContext() {
    static bool created = false;
    if (created) {
        return;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::cerr << "this test needs a display; run it under xvfb-run -a" << std::endl;
        std::abort();
    }
    createProgramWindow("gl_tests");
    pinGraphicsDriver();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    created = true;
}
