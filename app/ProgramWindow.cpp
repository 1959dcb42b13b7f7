#include "app/ProgramWindow.h"

#include <GL/freeglut.h>

#include <string>

#include "physics/Ball.h"
#include "world/Patch.h"

namespace {

// 600 / 400 is 1.5, the aspect ratio setRenderingState gives its projection, so the two must
// change together.
constexpr int windowWidth = 600;
constexpr int windowHeight = 400;

}  // namespace

void createProgramWindow(int& argc, char** argv, const char* title) {
    initToolkit(argc, argv);
    openProgramWindow(title);
}

void initToolkit(int& argc, char** argv) {
    glutInit(&argc, argv);
}

void openProgramWindow(const char* title) {
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(title);
    // With a window to draw in, the ball and the patches draw with the graphics library.
    Ball::installPainter();
    Patch::installPainter();
}

void createProgramWindow(const char* name) {
    // The toolkit may keep argv[0] as the program's name, so it outlives this call.
    static std::string programName;
    programName = name;
    char* argv[] = {programName.data(), nullptr};
    int argc = 1;
    createProgramWindow(argc, argv, name);
}
