#include <GL/freeglut.h>

#include "app/Shell.h"

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitWindowSize(600, 400);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Avast ye corvantry, plunder yon landlubbers off the port beam");

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(idleCallback);
    glutKeyboardFunc(keyboardCallback);

    initGraphics();
    glutMainLoop();
    return 0;
}
