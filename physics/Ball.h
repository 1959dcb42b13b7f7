#pragma once

#include <cstdint>

#include "math/SceneObject.h"
#include "math/Vector3.h"

// The one moving body: a sphere with a centre and a velocity. The physics step and the
// world's setBall assign its position and velocity; nothing changes its radius.
class Ball : public SceneObject {
  public:
    Vector3 position{10.0f, 10.0f, 2.0f};
    Vector3 velocity{0.0f, 5.0f, 0.0f};

    Ball() = default;

    Vector3 getPosition() const { return position; }
    Vector3 getVelocity() const { return velocity; }
    float getRadius() const { return radius; }

    // A white sphere at position, translating the current matrix there and leaving it so,
    // by the painter that the drawing library installs (installPainter, BallDrawing.cpp);
    // before that, nothing. The graphics calls live there, which only the window program
    // and its tests link, so that what moves balls (the engine, the simulator, the public
    // library) links no graphics library.
    void draw(Vector3 lightVector, std::int32_t frameCount) override;
    // Defined in the drawing library: from then on draw draws.
    static void installPainter();

  private:
    // The sphere's graphics calls (BallDrawing.cpp).
    void paint() const;
    using Painter = void (*)(const Ball&);
    static Painter painter;

    float radius = 0.1f;
};
