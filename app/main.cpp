#include <GL/freeglut.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/ProgramArguments.h"
#include "app/ProgramWindow.h"
#include "app/Shell.h"
#include "world/World.h"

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
    // The usage text needs no display.
    if (programHelpAsked(argc, argv)) {
        std::cout << programUsage() << std::flush;
        return 0;
    }
    // Without a display the toolkit would stop with a message of its own; say what to do
    // instead. A display that is named but cannot be opened is still reported by the toolkit.
    if (!displayNamed(argc, argv)) {
        std::cerr
            << "trundleball: no display (DISPLAY is empty or not set); to run it without one, "
               "use Xvfb, for example: xvfb-run -a ./run"
            << std::endl;
        return 1;
    }

    // The toolkit takes its own options out of the command line; what is left is ours,
    // read before the window opens so that a wrong command line opens none.
    initToolkit(argc, argv);
    const ProgramCommandLine outcome =
        parseProgramCommandLine(argc, argv, std::cout, std::cerr);
    if (!outcome.arguments) {
        return outcome.exitStatus;
    }
    if (outcome.arguments->meshPath) {
        World::chooseMeshFile(*outcome.arguments->meshPath);
    }
    openProgramWindow("Avast ye corvantry, plunder yon landlubbers off the port beam");

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(idleCallback);
    glutKeyboardFunc(keyboardCallback);

    initGraphics();
    glutMainLoop();
    return 0;
}
