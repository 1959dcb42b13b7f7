#include "world/World.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iostream>
#include <new>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "app/FrameClock.h"
#include "physics/Ball.h"
#include "physics/PhysicsConstants.h"
#include "physics/PhysicsEngine.h"
#include "world/Terrain.h"
#include "world/TerrainWarnings.h"
#include "world/ViewFit.h"

namespace {

// The mesh that instance() reads unless another is chosen, from the working directory.
const char* const terrainFileName = "testfile.txt";

// The mesh that instance() reads and how many of its records.
std::string& instanceMeshPath() {
    static std::string path = terrainFileName;
    return path;
}
RecordCount instanceRecordCount = RecordCount::terrainFile;

// Whether anything but white space follows in the stream. What cannot be read (a read
// error of the system, which the buffer throws) follows too, and is not read either.
bool moreTextFollows(std::istream& in) {
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) {
        return false;
    }
    try {
        for (int c = buffer->sgetc(); c != std::char_traits<char>::eof(); c = buffer->snextc()) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
                return true;
            }
        }
    } catch (const std::ios_base::failure&) {
        return true;
    }
    return false;
}

const Vector3 defaultCameraTarget(0.0f, 0.0f, 0.0f);
const Vector3 defaultCameraPosition(1.0f, 10.0f, 1.0f);
const Vector3 defaultLightVector(-1.0f, 1.0f, -1.0f);
// The default view's depth range, world units: the default terrain, 45 units wide, lies
// well within 100 units of the default camera.
constexpr double defaultNearPlane = 1.0;
constexpr double defaultFarPlane = 100.0;

}  // namespace

World* World::instance() {
    static World* const world = [] {
        try {
            std::unique_ptr<World> built =
                World::fromFile(instanceMeshPath(), std::cout, instanceRecordCount);
            // A terrain of the user's own may have any size and place: the view is fitted
            // to it. The default terrain keeps the default view.
            if (instanceRecordCount == RecordCount::atLeastOne) {
                built->fitViewToTerrain();
            }
            return built.release();
        } catch (const MeshFileError& error) {
            std::cerr << "trundleball: " << error.what() << std::endl;
            std::exit(1);
        } catch (const std::bad_alloc&) {
            exitForMemory();
        } catch (const std::length_error&) {
            // A size beyond what a vector can hold: memory too.
            exitForMemory();
        } catch (const std::exception& error) {
            // Whatever else loading throws ends as one line naming the file, not an abort.
            std::cerr << "trundleball: " << instanceMeshPath() << ": cannot load: " << error.what()
                      << std::endl;
            std::exit(1);
        }
    }();
    return world;
}

void World::chooseMeshFile(const std::string& path) {
    instanceMeshPath() = path;
    instanceRecordCount = RecordCount::atLeastOne;
}

void World::exitForMemory() {
    std::cerr << "trundleball: " << instanceMeshPath()
              << ": not enough memory to load this terrain and search it" << std::endl;
    std::exit(1);
}

World::World(std::istream& mesh, const std::string& meshName, std::ostream& console)
    : World(mesh, meshName, console, RecordCount::terrainFile) {}

World::World(std::istream& mesh, const std::string& meshName, std::ostream& console,
             RecordCount count)
    : console(console) {
    // The engine (which seeds the random generator), the ball and the clock, in this order.
    physics = std::make_unique<PhysicsEngine>();
    ball = std::make_unique<Ball>();
    frameClock = std::make_unique<FrameClock>();
    frameCount = 0;

    loadTerrain(mesh, meshName, count);
    // The search's index is built now, after the mesh's records are freed.
    physics->searchWith(terrain->triangleIndex());

    cameraTarget = defaultCameraTarget;
    cameraPosition = defaultCameraPosition;
    lightVector = defaultLightVector;
    nearPlane = defaultNearPlane;
    farPlane = defaultFarPlane;
}

void World::fitViewToTerrain() {
    std::vector<std::array<Vector3, 2>> boxes;
    boxes.reserve(terrain->getPatches().size());
    for (const Patch& patch : terrain->getPatches()) {
        if (patch.triangleCount() > 0) {
            boxes.push_back({patch.getBoxMin(), patch.getBoxMax()});
        }
    }
    const ViewFit fit = ViewFit::fromBoxes(boxes, ball->getPosition(), respawnRange, respawnHeight);
    nearPlane = fit.nearPlane;
    farPlane = fit.farPlane;
    cameraPosition = fit.cameraStart;
    cameraLeashed = true;
}

std::unique_ptr<World> World::fromFile(const std::string& path, std::ostream& console,
                                       RecordCount count) {
    std::ifstream file;
    openMeshFile(path, file);
    return std::make_unique<World>(file, path, console, count);
}

World::~World() = default;

void World::loadTerrain(std::istream& mesh, const std::string& meshName, RecordCount count) {
    // Every record is read (and checked) before the first triangle is built.
    const std::vector<MeshRecord> records = readMeshRecords(mesh, meshName, count);
    terrain = std::make_unique<Terrain>(
        records, [this](std::size_t group) { this->console << group << std::endl; });
    if (terrain->leftOutCount() > 0) {
        std::cerr << "trundleball: " << meshName << ": " << terrain->leftOutSummary() << std::endl;
    }
    // The program's terrain file has a fixed size; a longer one was most likely meant to
    // be read whole.
    if (count == RecordCount::terrainFile && moreTextFollows(mesh)) {
        std::cerr << "trundleball: " << meshName << ": only the first " << records.size()
                  << " records are read; what follows them is not (to read every record of "
                     "a file, name it: trundleball FILE)"
                  << std::endl;
    }
    warnAboutTerrain(meshName);
}

void World::warnAboutTerrain(const std::string& source) const {
    for (const std::string& line : TerrainWarnings::of(terrain->getPatches()).lines()) {
        std::cerr << "trundleball: " << source << ": " << line << std::endl;
    }
}

void World::startClock() {
    frameClock->start();
}

void World::setBall(Vector3 position, Vector3 velocity) {
    ball->position = position;
    ball->velocity = velocity;
}

void World::setCamera(Vector3 position, Vector3 target) {
    cameraPosition = position;
    cameraTarget = target;
}

const std::vector<Patch>& World::getPatches() const {
    return terrain->getPatches();
}

std::size_t World::triangleCount() const {
    return terrain->triangleCount();
}

const std::vector<Vector3*>& World::getVertexList() const {
    return terrain->getVertexList();
}

std::size_t World::degenerateTriangleCount() const {
    return terrain->degenerateCount();
}

void World::resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2) {
    terrain->resetToSingleTriangle(v0, v1, v2);
    physics->searchWith(terrain->triangleIndex());
    console << "Triangle Reset!" << std::endl;
    warnAboutTerrain("the new triangle");
}
