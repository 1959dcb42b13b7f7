#pragma once

#include <array>
#include <cstdint>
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

    // Sets the material and sends every triangle with a smoothed normal per vertex.
    void draw(Vector3 lightVector, std::int32_t frameCount) override;

private:
    std::int32_t colourIndex;
    Vector3 boxMin;
    Vector3 boxMax;
    std::vector<Triangle*> triangles;
};
