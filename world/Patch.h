#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "math/SceneObject.h"
#include "math/Vector3.h"

class Triangle;

// A group of terrain triangles with one colour and one axis-aligned bounding box. The
// patch refers to its triangles and does not own them; copies get their own list of the
// same pointers.
class Patch : public SceneObject {
  public:
    explicit Patch(std::int32_t colourIndex);
    Patch(const Patch& other) = default;
    Patch& operator=(const Patch& other) = default;
    ~Patch() override = default;

    // Adds t (unless it is already there) and grows the box by its vertices.
    void addTriangle(Triangle* t);
    // The same for a triangle that is not in the patch yet (the loader's, each added
    // once), without looking for it first.
    void addNewTriangle(Triangle* t);
    // Makes room for count triangles in all, so that adding up to that many allocates
    // nothing more (and the list takes no more room than they need).
    void reserveTriangles(std::size_t count);
    std::int32_t triangleCount() const;
    Triangle* getTriangle(int index) const;

    std::int32_t getColourIndex() const { return colourIndex; }
    Vector3 getBoxMin() const { return boxMin; }
    Vector3 getBoxMax() const { return boxMax; }
    // Diffuse and ambient colour: ((c mod 256), (3c mod 256), (2c mod 256)) / 256, alpha 0.8.
    std::array<float, 4> materialColour() const;

    // False when, on an axis along which the ball moves, the box lies entirely beyond
    // the end point by more than radius + tolerance: then the ball cannot reach it.
    bool boxReachable(Vector3 start, Vector3 end, float radius, float tolerance) const;

    // Sets the material and sends every triangle with a smoothed normal per vertex, by the
    // painter that the drawing library installs (installPainter, PatchDrawing.cpp); before
    // that, nothing. The graphics calls live there, which only the window program and its
    // tests link, so that what searches patches links no graphics library.
    void draw(Vector3 lightVector, std::int32_t frameCount) override;
    // Defined in the drawing library: from then on draw draws.
    static void installPainter();

    // With display lists on (the default), a patch compiles its triangles with their
    // smoothed normals into a display list on its first draw, and again only for a new
    // light vector, and replays it after that: the triangles, their neighbour lists and so
    // the normals do not change once a patch is complete. Off, every draw sends the
    // triangles anew. The pictures are the same.
    static void setDisplayListsEnabled(bool on);

  private:
    std::int32_t colourIndex;
    Vector3 boxMin;
    Vector3 boxMax;
    std::vector<Triangle*> triangles;

    // The graphics calls of draw (PatchDrawing.cpp).
    void paint(Vector3 lightVector);
    using Painter = void (*)(Patch&, Vector3 lightVector);
    static Painter painter;

    struct DisplayList;
    // Sends every triangle, each vertex with its smoothed normal toward the light.
    void sendTriangles(Vector3 lightVector) const;
    std::shared_ptr<DisplayList> compileDisplayList(Vector3 lightVector) const;

    std::shared_ptr<DisplayList> displayList;
};
