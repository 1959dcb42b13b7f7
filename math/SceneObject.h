#pragma once

#include <cstdint>

#include "math/Vector3.h"

// What the frame cycle draws: the ball and the terrain patches. The frame cycle hands
// each one a copy of the world's light vector and the frame count; what is done with
// them is the drawing object's own affair.
class SceneObject {
  public:
    virtual ~SceneObject() = default;
    virtual void draw(Vector3 lightVector, std::int32_t frameCount) = 0;
};
