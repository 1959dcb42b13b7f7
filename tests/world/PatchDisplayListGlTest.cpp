// A patch's display list draws the same picture as immediate mode: the default terrain
// under the program's rendering state, seen from several cameras, pixel for pixel; and a
// new light vector compiles the list anew, so that the picture follows it.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "support/GlContext.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/Terrain.h"

namespace {

constexpr int width = 600;
constexpr int height = 400;

class PatchDisplayList : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ensureGlContext();
        terrain = new Terrain(readMeshFile(
            std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt", RecordCount::terrainFile));
    }

    void SetUp() override {
        // The program's fixed rendering state.
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glShadeModel(GL_FLAT);
        const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
        const GLfloat position[] = {1.0f, -1.0f, 1.0f, 0.0f};
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    void TearDown() override { Patch::setDisplayListsEnabled(true); }

    // Draws every patch from the camera at eye, looking at the origin, and reads the
    // picture back from the back buffer.
    static std::vector<std::uint8_t> picture(Vector3 eye, Vector3 light, bool displayLists) {
        Patch::setDisplayListsEnabled(displayLists);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        for (Patch& patch : terrain->patchesToDraw()) {
            patch.draw(light, 0);
        }
        glFinish();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static std::size_t litPixels(const std::vector<std::uint8_t>& pixels) {
        std::size_t lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
        }
        return lit;
    }

    static std::size_t differingPixels(const std::vector<std::uint8_t>& a,
                                       const std::vector<std::uint8_t>& b) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            differing += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
        }
        return differing;
    }

    static Terrain* terrain;
};

Terrain* PatchDisplayList::terrain = nullptr;

TEST_F(PatchDisplayList, DrawsTheSamePictureAsImmediateMode) {
    const Vector3 light(-1.0f, 1.0f, -1.0f);
    const Vector3 eyes[] = {{1.0f, 10.0f, 1.0f}, {25.0f, 12.0f, -18.0f}, {-3.0f, 2.5f, 30.0f}};
    for (const Vector3& eye : eyes) {
        const std::vector<std::uint8_t> immediate = picture(eye, light, false);
        // Twice: the first draw compiles the lists, the second replays them.
        const std::vector<std::uint8_t> compiled = picture(eye, light, true);
        const std::vector<std::uint8_t> replayed = picture(eye, light, true);
        EXPECT_GT(litPixels(immediate), immediate.size() / 40) << "camera " << eye;
        EXPECT_EQ(differingPixels(immediate, compiled), 0u) << "camera " << eye;
        EXPECT_EQ(differingPixels(immediate, replayed), 0u) << "camera " << eye;
    }
}

TEST_F(PatchDisplayList, FollowsANewLightVector) {
    const Vector3 eye(1.0f, 10.0f, 1.0f);
    const Vector3 first(-1.0f, 1.0f, -1.0f);
    const Vector3 second(1.0f, -0.5f, 0.25f);
    const std::vector<std::uint8_t> before = picture(eye, first, true);
    const std::vector<std::uint8_t> after = picture(eye, second, true);
    const std::vector<std::uint8_t> immediate = picture(eye, second, false);
    EXPECT_EQ(differingPixels(after, immediate), 0u);
    // The smoothed normals depend on the light vector, so the pictures do differ.
    EXPECT_GT(differingPixels(before, after), 0u);
}

}  // namespace
