#include "support/GlContext.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>

void ensureGlContext() {
    static bool created = false;
    if (created) {
        return;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::cerr << "this test needs a display; run it under xvfb-run -a" << std::endl;
        std::abort();
    }
    int argc = 1;
    char name[] = "gl_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitWindowSize(600, 400);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("gl_tests");
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    created = true;
}
