#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "app/FrameClock.h"
#include "app/Shell.h"
#include "support/GlContext.h"
#include "support/ManualTicks.h"
#include "world/World.h"

namespace {

const std::string kBanner =
    "Welcome to the Ye Olde Corvantry trundleball collision\n"
    "prototype.  At any time during the execution of this prototype,\n"
    "press the space bar to stop execution and reset the program\n"
    "parameters.\n"
    "\n"
    "\n";

std::string progressLines() {
    std::string lines;
    for (int g = 0; g < 14; ++g) {
        lines += std::to_string(g) + "\n";
    }
    return lines;
}

// Swaps a stream's buffer for a string buffer while it lives.
class Redirect {
  public:
    Redirect(std::ios& stream, std::streambuf* buffer)
        : stream(stream), saved(stream.rdbuf(buffer)) {}
    ~Redirect() { stream.rdbuf(saved); }

  private:
    std::ios& stream;
    std::streambuf* saved;
};

// A console that notes the process clock's reading at each flush: the last one is taken
// just after the loader's last progress line, when the world is built.
class StampingConsole : public std::stringbuf {
  public:
    std::int32_t lastFlush = 0;

  protected:
    int sync() override {
        lastFlush = FrameClock::processMilliseconds();
        return std::stringbuf::sync();
    }
};

std::array<GLdouble, 16> doubles(GLenum query) {
    std::array<GLdouble, 16> values{};
    glGetDoublev(query, values.data());
    return values;
}

std::array<GLfloat, 4> light0(GLenum parameter) {
    std::array<GLfloat, 4> values{};
    glGetLightfv(GL_LIGHT0, parameter, values.data());
    return values;
}

// The graphics state that start-up leaves, read right after it: the tests that look at it
// then do not depend on what the other tests of this process draw before or after them.
struct GlState {
    bool depthTest, lighting, light0, light1;
    GLint shadeModel, matrixMode;
    std::array<GLint, 2> polygonMode;
    std::array<GLfloat, 4> clearColour;
    std::array<GLdouble, 16> modelView, projection;
    std::array<GLfloat, 4> light0Position, light0Ambient, light0Diffuse, light0Specular;
    GLenum error;
};

GlState readGlState() {
    GlState state{};
    state.depthTest = glIsEnabled(GL_DEPTH_TEST);
    state.lighting = glIsEnabled(GL_LIGHTING);
    state.light0 = glIsEnabled(GL_LIGHT0);
    state.light1 = glIsEnabled(GL_LIGHT1);
    glGetIntegerv(GL_SHADE_MODEL, &state.shadeModel);
    glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
    glGetIntegerv(GL_POLYGON_MODE, state.polygonMode.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour.data());
    state.modelView = doubles(GL_MODELVIEW_MATRIX);
    state.projection = doubles(GL_PROJECTION_MATRIX);
    state.light0Position = light0(GL_POSITION);
    state.light0Ambient = light0(GL_AMBIENT);
    state.light0Diffuse = light0(GL_DIFFUSE);
    state.light0Specular = light0(GL_SPECULAR);
    state.error = glGetError();
    return state;
}

// What start-up printed and the graphics state it left, and the first time step that the
// world's clock gave right after start-up, with process clock readings in milliseconds
// around the clock's start: when the world was built, and after the step was read.
struct StartUp {
    std::string console;
    GlState gl;
    std::int32_t built = 0;
    double firstStep = 0.0;
    std::int32_t afterStep = 0;
};

// Runs the program's start-up once per process, as the program entry does after the
// window exists: initGraphics in a folder holding the default terrain, with the console
// captured, then reads the world's clock as the first frame would. The world it creates
// lives for the rest of the process.
const StartUp& startUp() {
    static const StartUp result = [] {
        ensureGlContext();
        // The model-view matrix current and the identity, as in a new window: a test that
        // ran before in this process may have left another.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        namespace fs = std::filesystem;
        const fs::path folder =
            fs::temp_directory_path() / ("trundleball-shell-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::copy_file(fs::path(TRUNDLEBALL_SOURCE_DIR) / "data" / "testfile.txt",
                      folder / "testfile.txt", fs::copy_options::overwrite_existing);
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        StampingConsole console;
        StartUp s;
        {
            Redirect capture(std::cout, &console);
            initGraphics();
        }
        s.firstStep = World::instance()->getFrameClock().elapsed();
        s.afterStep = FrameClock::processMilliseconds();
        s.gl = readGlState();
        s.built = console.lastFlush;
        s.console = console.str();
        fs::current_path(previous);
        fs::remove_all(folder);
        return s;
    }();
    return result;
}

const std::string& startUpOutput() {
    return startUp().console;
}

}  // namespace

TEST(ShellStartUp, PrintsTheBannerThenTheLoadersProgressLines) {
    EXPECT_EQ(startUpOutput(), kBanner + progressLines());
}

// The clock is started after the world is built, at the end of start-up: the first time
// step counts from a moment between the two, not from the start of the process.
TEST(ShellStartUp, StartsTheFrameClockAfterTheWorldIsBuilt) {
    const StartUp& s = startUp();
    const auto milliseconds = static_cast<std::int32_t>(std::lround(s.firstStep * 1000.0));
    EXPECT_GE(milliseconds, 0);
    EXPECT_LE(milliseconds, s.afterStep - s.built)
        << "world built at " << s.built << " ms, the step read by " << s.afterStep << " ms";
}

TEST(ShellStartUp, EnablesDepthTestLightingAndLightZeroWithFlatFilledFaces) {
    const GlState& gl = startUp().gl;
    EXPECT_TRUE(gl.depthTest);
    EXPECT_TRUE(gl.lighting);
    EXPECT_TRUE(gl.light0);
    EXPECT_FALSE(gl.light1);
    EXPECT_EQ(gl.shadeModel, GL_FLAT);
    EXPECT_EQ(gl.polygonMode, (std::array<GLint, 2>{GL_FILL, GL_FILL}));
    EXPECT_EQ(gl.clearColour, (std::array<GLfloat, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(gl.error, static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ShellStartUp, LeavesTheModelViewMatrixCurrentAndIdentity) {
    const GlState& gl = startUp().gl;
    EXPECT_EQ(gl.matrixMode, GL_MODELVIEW);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(gl.modelView[i], (i % 5 == 0) ? 1.0 : 0.0) << "element " << i;
    }
}

// gluPerspective(45, 1.5, 1, 100): f = cot(22.5 degrees) on the diagonal, divided by the
// aspect ratio in x; depth mapped from [-1, -100] to [-1, 1]; w = -z.
TEST(ShellStartUp, ProjectsWithFortyFiveDegreesAspectOneAndAHalfNearOneFarHundred) {
    const GlState& gl = startUp().gl;
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    const double nearPlane = 1.0;
    const double farPlane = 100.0;
    std::array<double, 16> expected{};
    expected[0] = f / 1.5;
    expected[5] = f;
    expected[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    expected[11] = -1.0;
    expected[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
    for (std::size_t i = 0; i < 16; ++i) {
        // The library keeps its matrices in single precision.
        EXPECT_NEAR(gl.projection[i], expected[i], 1e-6 + 1e-6 * std::fabs(expected[i]))
            << "element " << i;
    }
}

// Light 0 is directional, opposite the world's light vector (-1, 1, -1), with ambient 0.5;
// its diffuse and specular parts keep the library's defaults for light 0.
TEST(ShellStartUp, PlacesLightZeroOppositeTheWorldsLightVector) {
    const GlState& gl = startUp().gl;
    const Vector3 l = World::instance()->getLightVector();
    EXPECT_EQ(l.x, -1.0f);
    EXPECT_EQ(l.y, 1.0f);
    EXPECT_EQ(l.z, -1.0f);
    EXPECT_EQ(gl.light0Position, (std::array<GLfloat, 4>{1.0f, -1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(gl.light0Ambient, (std::array<GLfloat, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(gl.light0Diffuse, (std::array<GLfloat, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(gl.light0Specular, (std::array<GLfloat, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
}

// The viewport fills the window and the perspective takes the window's aspect ratio: the
// picture keeps its proportions. At 600 x 400 the projection is the start-up one, bit for
// bit; a window with no area keeps the last one.
TEST(ShellCallbacks, ReshapeSetsTheViewportAndTheWindowsAspectRatio) {
    startUpOutput();
    const auto startUpProjection = doubles(GL_PROJECTION_MATRIX);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{300, 500}, Size{1000, 400}, Size{1, 1}, Size{4000, 3}}) {
        reshapeCallback(size.width, size.height);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], size.width);
        EXPECT_EQ(viewport[3], size.height);
        const auto projection = doubles(GL_PROJECTION_MATRIX);
        const double x = f * size.height / size.width;
        EXPECT_NEAR(projection[0], x, 1e-6 * x) << size.width << " x " << size.height;
        for (std::size_t i = 1; i < 16; ++i) {
            EXPECT_EQ(projection[i], startUpProjection[i]) << "element " << i;
        }
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
    reshapeCallback(0, 0);
    EXPECT_NEAR(doubles(GL_PROJECTION_MATRIX)[0], f / 4000.0 * 3.0, 1e-6 * f / 4000.0 * 3.0);
    reshapeCallback(600, 400);
    EXPECT_EQ(doubles(GL_PROJECTION_MATRIX), startUpProjection);
}

// The display callback runs one frame of the world: one frame-rate line on the console,
// the frame counted, and the model-view matrix still the current one.
TEST(ShellCallbacks, DisplayRunsOneFrameOfTheWorld) {
    startUpOutput();
    World& world = *World::instance();
    const std::int32_t before = world.getFrameCount();
    std::ostringstream console;
    {
        Redirect capture(std::cout, console.rdbuf());
        displayCallback();
    }
    EXPECT_EQ(world.getFrameCount(), before + 1);
    const std::string line = console.str();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    if (before == 0) {
        EXPECT_EQ(line, "0\n");
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// Only the space bar opens the menu: any other key reads nothing, writes nothing and
// leaves the world's clock running (a hand-moved one here, put back afterwards).
TEST(ShellCallbacks, KeysOtherThanTheSpaceBarDoNothing) {
    startUpOutput();
    FrameClock& clock = World::instance()->getFrameClock();
    const FrameClock saved = clock;
    clock = FrameClock(&ManualTicks::read);
    ManualTicks::advancePerReading = 0;
    ManualTicks::now = 1000;
    clock.start();
    ManualTicks::now = 1400;

    const unsigned char keys[] = {'a', 'q', '\r', 27, 0, 160};
    for (unsigned char key : keys) {
        std::istringstream input("exit\n");
        std::ostringstream console;
        {
            Redirect in(std::cin, input.rdbuf());
            Redirect out(std::cout, console.rdbuf());
            keyboardCallback(key, 10, 20);
        }
        EXPECT_EQ(console.str(), "") << "key " << static_cast<int>(key);
        EXPECT_EQ(input.tellg(), 0) << "key " << static_cast<int>(key);
    }
    EXPECT_DOUBLE_EQ(clock.elapsed(), 0.4) << "the clock counts on from its start";
    clock = saved;
}

// The space bar runs the menu on the console: standard input and standard output.
TEST(ShellCallbacks, SpaceBarRunsTheMenuOnTheConsole) {
    startUpOutput();
    std::istringstream input("exit\n");
    std::ostringstream console;
    {
        Redirect in(std::cin, input.rdbuf());
        Redirect out(std::cout, console.rdbuf());
        keyboardCallback(' ', 0, 0);
    }
    EXPECT_EQ(console.str(),
              "From here you may specify program parameters.  You may type\n"
              "'help' to see a list of commands or 'exit' to resume execution\n"
              "\n"
              "Command: \n"
              "\n"
              "Resuming Simulation...\n"
              "\n"
              "\n");
}
