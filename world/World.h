#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "world/Patch.h"

class Ball;
class FrameClock;
class PhysicsEngine;
class Triangle;

// The one scene: clock, physics engine, ball, terrain (vertices, triangles, patches),
// camera and light, and the count of frames run. Built once by instance() from
// "testfile.txt"; tests build their own from a stream.
class World {
public:
    // The one World, built on first use from "testfile.txt" in the working directory.
    // A file that cannot be read ends the process with a message and exit status 1.
    static World* instance();

    // Builds the world from a mesh in the file format; console receives the progress
    // lines, the frame-rate lines and "Triangle Reset!". Throws MeshFileError.
    World(std::istream& mesh, const std::string& meshName, std::ostream& console);
    ~World();

    Vector3 getLightVector() const { return lightVector; }
    void startClock();
    void setBall(Vector3 position, Vector3 velocity);
    void setCamera(Vector3 position, Vector3 target);
    // One frame: frame-rate line, physics step, camera, drawing.
    void runFrame();
    // Replaces the terrain by one triangle on the three vertices, which the world keeps.
    void resetToSingleTriangle(Vector3* v0, Vector3* v1, Vector3* v2);

    Ball& getBall() { return *ball; }
    PhysicsEngine& getPhysics() { return *physics; }
    FrameClock& getFrameClock() { return *frameClock; }
    const std::vector<Patch>& getPatches() const { return patches; }
    std::size_t triangleCount() const { return triangleList.size(); }
    Vector3 getCameraPosition() const { return cameraPosition; }
    Vector3 getCameraTarget() const { return cameraTarget; }
    std::int32_t getFrameCount() const { return frameCount; }

private:
    std::ostream& console;
    std::unique_ptr<FrameClock> frameClock;
    std::unique_ptr<PhysicsEngine> physics;
    std::unique_ptr<Ball> ball;
    std::vector<std::unique_ptr<Vector3>> vertexList;
    std::vector<std::unique_ptr<Triangle>> triangleList;
    std::vector<Patch> patches;
    Vector3 cameraTarget;
    Vector3 cameraPosition;
    Vector3 lightVector;
    std::int32_t frameCount = 0;
};
