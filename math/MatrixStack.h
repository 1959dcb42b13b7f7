#pragma once

#include "math/Matrix4.h"

// The few operations of OpenGL's model-view matrix stack that the triangle frames are
// built with. SoftwareMatrixStack computes them in our own code from the OpenGL
// definitions of glRotatef and glTranslatef, so that triangles can be built with no
// window; the tests also run the same construction on the graphics library's own stack.
class MatrixStack {
  public:
    virtual ~MatrixStack() = default;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual void loadIdentity() = 0;
    // Multiplies a rotation by angleDegrees about the axis (x, y, z), which is normalised
    // first, onto the right of the current matrix.
    virtual void rotate(float angleDegrees, float x, float y, float z) = 0;
    // Multiplies a translation by (x, y, z) onto the right of the current matrix.
    virtual void translate(float x, float y, float z) = 0;
    virtual Matrix4 current() const = 0;
};
