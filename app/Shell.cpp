#include "app/Shell.h"

#include <GL/freeglut.h>

#include <iostream>
#include <new>

#include "app/RenderingState.h"
#include "console/CommandMenu.h"
#include "console/StandardInput.h"
#include "math/Vector3.h"
#include "world/World.h"

namespace {

void printBanner() {
    const char* const lines[] = {
        "Welcome to the Ye Olde Corvantry trundleball collision",
        "prototype.  At any time during the execution of this prototype,",
        "press the space bar to stop execution and reset the program",
        "parameters.",
        "",
        "",
    };
    for (const char* line : lines) {
        std::cout << line << std::endl;
    }
}

}  // namespace

void initGraphics() {
    printBanner();
    // The first use of the world builds it and so loads the terrain: after the window
    // exists and before the first frame.
    World* world = World::instance();
    setRenderingState(world->getLightVector(), world->getNearPlane(), world->getFarPlane());
    // The first frame's time step counts from here, not from the start of the process:
    // the loading is not fed to the physics as one huge step.
    world->startClock();
}

void displayCallback() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    try {
        World::instance()->runFrame();
    } catch (const std::bad_alloc&) {
        World::exitForMemory();
    }
    glutSwapBuffers();
}

// The viewport fills the window and the perspective takes its proportions, so a resized
// window shows more or less of the scene instead of stretching it.
void reshapeCallback(int width, int height) {
    glViewport(0, 0, width, height);
    const World* world = World::instance();
    setProjection(width, height, world->getNearPlane(), world->getFarPlane());
}

void idleCallback() {
    glutPostRedisplay();
}

void keyboardCallback(unsigned char key, int /*x*/, int /*y*/) {
    if (key != ' ') {
        return;
    }
    try {
        // On a terminal the menu reads again after a Ctrl-D at an earlier opening, and
        // reads only what is typed from now on.
        StandardInput::prepareForMenu(std::cin);
        CommandMenu(*World::instance(), std::cin, std::cout).run();
    } catch (const std::bad_alloc&) {
        World::exitForMemory();
    }
}
