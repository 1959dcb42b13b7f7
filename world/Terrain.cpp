#include "world/Terrain.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <sched.h>

#include "math/SoftwareMatrixStack.h"
#include "physics/TriangleIndex.h"
#include "world/CornerGroups.h"
#include "world/MeshFile.h"

namespace {

std::size_t groupCount(std::size_t records) {
    return (records + Terrain::trianglesPerPatch - 1) / Terrain::trianglesPerPatch;
}

std::int32_t colourIndexOf(std::size_t group) {
    return Terrain::colourIndexStep * static_cast<std::int32_t>(group + 1);
}

// One thread per usable core, at most maxBuildThreads and one per patch; at least one.
std::size_t automaticThreadCount(std::size_t records) {
    return std::max<std::size_t>(
        1, std::min({Terrain::usableCores(), Terrain::maxBuildThreads, groupCount(records)}));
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

std::size_t Terrain::groupEnd(std::size_t group) const {
    return std::min(meshSlots.size(), (group + 1) * trianglesPerPatch);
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
    const std::size_t groups = groupCount(records.size());
    vertexBlocks.resize(groups);
    shareCorners(records);
    for (std::size_t g = 0; g < groups; ++g) {
        patches.emplace_back(colourIndexOf(g));
        allocateGroup(g);
        buildGroup(records, g, stack);
        completeGroup(g);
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
    const std::size_t groups = groupCount(records.size());
    vertexBlocks.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        patches.emplace_back(colourIndexOf(g));
        allocateGroup(g);
    }

    // Each worker takes the next patch and builds its triangles with their frames. A
    // worker whose build fails (nothing there allocates, but should it ever) keeps the
    // failure for the calling thread, hands out no more patches and marks its patch as
    // done, so that the calling thread, which may be waiting for it, wakes and throws it.
    std::atomic<std::size_t> nextGroup{0};
    std::vector<std::atomic<bool>> built(groups);
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto buildNextGroup = [&](MatrixStack& stack) {
        const std::size_t g = nextGroup++;
        if (g >= groups) {
            return false;
        }
        try {
            buildGroup(records, g, stack);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) {
                failure = std::current_exception();
            }
            nextGroup = groups;
            failed = true;
        }
        built[g].store(true, std::memory_order_release);
        built[g].notify_one();
        return !failed;
    };
    // Threads are a help, never a need: a worker that cannot start (a process limit, no
    // memory for its stack) leaves its share to those that did, down to this thread alone.
    std::vector<std::jthread> workers;
    for (std::size_t w = 1; w < threadsUsed; ++w) {
        try {
            workers.emplace_back([&buildNextGroup] {
                SoftwareMatrixStack stack;
                while (buildNextGroup(stack)) {
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    threadsUsed = 1 + workers.size();

    // Meanwhile on this thread: which triangles share which vertex values. Then each
    // patch in order as soon as it is built: its triangles' neighbours, its list and box,
    // its progress. While the next patch is not built yet, this thread builds one too.
    shareCorners(records);
    SoftwareMatrixStack stack;
    for (std::size_t g = 0; g < groups;) {
        if (failed) {
            break;
        }
        if (built[g].load(std::memory_order_acquire)) {
            completeGroup(g);
            if (patchDone) {
                patchDone(g);
            }
            ++g;
        } else if (!buildNextGroup(stack) && !failed) {
            built[g].wait(false, std::memory_order_acquire);
        }
    }
    workers.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Terrain::allocateGroup(std::size_t group) {
    // The group's vertices in one allocation.
    const std::size_t count = groupEnd(group) - groupBegin(group);
    vertexBlocks[group] = std::make_unique<Vector3[]>(3 * count);
}

void Terrain::buildGroup(const std::vector<MeshRecord>& records, std::size_t group,
                         MatrixStack& stack) {
    const std::size_t first = groupBegin(group);
    Vector3* vertices = vertexBlocks[group].get();
    for (std::size_t n = first; n < groupEnd(group); ++n) {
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

void Terrain::completeGroup(std::size_t group) {
    Patch& patch = patches[group];
    patch.reserveTriangles(groupEnd(group) - groupBegin(group));
    for (std::size_t n = groupBegin(group); n < groupEnd(group); ++n) {
        Triangle* t = meshSlots.at(n);
        const auto number = static_cast<std::uint32_t>(n);
        t->shareNeighbours(sharedNeighbours.get(), number);
        // Each triangle is added once: nothing to look for.
        patch.addNewTriangle(t);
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
