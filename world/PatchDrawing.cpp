// The patches' drawing, in the drawing library: the physics and the tools that read the
// patches need no GL.

#include <GL/gl.h>

#include <array>
#include <memory>

#include "geometry/Triangle.h"
#include "world/Patch.h"

namespace {

// Whether draw replays display lists (see setDisplayListsEnabled).
bool displayListsEnabled = true;

}  // namespace

// A compiled display list and the light vector that its normals were smoothed for. The
// last copy of a patch to let go of it deletes it.
struct Patch::DisplayList {
    GLuint id;
    Vector3 lightVector;

    DisplayList(GLuint id, Vector3 lightVector) : id(id), lightVector(lightVector) {}
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;
    ~DisplayList() { glDeleteLists(id, 1); }
};

void Patch::setDisplayListsEnabled(bool on) {
    displayListsEnabled = on;
}

void Patch::installPainter() {
    painter = [](Patch& patch, Vector3 lightVector) { patch.paint(lightVector); };
}

void Patch::paint(Vector3 lightVector) {
    // One material for the whole patch, front and back.
    const std::array<float, 4> colour = materialColour();
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour.data());

    if (!displayListsEnabled) {
        sendTriangles(lightVector);
        return;
    }

    // Compile on the first draw and for a new light vector; replay otherwise. Where no
    // list can be made, send the triangles as they are.
    if (!displayList || !(displayList->lightVector == lightVector)) {
        displayList = compileDisplayList(lightVector);
    }
    if (displayList) {
        glCallList(displayList->id);
    } else {
        sendTriangles(lightVector);
    }
}

std::shared_ptr<Patch::DisplayList> Patch::compileDisplayList(Vector3 lightVector) const {
    // A list cannot be compiled while another one is being compiled.
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    if (compiling != 0) {
        return nullptr;
    }
    const GLuint id = glGenLists(1);
    if (id == 0) {
        return nullptr;
    }
    auto list = std::make_shared<DisplayList>(id, lightVector);
    glNewList(id, GL_COMPILE);
    sendTriangles(lightVector);
    glEndList();
    return list;
}

void Patch::sendTriangles(Vector3 lightVector) const {
    // Each triangle on its own, each vertex with its smoothed normal toward the light.
    for (const Triangle* triangle : triangles) {
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            const Vector3 vertex = *triangle->getVertex(k);
            const Vector3 n = triangle->vertexNormal(lightVector, vertex);
            glNormal3f(n.x, n.y, n.z);
            glVertex3f(vertex.x, vertex.y, vertex.z);
        }
        glEnd();
    }
}
