#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "world/NeighbourIndex.h"

// Owns the vertices and triangles of a small test mesh, built with our own matrix
// arithmetic (no window). Each triangle gets vertex objects of its own, as the loader does.
class TriangleSet {
  public:
    Triangle& add(Vector3 v0, Vector3 v1, Vector3 v2) {
        Vector3* a = keep(v0);
        Vector3* b = keep(v1);
        Vector3* c = keep(v2);
        triangles.push_back(std::make_unique<Triangle>(a, b, c, false));
        return *triangles.back();
    }

    // Links every pair of triangles that share a vertex position, both ways, with the
    // loader's plain scan: each triangle in turn with the ones before it.
    void linkNeighbours() {
        std::vector<Triangle*> linked;
        for (const std::unique_ptr<Triangle>& t : triangles) {
            linked.push_back(t.get());
            linkNeighboursByScan(linked, t.get());
        }
    }

    Triangle& operator[](std::size_t i) { return *triangles[i]; }
    std::size_t size() const { return triangles.size(); }

  private:
    Vector3* keep(Vector3 v) {
        vertices.push_back(std::make_unique<Vector3>(v));
        return vertices.back().get();
    }

    std::vector<std::unique_ptr<Vector3>> vertices;
    std::vector<std::unique_ptr<Triangle>> triangles;
};
