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

// The vertical field of view, degrees, and the aspect ratio of the window as it opens.
constexpr double fieldOfViewDegrees = 45.0;
constexpr double firstAspectRatio = 1.5;

void loadPerspective(double aspect, double nearPlane, double farPlane) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void setRenderingState(const Vector3& lightVector, double nearPlane, double farPlane) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_FLAT);

    placeLight(lightVector);

    loadPerspective(firstAspectRatio, nearPlane, farPlane);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void setProjection(int width, int height, double nearPlane, double farPlane) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // 600 / 400 is exactly 1.5 in double: the first window's projection is unchanged.
    loadPerspective(static_cast<double>(width) / static_cast<double>(height), nearPlane, farPlane);
}
