// The ball's drawing, in the drawing library: the physics that moves it needs no GL.

#include "physics/Ball.h"

#include <GL/freeglut.h>

namespace {

// The sphere's tessellation: slices around the vertical axis and stacks along it.
constexpr int sphereSlices = 20;
constexpr int sphereStacks = 20;

}  // namespace

void Ball::installPainter() {
    painter = [](const Ball& ball) { ball.paint(); };
}

void Ball::paint() const {
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // Move to the centre; the translation stays on the matrix; the frame cycle reloads it.
    glTranslatef(position.x, position.y, position.z);

    // Opaque white front faces.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);

    glutSolidSphere(static_cast<double>(radius), sphereSlices, sphereStacks);
}
