#pragma once

#include <vector>

#include "math/Matrix4.h"
#include "math/MatrixStack.h"

// The model-view matrix stack computed in our own code, from the OpenGL definitions of
// glRotatef and glTranslatef, in single precision:
// - rotate turns the angle into radians with pi / 180 in double precision, rounds its
//   sine and cosine to float, normalises the axis and builds the OpenGL rotation matrix
//   in float; a zero axis leaves the matrix unchanged (as Mesa does);
// - translate builds the translation matrix;
// - each is multiplied onto the right of the current matrix.
// The current matrix starts as the identity with nothing saved.
class SoftwareMatrixStack : public MatrixStack {
  public:
    void push() override;
    // Restores the matrix that the matching push saved; without one (a stack underflow
    // in OpenGL) the current matrix is left as it is.
    void pop() override;
    void loadIdentity() override;
    void rotate(float angleDegrees, float x, float y, float z) override;
    void translate(float x, float y, float z) override;
    Matrix4 current() const override;

    // The rotation matrix that rotate multiplies on; the identity for a zero axis.
    static Matrix4 rotation(float angleDegrees, float x, float y, float z);
    static Matrix4 translation(float x, float y, float z);

  private:
    Matrix4 matrix = Matrix4::identity();
    std::vector<Matrix4> saved;
};
