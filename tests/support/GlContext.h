#pragma once

// Makes a graphics context current for tests that call the graphics library: a GLUT
// window of 600 x 400, created on first use and kept for the rest of the test program.
// The model-view matrix is the current matrix mode afterwards, as at the program's start.
void ensureGlContext();
