#pragma once

#include "math/MatrixStack.h"

// The model-view matrix stack of the graphics library itself: push, pop, loadIdentity,
// rotate and translate call glPushMatrix, glPopMatrix, glLoadIdentity, glRotatef and
// glTranslatef, and current reads glGetFloatv(GL_MODELVIEW_MATRIX). Needs a current
// graphics context (ensureGlContext) with the model-view matrix as the current mode.
class GlMatrixStack : public MatrixStack {
  public:
    void push() override;
    void pop() override;
    void loadIdentity() override;
    void rotate(float angleDegrees, float x, float y, float z) override;
    void translate(float x, float y, float z) override;
    Matrix4 current() const override;
};
