/*
 * Loads the default terrain on first use and keeps it for the whole run, so the benchmarks share
 * one copy and later calls cost no reading or building.
 */
#include "BenchTerrain.h"

#include <string>

#include "physics/PhysicsEngine.h"
#include "world/Patch.h"
#include "world/Terrain.h"

const std::vector<MeshRecord>& defaultTerrainRecords() {
    static const std::vector<MeshRecord> records = readMeshFile(
        std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile);
    return records;
}

const Terrain& defaultTerrain() {
    static const Terrain terrain(defaultTerrainRecords());
    return terrain;
}

Vector3 restingPoint(PhysicsEngine& engine, float x, float z) {
    engine.searchWith(defaultTerrain().triangleIndex());
    const Vector3 top(x, 50.0f, z);
    const Vector3 bottom(x, -50.0f, z);
    Vector3 normal;
    const float t =
        engine.earliestContact(top, bottom, 0.1f, defaultTerrain().getPatches(), normal);
    // t is the fraction of the sweep covered at contact: the height is 50 - 100t, so t = 0.5 gives
    // 0.
    return top + t * (bottom - top);
}
