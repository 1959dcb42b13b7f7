#include <cassert>
#include <memory>

#include "geometry/SharedNeighbours.h"
#include "geometry/Triangle.h"

// A triangle's neighbours (the shared table's and those added one by one), and the normals
// smoothed over them at a vertex or an edge.

template <typename Visit>
void Triangle::forEachNeighbour(Visit&& visit) const {
    if (sharedNeighbours != nullptr) {
        sharedNeighbours->forEachNeighbour(sharedNumber, visit);
    }
    if (addedNeighbours) {
        for (Triangle* t : *addedNeighbours) {
            visit(t);
        }
    }
}

void Triangle::addNeighbour(Triangle* t) {
    bool known = false;
    forEachNeighbour([&](const Triangle* existing) { known = known || existing == t; });
    if (known) {
        return;
    }
    if (!addedNeighbours) {
        addedNeighbours = std::make_unique<std::vector<Triangle*>>();
    }
    addedNeighbours->push_back(t);
}

void Triangle::shareNeighbours(const SharedNeighbours* table, std::uint32_t number) {
    assert(table != nullptr && number < table->triangleCount());
    sharedNeighbours = table;
    sharedNumber = number;
}

std::vector<Triangle*> Triangle::getNeighbours() const {
    std::vector<Triangle*> all;
    forEachNeighbour([&](Triangle* t) { all.push_back(t); });
    return all;
}

bool Triangle::hasVertex(const Vector3& p) const {
    for (const Vector3* vertex : vertices) {
        if (vertex != nullptr && *vertex == p) {
            return true;
        }
    }
    return false;
}

bool Triangle::hasEdge(const Vector3& a, const Vector3& b) const {
    return hasVertex(a) && hasVertex(b);
}

Vector3 Triangle::vertexNormal(Vector3 direction, Vector3 p) const {
    return smoothedNormal(direction, p, p, false);
}

Vector3 Triangle::edgeNormal(Vector3 direction, Vector3 a, Vector3 b) const {
    return smoothedNormal(direction, a, b, true);
}

Vector3 Triangle::smoothedNormal(const Vector3& direction, const Vector3& a, const Vector3& b,
                                 bool wholeEdge) const {
    // The own normal always counts; a neighbour that meets the vertex (or the whole edge)
    // counts when its normal faces against direction (strictly: a dot product of 0 or
    // not-a-number does not count).
    Vector3 sum = normal;
    forEachNeighbour([&](const Triangle* t) {
        const bool meets = wholeEdge ? t->hasEdge(a, b) : t->hasVertex(a);
        if (meets && direction.dot(t->normal) < 0.0f) {
            sum += t->normal;
        }
    });
    // Normals that cancel out leave no direction; fall back on the own normal.
    sum.normalize();
    return sum.isFinite() ? sum : normal;
}
