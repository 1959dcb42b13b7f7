#include "app/RenderingState.h"

#include <GL/glu.h>

#include "math/Vector3.h"

namespace {

// Light 0 shines along the light vector: a directional light placed opposite to it. The
// model-view matrix is the identity here, so the direction stays fixed in eye coordinates.
void placeLight(const Vector3& lightVector) {
    const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat position[] = {-lightVector.x, -lightVector.y, -lightVector.z, 0.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
}

}  // namespace

void setRenderingState(const Vector3& lightVector) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_FLAT);

    placeLight(lightVector);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.5, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}
