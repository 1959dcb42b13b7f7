#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Triangle;

// The neighbours of every triangle of a mesh, kept once for the whole mesh: for each vertex
// value, the group of the triangles that have it, instead of a list per triangle of every
// other triangle that shares a value with it. A corner shared by n triangles costs n
// entries here, where n lists of n - 1 entries each would cost n^2 (a fan of triangles
// around one centre, or one triangle repeated many times over).
//
// The triangles are numbered from 0. Triangle i's neighbours are the members of the groups
// of its three corners other than itself, ascending and each once: the triangles that share
// a vertex value with it, in the order in which linking the mesh one triangle after the
// other lists them (world/CornerGroups.h says why).
class SharedNeighbours {
  public:
    // No group: a corner that matches no other (a coordinate that is not a number).
    static constexpr std::uint32_t noGroup = UINT32_MAX;

    // Corner j of triangle i belongs to group groupOfCorner[3 i + j] (or to none); group g
    // holds members[groupStart[g] .. groupStart[g + 1]), ascending, each once.
    SharedNeighbours(std::vector<std::uint32_t> groupOfCorner,
                     std::vector<std::uint32_t> groupStart, std::vector<std::uint32_t> members);

    std::size_t triangleCount() const { return groupOfCorner.size() / 3; }
    // Triangle i is first[i]: the mesh's triangles lie side by side in one array. Set
    // before the neighbours are asked for.
    void setTriangles(Triangle* first) { triangles = first; }

    // Calls visit(u) with each neighbour u of triangle i, in order.
    template <typename Visit>
    void forEachNeighbour(std::uint32_t i, Visit&& visit) const {
        // The members of the triangle's groups (up to three runs, each ascending), merged:
        // the smallest head in turn, once however many runs hold it, and never i itself.
        const std::uint32_t* next[3];
        const std::uint32_t* end[3];
        int runs = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const std::uint32_t group = groupOfCorner[3 * static_cast<std::size_t>(i) + j];
            if (group != noGroup) {
                next[runs] = members.data() + groupStart[group];
                end[runs] = members.data() + groupStart[group + 1];
                ++runs;
            }
        }
        for (;;) {
            std::uint32_t smallest = noGroup;
            for (int r = 0; r < runs; ++r) {
                if (next[r] != end[r] && *next[r] < smallest) {
                    smallest = *next[r];
                }
            }
            if (smallest == noGroup) {
                return;
            }
            for (int r = 0; r < runs; ++r) {
                if (next[r] != end[r] && *next[r] == smallest) {
                    ++next[r];
                }
            }
            if (smallest != i) {
                visit(triangle(smallest));
            }
        }
    }

  private:
    Triangle* triangle(std::uint32_t i) const;

    std::vector<std::uint32_t> groupOfCorner;
    std::vector<std::uint32_t> groupStart;
    std::vector<std::uint32_t> members;
    Triangle* triangles = nullptr;
};
