#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/ProgramWindow.h"
#include "app/Shell.h"

namespace {

// The toolkit takes its display from the DISPLAY variable or from a "-display" argument.
bool displayNamed(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0') {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display the toolkit would stop with a message of its own; say what to do
    // instead. A display that is named but cannot be opened is still reported by the toolkit.
    if (!displayNamed(argc, argv)) {
        std::cerr
            << "trundleball: no display (DISPLAY is empty or not set); to run it without one, "
               "use Xvfb, for example: xvfb-run -a ./run"
            << std::endl;
        return 1;
    }

    createProgramWindow(argc, argv,
                        "Avast ye corvantry, plunder yon landlubbers off the port beam");

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(idleCallback);
    glutKeyboardFunc(keyboardCallback);

    initGraphics();
    glutMainLoop();
    return 0;
}
