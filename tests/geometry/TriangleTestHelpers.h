#pragma once

#include <deque>

#include "geometry/Triangle.h"
#include "math/Vector3.h"

// Vertex objects that outlive the triangles built on them within one test, as the
// world's vertex lists do. Addresses stay put as more are added.
class VertexStore {
  public:
    Vector3* add(const Vector3& value) { return &vertices.emplace_back(value); }

    Triangle build(const Vector3& v0, const Vector3& v1, const Vector3& v2,
                   bool frameless = false) {
        return Triangle(add(v0), add(v1), add(v2), frameless);
    }

  private:
    std::deque<Vector3> vertices;
};
