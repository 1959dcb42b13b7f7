#include "world/Terrain.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include <sched.h>

#include "math/SoftwareMatrixStack.h"
#include "physics/TriangleIndex.h"
#include "world/CornerGroups.h"
#include "world/MeshFile.h"
#include "world/WorkerThreads.h"

namespace {

std::size_t patchCount(std::size_t records) {
    return (records + Terrain::trianglesPerPatch - 1) / Terrain::trianglesPerPatch;
}

std::int32_t colourIndexOf(std::size_t g) {
    return Terrain::colourIndexStep * static_cast<std::int32_t>(g + 1);
}

// One thread per usable core, at most maxBuildThreads and one per patch; at least one.
std::size_t automaticThreadCount(std::size_t records) {
    return std::max<std::size_t>(
        1, std::min({Terrain::usableCores(), Terrain::maxBuildThreads, patchCount(records)}));
}

}  // namespace

std::size_t Terrain::usableCores() {
    // The affinity mask, which taskset and container limits narrow; the machine's count
    // where the mask cannot be read.
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&mask)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

Terrain::Terrain(const std::vector<MeshRecord>& records, const PatchDone& patchDone,
                 std::size_t threads)
    : meshSlots(records.size()),
      threadsUsed(threads == automaticThreads ? automaticThreadCount(records.size()) : threads) {
    if (threadsUsed > 1) {
        buildInParallel(records, patchDone);
    } else {
        buildInOrder(records, patchDone);
    }
}

std::size_t Terrain::patchEnd(std::size_t g) const {
    return std::min(meshSlots.size(), (g + 1) * trianglesPerPatch);
}

Triangle& Terrain::getTriangle(std::size_t i) {
    return i < meshSlots.size() ? *meshSlots.at(i) : resetTriangles[i - meshSlots.size()];
}

const Triangle& Terrain::getTriangle(std::size_t i) const {
    return i < meshSlots.size() ? *meshSlots.at(i) : resetTriangles[i - meshSlots.size()];
}

void Terrain::buildInOrder(const std::vector<MeshRecord>& records, const PatchDone& patchDone) {
    // Each patch in turn: its triangles, then each given its neighbours from the table of
    // shared corners and put into the patch, in file order.
    SoftwareMatrixStack stack;
    const std::size_t patchTotal = patchCount(records.size());
    vertexBlocks.resize(patchTotal);
    shareCorners(records);
    for (std::size_t g = 0; g < patchTotal; ++g) {
        patches.emplace_back(colourIndexOf(g));
        allocatePatch(g);
        buildPatch(records, g, stack);
        completePatch(g);
        if (patchDone) {
            patchDone(g);
        }
    }
}

// The one place where the program runs more than one thread: the workers live only
// inside this call and are joined before it returns. While they run they share the
// counter that hands out patches and the flags that say which patch is built; each
// writes only the vertices and triangles of the patches it took. Everything that
// allocates per triangle (neighbour lists, patch lists) is done here on the calling
// thread, which keeps the workers' memory from growing in small steps: with several
// threads each step costs the whole process a pause (a change of its memory map).
void Terrain::buildInParallel(const std::vector<MeshRecord>& records, const PatchDone& patchDone) {
    // What the workers build in, allocated here before they start, so that running out of
    // memory comes about on this thread, before any work is shared out.
    const std::size_t patchTotal = patchCount(records.size());
    vertexBlocks.resize(patchTotal);
    for (std::size_t g = 0; g < patchTotal; ++g) {
        patches.emplace_back(colourIndexOf(g));
        allocatePatch(g);
    }

    // Each worker takes the next patch and builds its triangles with their frames. A
    // worker whose build fails (its matrix stack allocates at its first push, which can
    // fail) keeps the failure for the calling thread, hands out no more patches, sets the
    // failure flag and then marks its patch as done, so that the calling thread, which may
    // be waiting for it, wakes and throws it.
    std::atomic<std::size_t> nextPatch{0};
    std::vector<std::atomic<bool>> built(patchTotal);
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto buildNextPatch = [&](MatrixStack& stack) {
        const std::size_t g = nextPatch++;
        if (g >= patchTotal) {
            return false;
        }
        try {
            buildPatch(records, g, stack);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
            nextPatch = patchTotal;
            failed = true;
        }
        built[g].store(true, std::memory_order_release);
        built[g].notify_one();
        return !failed;
    };
    const auto work = [&buildNextPatch](std::size_t) {
        SoftwareMatrixStack stack;
        while (buildNextPatch(stack)) {
        }
    };
    std::vector<std::jthread> workers;
    threadsUsed = startWorkersOrDegrade(workers, threadsUsed, work);

    // Meanwhile on this thread: which triangles share which vertex values. Then each
    // patch in order as soon as it is built: its triangles' neighbours, its list and box,
    // its progress. While the next patch is not built yet, this thread builds one too.
    shareCorners(records);
    SoftwareMatrixStack stack;
    for (std::size_t g = 0; g < patchTotal;) {
        // Whether patch g is marked built is read before the failure flag: a worker that
        // fails sets the flag before it marks its patch, so a patch seen marked with no
        // failure seen was really built (read the other way round, a failure between the
        // two reads would let this thread complete a patch whose triangles do not exist).
        const bool ready = built[g].load(std::memory_order_acquire);
        if (failed) {
            break;
        }
        if (ready) {
            completePatch(g);
            if (patchDone) {
                patchDone(g);
            }
            ++g;
        } else if (!buildNextPatch(stack) && !failed) {
            built[g].wait(false, std::memory_order_acquire);
        }
    }
    workers.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Terrain::allocatePatch(std::size_t g) {
    // The patch's vertices in one allocation.
    const std::size_t count = patchEnd(g) - patchBegin(g);
    vertexBlocks[g] = std::make_unique<Vector3[]>(3 * count);
}

void Terrain::buildPatch(const std::vector<MeshRecord>& records, std::size_t g,
                         MatrixStack& stack) {
    const std::size_t first = patchBegin(g);
    Vector3* vertices = vertexBlocks[g].get();
    for (std::size_t n = first; n < patchEnd(g); ++n) {
        // Vertices in the loader's order: A = R, B = P, C = Q; the triangle is (C, B, A).
        const MeshRecord& record = records[n];
        Vector3* a = &(vertices[3 * (n - first)] = record.r);
        Vector3* b = &(vertices[3 * (n - first) + 1] = record.p);
        Vector3* c = &(vertices[3 * (n - first) + 2] = record.q);
        meshSlots.build(n, c, b, a, stack);
    }
}

void Terrain::shareCorners(const std::vector<MeshRecord>& records) {
    sharedNeighbours = CornerGroups(records).share();
    sharedNeighbours->setTriangles(meshSlots.at(0));
}

void Terrain::completePatch(std::size_t g) {
    Patch& target = patches[g];
    target.reserveTriangles(patchEnd(g) - patchBegin(g));
    for (std::size_t n = patchBegin(g); n < patchEnd(g); ++n) {
        Triangle* t = meshSlots.at(n);
        const auto number = static_cast<std::uint32_t>(n);
        t->shareNeighbours(sharedNeighbours.get(), number);
        // Each triangle is added once: nothing to look for.
        target.addNewTriangle(t);
        ++defects[static_cast<std::size_t>(t->getDefect())];
    }
}

void Terrain::resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2) {
    // The old vertex list is dropped; the vertices themselves stay alive (their triangle
    // is still in the triangle list).
    assert(v0 != v1 && v1 != v2 && v0 != v2);
    patchIndex.reset();
    vertexList.clear();
    patches.clear();
    for (Vector3* v : {v0, v1, v2}) {
        resetVertices.emplace_back(v);
        vertexList.push_back(v);
    }
    Triangle* t = &resetTriangles.emplace_back(vertexList[0], vertexList[1], vertexList[2], false);
    patches.emplace_back(resetColourIndex);
    patches.front().addTriangle(t);
}

const std::shared_ptr<const TriangleIndex>& Terrain::triangleIndex() const {
    if (!patchIndex) {
        patchIndex = std::make_shared<const TriangleIndex>(patches);
    }
    return patchIndex;
}

std::size_t Terrain::defectCount(TriangleDefect defect) const {
    return defects[static_cast<std::size_t>(defect)];
}

std::size_t Terrain::degenerateCount() const {
    return defectCount(TriangleDefect::nonFiniteCorner) +
           defectCount(TriangleDefect::collinearCorners);
}

std::size_t Terrain::leftOutCount() const {
    return meshSlots.size() - defectCount(TriangleDefect::none);
}

std::string Terrain::leftOutSummary() const {
    if (leftOutCount() == 0) {
        return "";
    }
    // Each reason with what it costs the ball, in the order of the enumeration.
    struct Reason {
        TriangleDefect defect;
        const char* what;
    };
    static const Reason reasons[] = {
        {TriangleDefect::nonFiniteCorner,
         "with a corner that is not a finite number (no contact at all)"},
        {TriangleDefect::collinearCorners,
         "with coincident or collinear corners (no contact at all)"},
        {TriangleDefect::thinnerThanRounding,
         "slivers thinner than float rounding (no face contact; their edges and corners collide)"},
        {TriangleDefect::beyondFloatRange,
         "with an edge longer than the largest float (those edges, and the face with edge 0, "
         "take part in no contact)"},
    };
    std::string summary = std::to_string(leftOutCount()) + " of " +
                          std::to_string(meshSlots.size()) +
                          " triangles are left out of the contact tests, whole or in part:";
    const char* separator = " ";
    for (const Reason& reason : reasons) {
        const std::size_t count = defectCount(reason.defect);
        if (count > 0) {
            summary += separator + std::to_string(count) + " " + reason.what;
            separator = ", ";
        }
    }
    return summary;
}
