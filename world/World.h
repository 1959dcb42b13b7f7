#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "world/MeshFile.h"
#include "world/Patch.h"

class Ball;
class FrameClock;
class PhysicsEngine;
class Terrain;
class Triangle;

// The one scene: clock, physics engine, ball, terrain (vertices, triangles, patches),
// camera and light, and the count of frames run. Built once by instance() from
// "testfile.txt"; tests and tools build their own from a stream or a file.
class World {
  public:
    // The one World, built on first use from "testfile.txt" in the working directory.
    // A file that cannot be used, or that is too large for the memory at hand, ends the
    // process with one line on standard error and exit status 1.
    static World* instance();
    // Makes instance() read every record of the mesh file at path (any number, at least
    // one) instead of the first 4900 of "testfile.txt". Called before the first instance().
    static void chooseMeshFile(const std::string& path);
    // Ends the process as instance() does when the memory runs out, for the program's
    // callbacks (a reset builds the collision search's index anew in one).
    [[noreturn]] static void exitForMemory();

    // Builds the world from a mesh of exactly 4900 records in the file format; console
    // receives the progress lines, the frame-rate lines and "Triangle Reset!". All
    // records are read before anything is built. Throws MeshFileError.
    World(std::istream& mesh, const std::string& meshName, std::ostream& console);
    // The same with another rule for the number of records (a test world, a tool).
    World(std::istream& mesh, const std::string& meshName, std::ostream& console,
          RecordCount count);
    // Builds the world from the mesh file at path. Throws MeshFileError, also when the
    // file does not open.
    static std::unique_ptr<World> fromFile(const std::string& path, std::ostream& console,
                                           RecordCount count = RecordCount::terrainFile);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Vector3 getLightVector() const { return lightVector; }
    void startClock();
    void setBall(Vector3 position, Vector3 velocity);
    void setCamera(Vector3 position, Vector3 target);
    // One frame: frame-rate line, physics step, camera, drawing. Needs a graphics context
    // with the model-view matrix current.
    void runFrame();
    // Replaces the terrain by one triangle on the three vertices (distinct heap objects),
    // which the world keeps.
    void resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2);

    Ball& getBall() { return *ball; }
    PhysicsEngine& getPhysics() { return *physics; }
    FrameClock& getFrameClock() { return *frameClock; }
    const std::vector<Patch>& getPatches() const;
    std::size_t triangleCount() const;
    const Terrain& getTerrain() const { return *terrain; }
    // Writes one line on standard error for each way in which the ball will misbehave on
    // the terrain as it is now (see TerrainWarnings), each after "trundleball: " and
    // source, which names the terrain.
    void warnAboutTerrain(const std::string& source) const;
    // The vertices of the last single-triangle reset; empty before the first.
    const std::vector<Vector3*>& getVertexList() const;
    // Triangles of the mesh that make no triangle (coincident or collinear corners).
    std::size_t degenerateTriangleCount() const;
    // Fits the view to the terrain as it is now (ViewFit): the depth range of the
    // perspective, the camera's start, and from now on a camera that keeps within sight of
    // the ball. instance() does this for a mesh file named on the command line; the default
    // terrain keeps the default view (near 1, far 100, camera at (1, 10, 1), never moved).
    void fitViewToTerrain();
    // The depth range of the perspective, world units along the view direction.
    double getNearPlane() const { return nearPlane; }
    double getFarPlane() const { return farPlane; }
    bool keepsCameraNearBall() const { return cameraLeashed; }
    Vector3 getCameraPosition() const { return cameraPosition; }
    Vector3 getCameraTarget() const { return cameraTarget; }
    std::int32_t getFrameCount() const { return frameCount; }

  private:
    // Reads every record, then builds the triangles, links them and fills the patches,
    // writing one progress line per patch.
    void loadTerrain(std::istream& mesh, const std::string& meshName, RecordCount count);
    // glLoadIdentity and gluLookAt from cameraPosition to cameraTarget, +y up.
    void lookAtTarget() const;

    std::ostream& console;
    std::unique_ptr<FrameClock> frameClock;
    std::unique_ptr<PhysicsEngine> physics;
    std::unique_ptr<Ball> ball;
    std::unique_ptr<Terrain> terrain;
    Vector3 cameraTarget;
    Vector3 cameraPosition;
    Vector3 lightVector;
    double nearPlane;
    double farPlane;
    bool cameraLeashed = false;
    std::int32_t frameCount = 0;
};
