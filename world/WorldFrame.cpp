// The world's frame: the step, the camera and the drawing, in the drawing library, which
// only the window program and its tests link.

#include <GL/glu.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "app/FrameClock.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/Patch.h"
#include "world/Terrain.h"
#include "world/ViewFit.h"
#include "world/World.h"

namespace {

// Seconds per millisecond of the process clock, as a float: the frame-rate line divides
// by t * 0.001 with this constant.
constexpr float secondsPerMillisecond = 0.001f;

}  // namespace

void World::lookAtTarget() const {
    glLoadIdentity();
    gluLookAt(cameraPosition.x, cameraPosition.y, cameraPosition.z, cameraTarget.x, cameraTarget.y,
              cameraTarget.z, 0.0, 1.0, 0.0);
}

void World::runFrame() {
    // The mean frame rate since the process started, before this frame is counted; a
    // bare newline, no flush.
    const std::int32_t t = FrameClock::processMilliseconds();
    const double rate = static_cast<double>(frameCount) /
                        (static_cast<double>(t) * static_cast<double>(secondsPerMillisecond));
    console << static_cast<float>(rate) << "\n";
    frameCount += 1;

    // Advance the ball by the time since the last frame.
    const double dt = frameClock->elapsed();
    physics->step(*ball, terrain->getPatches(), dt);

    // Turn the camera to the ball (and, on a fitted view, bring it within sight of the
    // ball) and draw it; the ball leaves its translation on the matrix, so the camera is
    // set again before the patches.
    cameraTarget = ball->getPosition();
    if (cameraLeashed) {
        cameraPosition = ViewFit::leash(cameraPosition, cameraTarget);
    }
    lookAtTarget();
    ball->draw(lightVector, frameCount);
    lookAtTarget();
    std::vector<Patch>& patches = terrain->patchesToDraw();
    for (std::size_t i = 0; i < patches.size(); ++i) {
        patches[i].draw(lightVector, frameCount);
    }
}

