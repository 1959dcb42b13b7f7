#include "physics/Ball.h"

// Set by installPainter, in the drawing library.
Ball::Painter Ball::painter = nullptr;

void Ball::draw(Vector3 /*lightVector*/, std::int32_t /*frameCount*/) {
    if (painter != nullptr) {
        painter(*this);
    }
}
