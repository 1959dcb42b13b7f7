#pragma once

#include <cstdint>

#include "math/Vector3.h"

// The one moving body: a sphere with a centre and a velocity. The physics step and the
// world's setBall assign its position and velocity; nothing changes its radius.
class Ball {
  public:
    Vector3 position{10.0f, 10.0f, 2.0f};
    Vector3 velocity{0.0f, 5.0f, 0.0f};

    Ball() = default;

    Vector3 getPosition() const { return position; }
    Vector3 getVelocity() const { return velocity; }
    float getRadius() const { return radius; }

    // A white sphere at position, translating the current matrix there and leaving it so.
    // Defined in the drawing library (BallDrawing.cpp), which only the window program and
    // its tests link.
    void draw(Vector3 lightVector, std::int32_t frameCount);

  private:
    float radius = 0.1f;
};
