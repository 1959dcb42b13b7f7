#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "world/NeighbourIndex.h"
#include "world/Patch.h"

struct MeshRecord;

// The triangles of the scene, their vertices and the patches that group them. Built from
// the records of a mesh file, any number of them: one triangle per record in file order,
// linked with its neighbours, and 350 consecutive triangles per patch, the patch g with
// the colour index 17 (g + 1). A terrain owns every vertex and triangle it ever made;
// they keep their addresses until the terrain is destroyed.
class Terrain {
  public:
    static constexpr std::size_t trianglesPerPatch = 350;
    static constexpr std::int32_t colourIndexStep = 17;
    // The colour index of the patch that the single-triangle reset makes.
    static constexpr std::int32_t resetColourIndex = 0;

    // Called with the group number g each time patch g is complete.
    using PatchDone = std::function<void(std::size_t group)>;

    // A record with points P, Q, R in file order becomes the triangle V0 = Q, V1 = P,
    // V2 = R, whose normal points along (P - Q) x (R - Q).
    explicit Terrain(const std::vector<MeshRecord>& records, const PatchDone& patchDone = {});
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Replaces every patch by one patch of colour index 0 holding a new triangle on v0,
    // v1, v2, three distinct heap objects that the terrain takes over. The triangle is linked with
    // nothing; the triangles built before stay in the triangle list.
    void resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2);

    const std::vector<Patch>& getPatches() const { return patches; }
    // The patches for drawing, which is not a const operation.
    std::vector<Patch>& patchesToDraw() { return patches; }
    std::size_t triangleCount() const { return triangleList.size(); }
    // Triangle i in order of creation, counted from 0.
    Triangle& getTriangle(std::size_t i) { return triangleList[i]; }
    const Triangle& getTriangle(std::size_t i) const { return triangleList[i]; }
    // The three vertices of the last reset; empty before the first.
    const std::vector<Vector3*>& getVertexList() const { return vertexList; }
    // Triangles of the mesh with coincident or collinear corners (or a corner that is
    // not a finite number): they keep their place but take part in no contact.
    std::size_t degenerateCount() const;
    // Triangles of the mesh that the contact tests leave out, whole or in part, for the
    // given reason.
    std::size_t defectCount(TriangleDefect defect) const;
    // Triangles of the mesh left out, whole or in part, for any reason.
    std::size_t leftOutCount() const;
    // What the contact tests leave out and why, in one line without a newline, such as
    // "2 of 4900 triangles take part in no contact: 2 with coincident or collinear
    // corners"; empty when every triangle takes full part.
    std::string leftOutSummary() const;

  private:
    void linkNeighbours(Triangle* t);

    // Every vertex of the mesh; a deque keeps each one's address as it grows.
    std::deque<Vector3> meshVertices;
    // The vertices handed over by the resets.
    std::vector<std::unique_ptr<Vector3>> resetVertices;
    std::vector<Vector3*> vertexList;
    std::deque<Triangle> triangleList;
    std::vector<Patch> patches;
    NeighbourIndex neighbours;
    // Triangles of the mesh by defect, indexed by the enumerator's value.
    std::size_t defects[5] = {0, 0, 0, 0, 0};
    std::size_t meshTriangles = 0;
};
