#include "app/Shell.h"

#include <GL/freeglut.h>

#include <iostream>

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
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_FLAT);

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
    glutSwapBuffers();
}

void reshapeCallback(int width, int height) {
    glViewport(0, 0, width, height);
}

void idleCallback() {
    glutPostRedisplay();
}

void keyboardCallback(unsigned char /*key*/, int /*x*/, int /*y*/) {}
