#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/SharedNeighbours.h"
#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "world/Patch.h"
#include "world/TriangleSlots.h"

class MatrixStack;
class TriangleIndex;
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

    // Called with the patch number g each time patch g is complete, on the thread that
    // builds the terrain, for g = 0, 1, 2, ... in this order.
    using PatchDone = std::function<void(std::size_t g)>;

    // The number of threads that build a terrain: automaticThreads picks one per core that
    // the process may run on (its affinity mask), at most maxBuildThreads and at most one
    // per patch. Fewer build it when workers cannot be started.
    static constexpr std::size_t automaticThreads = 0;
    static constexpr std::size_t maxBuildThreads = 8;
    // The cores that this process may run on (at least one).
    static std::size_t usableCores();

    // A record with points P, Q, R in file order becomes the triangle V0 = Q, V1 = P,
    // V2 = R, whose normal points along (P - Q) x (R - Q).
    //
    // With one thread the terrain is built the plain way, in file order: patch by patch,
    // its triangles, then each given its neighbours (from the table of the corners that
    // triangles share) and put into its patch. With more, worker threads build the
    // triangles and their frames patch by patch, and the calling thread gives each
    // triangle its neighbours and fills the patches in order. Both
    // ways give the same terrain to the bit: vertices, normals, frames, edge ends,
    // standard copies, patches, and neighbour lists that name the same triangles in the
    // same order. The workers run only inside the construction
    // and are joined before it returns; patchDone runs on the calling thread.
    explicit Terrain(const std::vector<MeshRecord>& records, const PatchDone& patchDone = {},
                     std::size_t threads = automaticThreads);
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Replaces every patch by one patch of colour index 0 holding a new triangle on v0,
    // v1, v2, three distinct heap objects that the terrain takes over. The triangle is linked with
    // nothing; the triangles built before stay in the triangle list.
    void resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2);

    const std::vector<Patch>& getPatches() const { return patches; }
    // The patches for drawing, which is not a const operation (and changes no triangle).
    std::vector<Patch>& patchesToDraw() { return patches; }
    // The collision search's index of the patches, for the physics engine (searchWith):
    // built on the first call after the terrain was built or last changed, and kept until
    // the terrain changes its patches, when it is let go, so that an engine handed it no
    // longer uses it. Not to be called from two threads at once.
    const std::shared_ptr<const TriangleIndex>& triangleIndex() const;
    std::size_t triangleCount() const { return meshSlots.size() + resetTriangles.size(); }
    // Triangle i in order of creation, counted from 0: the mesh's, then the resets'.
    Triangle& getTriangle(std::size_t i);
    const Triangle& getTriangle(std::size_t i) const;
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
    // "2 of 4900 triangles are left out of the contact tests, whole or in part: 2 with
    // coincident or collinear corners (no contact at all)"; empty when every triangle
    // takes full part.
    std::string leftOutSummary() const;
    // The number of threads that built the mesh: 1 for the plain way.
    std::size_t buildThreads() const { return threadsUsed; }

  private:
    void buildInOrder(const std::vector<MeshRecord>& records, const PatchDone& patchDone);
    void buildInParallel(const std::vector<MeshRecord>& records, const PatchDone& patchDone);
    // Allocates the vertices of patch g.
    void allocatePatch(std::size_t g);
    // Patch g's vertices and triangles with their frames, in their places.
    void buildPatch(const std::vector<MeshRecord>& records, std::size_t g, MatrixStack& stack);
    // Which triangles share which vertex values, as the table that they share.
    void shareCorners(const std::vector<MeshRecord>& records);
    // Gives each triangle of the built patch g its neighbours, in file order, and puts it
    // into the patch.
    void completePatch(std::size_t g);
    // The records of patch g: [patchBegin(g), patchEnd(g)).
    std::size_t patchBegin(std::size_t g) const { return g * trianglesPerPatch; }
    std::size_t patchEnd(std::size_t g) const;

    // Every vertex of the mesh, one block per patch: triangle n of patch g has its
    // vertices R, P, Q at 3 (n - 350 g) and the two places after it in block g.
    std::vector<std::unique_ptr<Vector3[]>> vertexBlocks;
    // The vertices handed over by the resets.
    std::vector<std::unique_ptr<Vector3>> resetVertices;
    std::vector<Vector3*> vertexList;
    // The triangles of the mesh in file order, then those of the resets.
    TriangleSlots meshSlots;
    std::deque<Triangle> resetTriangles;
    std::vector<Patch> patches;
    mutable std::shared_ptr<const TriangleIndex> patchIndex;
    // The neighbours of the mesh's triangles.
    std::unique_ptr<SharedNeighbours> sharedNeighbours;
    // Triangles of the mesh by defect, indexed by the enumerator's value (the last
    // enumerator is beyondFloatRange).
    static constexpr std::size_t defectKinds =
        static_cast<std::size_t>(TriangleDefect::beyondFloatRange) + 1;
    std::size_t defects[defectKinds] = {};
    std::size_t threadsUsed = 1;
};
