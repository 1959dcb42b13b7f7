#pragma once

// The program's binding to the GLUT toolkit: the window, the fixed rendering state and
// the four callbacks through which everything else runs.

// Banner, rendering state, world, light and projection, in the order start-up needs, and
// last the world's frame clock started.
void initGraphics();
void displayCallback();
void reshapeCallback(int width, int height);
void idleCallback();
void keyboardCallback(unsigned char key, int x, int y);
