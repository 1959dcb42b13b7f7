#include "app/Shell.h"

#include <GL/freeglut.h>

#include <iostream>

#include "console/CommandMenu.h"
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

// Light 0 shines along the world's light vector: a directional light placed opposite to
// it. The model-view matrix is the identity here, so the direction stays fixed in eye
// coordinates for the whole run.
void placeLight(Vector3 lightVector) {
    const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat position[] = {-lightVector.x, -lightVector.y, -lightVector.z, 0.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

}  // namespace

void initGraphics() {
    printBanner();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_FLAT);

    // The first use of the world builds it and so loads the terrain: after the window
    // exists and while the model-view matrix is current.
    World* world = World::instance();
    placeLight(world->getLightVector());

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.5, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void displayCallback() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    World::instance()->runFrame();
    glutSwapBuffers();
}

void reshapeCallback(int width, int height) {
    glViewport(0, 0, width, height);
}

void idleCallback() {
    glutPostRedisplay();
}

void keyboardCallback(unsigned char key, int /*x*/, int /*y*/) {
    if (key != ' ') {
        return;
    }
    CommandMenu(*World::instance(), std::cin, std::cout).run();
}
