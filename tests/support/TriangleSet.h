#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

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

    // Links every pair of triangles that share a vertex position, both ways.
    void linkNeighbours() {
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            for (std::size_t j = i + 1; j < triangles.size(); ++j) {
                Triangle& first = *triangles[i];
                Triangle& second = *triangles[j];
                if (first.hasVertex(*second.getVertex(0)) ||
                    first.hasVertex(*second.getVertex(1)) ||
                    first.hasVertex(*second.getVertex(2))) {
                    first.addNeighbour(&second);
                    second.addNeighbour(&first);
                }
            }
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
