#pragma once

// The program's window: the toolkit initialised with the command line, then one window of
// 600 x 400 with double buffering and a depth buffer, which becomes the current context.
// Needs a display; without one the toolkit stops the process with a message of its own.
void createProgramWindow(int& argc, char** argv, const char* title);

// The two halves of it, for the program, which reads its own arguments in between:
// initToolkit hands the command line to the toolkit, which takes its own options
// (-display, -geometry, ...) out of argc and argv; openProgramWindow then opens the window
// and installs the ball's and the patches' painters, so that their draw draws in it.
void initToolkit(int& argc, char** argv);
void openProgramWindow(const char* title);

// The same window for a program that hands the toolkit no arguments of its own (the
// benchmarks, the tests): name is the program's name and the window's title.
void createProgramWindow(const char* name);
