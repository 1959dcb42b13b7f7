#pragma once

class Vector3;

// The program's rendering state: depth test, flat-shaded lighting by light 0 shining
// along lightVector, a perspective of 45 degrees for the window's first aspect ratio of
// 1.5 (600 x 400) from nearPlane to farPlane (world units), filled polygons and a black
// clear colour. Needs a current graphics context with the model-view matrix current and
// the identity (a new window's), so that the light's direction is fixed in eye
// coordinates for the whole run; leaves it so.
void setRenderingState(const Vector3& lightVector, double nearPlane, double farPlane);

// The perspective of 45 degrees for a viewport of width x height pixels (aspect
// width / height, so that the picture keeps its proportions), from nearPlane to farPlane.
// At 600 x 400 it is the start-up one bit for bit. A viewport with no area changes
// nothing. Leaves the model-view matrix current.
void setProjection(int width, int height, double nearPlane, double farPlane);
