#pragma once

class Vector3;

// The program's fixed rendering state: depth test, flat-shaded lighting by light 0 shining
// along lightVector, a perspective of 45 degrees for an aspect ratio of 1.5, filled
// polygons and a black clear colour. Needs a current graphics context with the model-view
// matrix current and the identity (a new window's), so that the light's direction is fixed
// in eye coordinates for the whole run; leaves it so.
void setRenderingState(const Vector3& lightVector);
