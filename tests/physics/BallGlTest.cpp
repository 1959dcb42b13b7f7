// Ball::draw with the real graphics library: a white sphere of the ball's radius around
// its position, the translation left on the matrix, only the front material changed.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "math/Vector3.h"
#include "physics/Ball.h"
#include "support/GlContext.h"
#include "support/GlFeedback.h"

namespace {

// A 200 x 200 viewport over the cube from -2 to 2: window (x, y) = 50 (x, y) + 100 and
// window depth 0.5 - z / 4.
Vector3 worldOf(const Vector3& window) {
    // Inverts the mapping above: window x 150 gives 1, and window depth 0.25 gives z = 1. The
    // depth is subtracted from 0.5 because a larger depth means a smaller z.
    return Vector3((window.x - 100.0f) / 50.0f, (window.y - 100.0f) / 50.0f,
                   (0.5f - window.z) * 4.0f);
}

// Gives each test a fresh matrix and material scene. The context has to exist before
// pushFeedbackScene touches any graphics state, and TearDown undoes that scene so that a
// translation left by one draw does not reach the next test.
class BallDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureGlContext();
        pushFeedbackScene();
    }

    void TearDown() override { popFeedbackScene(); }

    static std::array<float, 16> modelView() {
        // glGetFloatv writes sixteen floats for a matrix, column by column, so the array needs
        // that size and the translation sits at 12, 13 and 14.
        std::array<float, 16> m{};
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

    // face must be GL_FRONT or GL_BACK, since glGetMaterialfv reads one side at a time. Diffuse
    // and ambient each fill all four floats.
    static std::array<float, 4> material(GLenum face, GLenum which) {
        std::array<float, 4> value{};
        glGetMaterialfv(face, which, value.data());
        return value;
    }

    // The largest distance of a drawn vertex from radius around centre, over all vertices.
    static float worstRadiusError(const FeedbackCapture& capture, const Vector3& centre,
                                  float radius) {
        // An empty capture returns 0, so a small result says something about the sphere only when
        // polygons were drawn.
        float worst = 0.0f;
        for (const auto& polygon : capture.polygons) {
            for (const FeedbackVertex& v : polygon) {
                const float distance = (worldOf(v.window) - centre).length();
                worst = std::fmax(worst, std::fabs(distance - radius));
            }
        }
        return worst;
    }
};

TEST_F(BallDraw, DrawsASphereOfTheRadiusAroundThePosition) {
    Ball ball;
    // The default position (10, 10, 2) lies outside the viewed cube, where the sphere would be
    // clipped away. This one keeps the whole sphere of radius 0.1 inside, so clipping adds no
    // vertices off its surface.
    ball.position = Vector3(0.5f, -0.25f, 0.3f);
    const FeedbackCapture capture = captureFeedback([&] { ball.draw(Vector3(0, -1, 0), 0); });
    ASSERT_TRUE(capture.bracketed);
    // 20 slices and 20 stacks: hundreds of polygons.
    EXPECT_GE(capture.polygons.size(), 20u * 18u);
    EXPECT_LT(worstRadiusError(capture, ball.position, ball.getRadius()), 1e-4f);
}

TEST_F(BallDraw, LeavesTheTranslationOnTheMatrix) {
    Ball ball;
    // These coordinates are exact binary fractions, so both the translation and its double below
    // can be compared with ==.
    ball.position = Vector3(0.5f, -0.25f, 0.125f);
    ball.draw(Vector3(0, -1, 0), 0);
    std::array<float, 16> m = modelView();
    EXPECT_EQ(m[12], 0.5f);
    EXPECT_EQ(m[13], -0.25f);
    EXPECT_EQ(m[14], 0.125f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[10], 1.0f);

    // A second draw without a reset translates again: the sphere at twice the offset.
    const FeedbackCapture capture = captureFeedback([&] { ball.draw(Vector3(0, -1, 0), 0); });
    // The draw multiplied its translation onto the one already there, 0.5 + 0.5 = 1 in x. A caller
    // that draws again must therefore restore the matrix between draws.
    m = modelView();
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], -0.5f);
    EXPECT_EQ(m[14], 0.25f);
    EXPECT_LT(worstRadiusError(capture, Vector3(1.0f, -0.5f, 0.25f), ball.getRadius()), 1e-4f);
}

TEST_F(BallDraw, AtTheOriginTranslatesByNothing) {
    Ball ball;
    ball.position = Vector3(0, 0, 0);
    const FeedbackCapture capture = captureFeedback([&] { ball.draw(Vector3(0, -1, 0), 0); });
    const std::array<float, 16> m = modelView();
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_LT(worstRadiusError(capture, Vector3(0, 0, 0), ball.getRadius()), 1e-4f);
}

TEST_F(BallDraw, SetsOnlyTheFrontMaterialToWhite) {
    const GLfloat grey[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    // Both sides start grey, so a draw that set GL_FRONT_AND_BACK would show up as a white back
    // material.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
    Ball ball;
    ball.position = Vector3(0, 0, 0);
    ball.draw(Vector3(0, -1, 0), 0);
    const std::array<float, 4> white = {1, 1, 1, 1};
    const std::array<float, 4> back = {0.3f, 0.3f, 0.3f, 1.0f};
    EXPECT_EQ(material(GL_FRONT, GL_DIFFUSE), white);
    EXPECT_EQ(material(GL_FRONT, GL_AMBIENT), white);
    EXPECT_EQ(material(GL_BACK, GL_DIFFUSE), back);
    EXPECT_EQ(material(GL_BACK, GL_AMBIENT), back);
}

TEST_F(BallDraw, IgnoresTheLightVectorAndTheFrameCount) {
    Ball ball;
    ball.position = Vector3(0.2f, 0.1f, 0.0f);
    const FeedbackCapture first = captureFeedback([&] { ball.draw(Vector3(0, -1, 0), 0); });
    // The first draw left its translation on the matrix; without this reset the second sphere
    // would appear at (0.4, 0.2, 0) and every vertex would differ.
    glLoadIdentity();
    const FeedbackCapture second = captureFeedback([&] { ball.draw(Vector3(5, 7, -2), 123); });
    // The sizes are asserted, not just expected, because the loops index both captures with the
    // first one's counts.
    ASSERT_EQ(first.polygons.size(), second.polygons.size());
    for (std::size_t p = 0; p < first.polygons.size(); ++p) {
        ASSERT_EQ(first.polygons[p].size(), second.polygons[p].size());
        for (std::size_t k = 0; k < first.polygons[p].size(); ++k) {
            // Both draws run the same calculation from the same matrix, so the vertices must agree
            // exactly, without a tolerance.
            EXPECT_EQ(first.polygons[p][k].window, second.polygons[p][k].window);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(first.polygons[p][k].colour[i], second.polygons[p][k].colour[i]);
            }
        }
    }
}

}  // namespace
