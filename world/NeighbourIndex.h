#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "world/VertexKey.h"

class Triangle;
class Vector3;

// Links each new terrain triangle with the earlier ones that share a vertex position
// exactly, as the plain scan below does, in time proportional to the number of links:
// earlier triangles are indexed by their vertex values, and a new triangle visits the
// triangles found under its three values in the order in which they were added.
//
// The lists come out exactly as the plain scan makes them: for each earlier triangle u,
// in order, that has a vertex of t, u gets t appended and then t gets u appended.
// Keys follow the exact equality of Vector3: +0 and -0 are one key, and a vertex with a
// not-a-number component matches nothing, so it is never indexed.
class NeighbourIndex {
  public:
    // Links t with every triangle linked before it that has one of t's vertex values,
    // then indexes t for the triangles that come after it.
    void link(Triangle* t);

    std::size_t size() const { return added.size(); }

  private:
    std::vector<Triangle*> added;
    // For each vertex value, the positions in added of the triangles that have it, in
    // increasing order and each once.
    std::unordered_map<VertexKey, std::vector<std::uint32_t>, VertexKeyHash> byVertex;
    std::vector<std::uint32_t> candidates;
};

// The plain scan: visits the triangles of list from the first up to (not including) the
// first one equal to t, and links t with each that has one of t's vertex values. Kept
// as the reference that NeighbourIndex is tested against, and the linking of the small
// meshes that tests and benchmarks build by hand.
void linkNeighboursByScan(const std::vector<Triangle*>& list, Triangle* t);
