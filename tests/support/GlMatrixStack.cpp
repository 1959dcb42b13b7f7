/*
 * Passes each operation straight to the matrix stack of the current OpenGL context and keeps no
 * matrix of its own.
 */
#include "support/GlMatrixStack.h"

#include <GL/gl.h>

void GlMatrixStack::push() {
    glPushMatrix();
}

void GlMatrixStack::pop() {
    glPopMatrix();
}

void GlMatrixStack::loadIdentity() {
    glLoadIdentity();
}

void GlMatrixStack::rotate(float angleDegrees, float x, float y, float z) {
    glRotatef(angleDegrees, x, y, z);
}

void GlMatrixStack::translate(float x, float y, float z) {
    glTranslatef(x, y, z);
}

Matrix4 GlMatrixStack::current() const {
    Matrix4 result;
    // Fills m with 16 floats in column-major order, reading the model-view matrix even when
    // another matrix mode is current.
    glGetFloatv(GL_MODELVIEW_MATRIX, result.m);
    return result;
}
