// Patch::draw with the real graphics library: the material it sets and, captured in
// feedback mode, the triangles with a smoothed normal per vertex (seen in the lit colour).

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "support/GlContext.h"
#include "support/GlFeedback.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

namespace {

// A 200 x 200 viewport over the cube from -2 to 2: world x maps to window 50 x + 100,
// and light 0 shines straight down in eye coordinates, which are world coordinates here.
// Lit colour of a vertex with unit normal n: material * (0.2 + max(0, n.y)).
class PatchDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGlContext();
        pushFeedbackScene();
        glDisable(GL_COLOR_MATERIAL);
        const GLfloat down[4] = {0, 1, 0, 0};
        const GLfloat white[4] = {1, 1, 1, 1};
        const GLfloat black[4] = {0, 0, 0, 1};
        const GLfloat globalAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, down);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, globalAmbient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    }

    void TearDown() override { popFeedbackScene(); }

    static std::array<float, 4> material(GLenum face, GLenum which) {
        std::array<float, 4> value{};
        glGetMaterialfv(face, which, value.data());
        return value;
    }

    static void expectVertex(const FeedbackVertex& v, const Vector3& world, const Vector3& normal,
                             const std::array<float, 4>& colour) {
        EXPECT_NEAR(v.window.x, 50.0f * world.x + 100.0f, 1e-3f);
        EXPECT_NEAR(v.window.y, 50.0f * world.y + 100.0f, 1e-3f);
        const float light = 0.2f + std::fmax(0.0f, normal.y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v.colour[i], colour[static_cast<std::size_t>(i)] * light, 2e-3f)
                << "component " << i << " of the vertex at " << world;
        }
        EXPECT_NEAR(v.colour[3], 0.8f, 1e-6f);
    }
};

TEST_F(PatchDraw, SetsTheColourAsDiffuseAndAmbientOnBothSides) {
    Patch patch(100);
    patch.draw(Vector3(0, -1, 0), 0);
    const std::array<float, 4> expected = {100 / 256.0f, 44 / 256.0f, 200 / 256.0f, 0.8f};
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE), expected);
    EXPECT_EQ(material(GL_FRONT, GL_AMBIENT), expected);
    EXPECT_EQ(material(GL_BACK, GL_DIFFUSE), expected);
    EXPECT_EQ(material(GL_BACK, GL_AMBIENT), expected);
}

TEST_F(PatchDraw, EmptyPatchSendsNoTriangle) {
    Patch patch(17);
    const FeedbackCapture capture = captureFeedback([&] { patch.draw(Vector3(0, -1, 0), 0); });
    ASSERT_TRUE(capture.bracketed);
    EXPECT_TRUE(capture.polygons.empty());
    const std::array<float, 4> expected = {17 / 256.0f, 51 / 256.0f, 34 / 256.0f, 0.8f};
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE), expected);
}

// A flat triangle and a tilted one (normal (0, 1, -1) / sqrt 2) that share two vertices,
// linked, in one patch of colour index 100.
struct Hinge {
    TriangleSet set;
    Triangle& flat = set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    Triangle& tilted = set.add({0, 0, 0}, {1, 0, 0}, {0, -1, -1});
    Patch patch{100};

    Hinge() {
        set.linkNeighbours();
        patch.addTriangle(&flat);
        patch.addTriangle(&tilted);
    }
};

// With the light vector pointing down both faces count at the shared vertices, whose
// normal is the average; the flat triangle's own corner keeps (0, 1, 0).
TEST_F(PatchDraw, SendsEachTriangleWithTheSmoothedNormalOfEachVertex) {
    Hinge hinge;
    const Triangle& flat = hinge.flat;
    const Triangle& tilted = hinge.tilted;
    Patch& patch = hinge.patch;
    const Vector3 lightVector(0, -1, 0);

    const FeedbackCapture capture = captureFeedback([&] { patch.draw(lightVector, 42); });
    ASSERT_TRUE(capture.bracketed);
    ASSERT_EQ(capture.polygons.size(), 2u);

    const std::array<float, 4> colour = patch.materialColour();
    Vector3 shared(0, 1.0f, 0);
    shared += tilted.getNormal();
    shared.normalize();
    ASSERT_LT(shared.y, 0.93f);
    const Triangle* triangles[2] = {&flat, &tilted};
    for (int t = 0; t < 2; ++t) {
        const std::vector<FeedbackVertex>& polygon = capture.polygons[static_cast<std::size_t>(t)];
        ASSERT_EQ(polygon.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const Vector3 vertex = *triangles[t]->getVertex(k);
            const Vector3 normal = triangles[t]->vertexNormal(lightVector, vertex);
            expectVertex(polygon[static_cast<std::size_t>(k)], vertex, normal, colour);
        }
    }
    // The flat triangle's lone corner and the shared corners differ: one normal per vertex.
    EXPECT_GT(capture.polygons[0][1].colour[0], capture.polygons[0][0].colour[0] + 0.01f);

    // The last normal sent is the tilted triangle's own at its lone vertex.
    GLfloat current[3];
    glGetFloatv(GL_CURRENT_NORMAL, current);
    EXPECT_NEAR(current[1], tilted.getNormal().y, 1e-6f);
    EXPECT_NEAR(current[2], tilted.getNormal().z, 1e-6f);
}

// With the light vector pointing up no neighbour counts: every vertex gets its own
// triangle's normal.
TEST_F(PatchDraw, NormalsFollowTheLightVectorItIsGiven) {
    Hinge hinge;
    const Triangle& flat = hinge.flat;
    const Triangle& tilted = hinge.tilted;
    Patch& patch = hinge.patch;

    const FeedbackCapture capture = captureFeedback([&] { patch.draw(Vector3(0, 1, 0), 0); });
    ASSERT_EQ(capture.polygons.size(), 2u);
    const std::array<float, 4> colour = patch.materialColour();
    for (int k = 0; k < 3; ++k) {
        expectVertex(capture.polygons[0][static_cast<std::size_t>(k)], *flat.getVertex(k),
                     flat.getNormal(), colour);
        expectVertex(capture.polygons[1][static_cast<std::size_t>(k)], *tilted.getVertex(k),
                     tilted.getNormal(), colour);
    }
}

TEST_F(PatchDraw, LeavesTheModelViewMatrixAlone) {
    TriangleSet set;
    Patch patch(3);
    patch.addTriangle(&set.add({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    glTranslatef(0.5f, 0.0f, 0.0f);
    GLfloat before[16];
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    patch.draw(Vector3(0, -1, 0), 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i], before[i]) << "element " << i;
    }
}

}  // namespace
