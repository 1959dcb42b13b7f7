// The world built from a mesh: its order of construction and defaults, the patches and
// the progress lines, the mesh errors that leave nothing built, the degenerate count, the
// setters and the single-triangle reset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "geometry/Triangle.h"
#include "physics/Ball.h"
#include "physics/PhysicsEngine.h"
#include "world/Terrain.h"
#include "world/World.h"

namespace {

// The whole file is copied as it stands, spaces and line ends included, since the tests depend on
// its line numbers. The path starts at the source folder, so the working directory doesn't matter.
// A file that can't be opened gives an empty text.
std::string defaultTerrainText() {
    std::ifstream file(std::string(TRUNDLEBALL_SOURCE_DIR) + "/data/testfile.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Builds a world from text in memory. The mesh stream ends with this function, but the world goes
// on printing to console after it is built (a reset writes there), so console has to outlive the
// world. The file name passed here is the one that the warnings begin with.
std::unique_ptr<World> worldFrom(const std::string& text, std::ostream& console,
                                 RecordCount count = RecordCount::terrainFile) {
    std::istringstream mesh(text);
    return std::make_unique<World>(mesh, "testfile.txt", console, count);
}

// The default terrain, built afresh for each test: no test sees what another changed.
class DefaultWorld : public testing::Test {
  protected:
    // Declared before world, because members are built in this order and the world's constructor
    // already prints here. It is also destroyed after the world.
    std::ostringstream console;
    const std::unique_ptr<World> world = worldFrom(defaultTerrainText(), console);
};

TEST_F(DefaultWorld, PrintsOneProgressLinePerPatchAndNothingElse) {
    EXPECT_EQ(console.str(), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
}

TEST_F(DefaultWorld, Has14PatchesOf350InFileOrderWithColours17To238) {
    // These two sizes are asserted rather than expected: the loop below indexes by them, and a
    // wrong size would send it out of range.
    ASSERT_EQ(world->getPatches().size(), 14u);
    ASSERT_EQ(world->triangleCount(), 4900u);
    const Terrain& terrain = world->getTerrain();
    for (std::size_t g = 0; g < 14; ++g) {
        const Patch& patch = world->getPatches()[g];
        EXPECT_EQ(patch.getColourIndex(), static_cast<std::int32_t>(17 * (g + 1)));
        ASSERT_EQ(patch.triangleCount(), 350);
        for (int i = 0; i < 350; ++i) {
            // Addresses are compared, not corners: a patch refers to the terrain's own triangles
            // and holds no copies. Triangle 5 of patch 2, for example, has to be the terrain's
            // triangle 2 * 350 + 5 = 705.
            ASSERT_EQ(patch.getTriangle(i), &terrain.getTriangle(g * 350 + i))
                << "patch " << g << " triangle " << i;
        }
    }
    EXPECT_EQ(world->degenerateTriangleCount(), 0u);
    EXPECT_TRUE(world->getVertexList().empty());
}

TEST_F(DefaultWorld, StartsWithTheDefaults) {
    EXPECT_EQ(world->getCameraTarget(), Vector3(0, 0, 0));
    EXPECT_EQ(world->getCameraPosition(), Vector3(1, 10, 1));
    EXPECT_EQ(world->getLightVector(), Vector3(-1, 1, -1));
    EXPECT_EQ(world->getFrameCount(), 0);
    EXPECT_EQ(world->getBall().getPosition(), Vector3(10, 10, 2));
    EXPECT_EQ(world->getBall().getVelocity(), Vector3(0, 5, 0));
}

TEST_F(DefaultWorld, NeighbourListsAreSymmetricInCreationOrderAndCrossPatches) {
    const Terrain& terrain = world->getTerrain();
    // Maps each triangle's address to its place in creation order, so that a neighbour pointer can
    // be turned back into an index.
    std::map<const Triangle*, std::size_t> position;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        position[&terrain.getTriangle(i)] = i;
    }
    std::size_t crossPatchLinks = 0;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        EXPECT_GT(t.getNormal().y, 0.0f) << "triangle " << i << " faces up";
        std::size_t previous = 0;
        for (std::size_t k = 0; k < t.getNeighbours().size(); ++k) {
            const Triangle* n = t.getNeighbours()[k];
            // at() throws for an address outside the terrain, so a stray neighbour pointer fails
            // the test instead of adding a new entry to the map.
            const std::size_t j = position.at(n);
            EXPECT_NE(j, i);
            // The first neighbour has nothing before it to compare with. From the second on, the
            // index has to grow strictly, which also rules out a neighbour listed twice.
            if (k > 0) {
                EXPECT_GT(j, previous) << "triangle " << i << ": not in creation order";
            }
            previous = j;
            const auto& back = n->getNeighbours();
            EXPECT_NE(std::find(back.begin(), back.end(), &t), back.end());
            // Whole division gives the patch: triangle 349 is in patch 0 and 350 in patch 1, so a
            // link between them counts. As links are symmetric, each such pair is counted once
            // from either side.
            if (j / 350 != i / 350) {
                ++crossPatchLinks;
            }
        }
    }
    EXPECT_GT(crossPatchLinks, 100u);
}

// The record's corners are P (0,0,0), Q (1,0,0) and R (0,0,1), stored as Q, P, R. From Q the edges
// are (-1,0,0) and (-1,0,1), whose cross product is (0,1,0), pointing up. In the order P, Q, R the
// same product would point down.
TEST(World, TurnsEachRecordIntoTheTriangleQPRWithTheNormalOfPQR) {
    std::ostringstream console;
    const auto world = worldFrom("0 0 0 1 0 0 0 0 1\n", console, RecordCount::atLeastOne);
    ASSERT_EQ(world->triangleCount(), 1u);
    const Triangle& t = world->getTerrain().getTriangle(0);
    EXPECT_EQ(*t.getVertex(0), Vector3(1, 0, 0));
    EXPECT_EQ(*t.getVertex(1), Vector3(0, 0, 0));
    EXPECT_EQ(*t.getVertex(2), Vector3(0, 0, 1));
    EXPECT_EQ(t.getNormal(), Vector3(0, 1, 0));
    EXPECT_EQ(console.str(), "0\n") << "a part patch is complete at the end of the mesh";
}

TEST(World, AnyCountFillsPatchesOf350AndAPartLastOne) {
    std::ostringstream mesh;
    // 351 records are one more than a full patch holds. Each triangle is the one before it moved
    // by 1 along x, so none is degenerate.
    for (int n = 0; n < 351; ++n) {
        mesh << n << " 0 0 " << n + 1 << " 0 0 " << n << " 0 1\n";
    }
    std::ostringstream console;
    const auto world = worldFrom(mesh.str(), console, RecordCount::atLeastOne);
    ASSERT_EQ(world->getPatches().size(), 2u);
    EXPECT_EQ(world->getPatches()[0].triangleCount(), 350);
    EXPECT_EQ(world->getPatches()[1].triangleCount(), 1);
    // The second patch gets 17 * 2 = 34, by the same rule as in a full terrain: the colour depends
    // on the patch's place, not on how full it is.
    EXPECT_EQ(world->getPatches()[1].getColourIndex(), 34);
    EXPECT_EQ(console.str(), "0\n1\n");
}

TEST(World, ABadMeshThrowsBeforeAnythingIsBuiltOrPrinted) {
    std::string text = defaultTerrainText();
    // Spoil the last number of the file: every record is read before the first is built.
    const std::size_t last = text.find_last_of("0123456789");
    // Only the last record is spoiled and the 4899 before it stay readable. A world that built
    // while it read would therefore have printed progress before the error.
    text.replace(last, 1, "x");
    std::ostringstream console;
    try {
        worldFrom(text, console);
        // FAIL() returns from the test without throwing, so the handler below can't swallow it.
        FAIL() << "no error";
    } catch (const MeshFileError& error) {
        EXPECT_EQ(error.record(), 4900u);
        EXPECT_EQ(error.line(), 4900u);
    }
    EXPECT_EQ(console.str(), "") << "no progress line: nothing was built";
}

TEST(World, FromAMissingFileThrowsWithTheReason) {
    std::ostringstream console;
    EXPECT_THROW(World::fromFile(testing::TempDir() + "/missing/testfile.txt", console),
                 MeshFileError);
}

TEST(World, CountsDegenerateTrianglesAndKeepsThemInPlace) {
    const std::string record = "0 0 0 1 0 0 0 0 1\n";
    // All three corners lie on the x axis, at 0, 1 and 2, so the triangle has no area. In the next
    // record the first two corners are the same point.
    const std::string collinear = "0 0 0 1 0 0 2 0 0\n";
    const std::string coincident = "3 0 3 3 0 3 4 0 4\n";
    // The degenerate records stand between good ones, at places 1 and 3. If they were dropped or
    // moved to the end, the checks by index below would find the wrong triangles.
    const std::string mesh = record + collinear + record + coincident + record;
    std::ostringstream console;
    // The capture has to surround the construction, because the warning is written to standard
    // error while the world is built.
    testing::internal::CaptureStderr();
    const auto world = worldFrom(mesh, console, RecordCount::atLeastOne);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world->degenerateTriangleCount(), 2u);
    ASSERT_EQ(world->getPatches()[0].triangleCount(), 5);
    EXPECT_TRUE(world->getPatches()[0].getTriangle(1)->isDegenerate());
    EXPECT_TRUE(world->getPatches()[0].getTriangle(3)->isDegenerate());
    EXPECT_FALSE(world->getPatches()[0].getTriangle(4)->isDegenerate());
    EXPECT_NE(warning.find("testfile.txt: 2 of 5 triangles are left out of the contact tests, "
                           "whole or in part: 2 with coincident or collinear corners"),
              std::string::npos)
        << warning;
    // One line, the first; the tiny mesh also covers too few drop points, which the
    // next line says.
    EXPECT_EQ(warning.find('\n'), warning.rfind('\n', warning.find("drop points")))
        << "one line, then the drop points' line: " << warning;
}

TEST(World, SettersChangeOnlyWhatTheyName) {
    std::ostringstream console;
    const auto world = worldFrom("0 0 0 1 0 0 0 0 1\n", console, RecordCount::atLeastOne);
    world->setBall(Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_EQ(world->getBall().getPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(world->getBall().getVelocity(), Vector3(4, 5, 6));
    // setBall takes no radius, so the radius has to keep its value from construction.
    EXPECT_EQ(world->getBall().getRadius(), 0.1f);
    world->setCamera(Vector3(7, 8, 9), Vector3(-1, -2, -3));
    EXPECT_EQ(world->getCameraPosition(), Vector3(7, 8, 9));
    EXPECT_EQ(world->getCameraTarget(), Vector3(-1, -2, -3));
    // The ball is read again after the camera was set, to show that the second setter left the
    // first one's result alone.
    EXPECT_EQ(world->getBall().getPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(world->getLightVector(), Vector3(-1, 1, -1));
}

TEST_F(DefaultWorld, ResetLeavesOnePatchOfTheNewTriangleTwiceOver) {
    // Drops the 14 progress lines of the construction, so that the comparisons below see only what
    // the resets print.
    console.str("");
    auto* v0 = new Vector3(0, 0, 0);
    auto* v1 = new Vector3(0, 0, 2);
    auto* v2 = new Vector3(2, 0, 0);
    world->resetToSingleTriangle(v0, v1, v2);
    EXPECT_EQ(console.str(), "Triangle Reset!\n");
    ASSERT_EQ(world->getPatches().size(), 1u);
    const Patch& patch = world->getPatches()[0];
    EXPECT_EQ(patch.getColourIndex(), 0);
    ASSERT_EQ(patch.triangleCount(), 1);
    const Triangle* t = patch.getTriangle(0);
    // The corners are compared by address: the triangle, like the vertex list further down, holds
    // these very pointers and not copies of the vectors.
    EXPECT_EQ(t->getVertex(0), v0);
    EXPECT_EQ(t->getVertex(1), v1);
    EXPECT_EQ(t->getVertex(2), v2);
    EXPECT_EQ(t->getNormal(), Vector3(0, 1, 0));
    EXPECT_TRUE(t->getNeighbours().empty());
    EXPECT_EQ(patch.getBoxMin(), Vector3(0, 0, 0));
    EXPECT_EQ(patch.getBoxMax(), Vector3(2, 0, 2));
    // The reset adds its triangle to the 4900 already there and removes none, so the count grows
    // by one each time although only one patch with one triangle remains in the patch list.
    EXPECT_EQ(world->triangleCount(), 4901u);
    EXPECT_EQ(world->getVertexList(), (std::vector<Vector3*>{v0, v1, v2}));

    auto* w0 = new Vector3(0, 0, 0);
    auto* w1 = new Vector3(1, 0, 3);
    auto* w2 = new Vector3(4, 0, 0);
    world->resetToSingleTriangle(w0, w1, w2);
    EXPECT_EQ(console.str(), "Triangle Reset!\nTriangle Reset!\n");
    ASSERT_EQ(world->getPatches().size(), 1u);
    ASSERT_EQ(world->getPatches()[0].triangleCount(), 1);
    EXPECT_EQ(world->getPatches()[0].getTriangle(0)->getVertex(1), w1);
    EXPECT_EQ(world->triangleCount(), 4902u);
    // The vertex list is replaced and not extended: it holds the three corners of the latest
    // reset, not six.
    EXPECT_EQ(world->getVertexList(), (std::vector<Vector3*>{w0, w1, w2}));
    EXPECT_EQ(world->getFrameCount(), 0);
    EXPECT_EQ(world->getBall().getPosition(), Vector3(10, 10, 2));
}

// The engine searches the terrain by its index from the start, and by the new index after
// each reset: never by the old one, though after the second reset the list of one patch is
// where and as long as before. Drops onto the middle of each triangle and onto a point that
// only the first one covers.
TEST_F(DefaultWorld, TheEngineSearchesTheTerrainAsItIsAfterEachReset) {
    PhysicsEngine& engine = world->getPhysics();
    // Sweeps a ball of radius 0.1 straight down from y = 5 to y = -5 and returns the part of the
    // path covered at the first contact, or 1 when nothing is hit. On ground at y = 0 the centre
    // stops at 0.1, so the result is (5 - 0.1) / 10 = 0.49. The counters are cleared first, so
    // they cover this drop alone.
    const auto drop = [&](float x, float z) {
        Vector3 normal;
        engine.resetStats();
        return engine.earliestContact(Vector3(x, 5, z), Vector3(x, -5, z), 0.1f,
                                      world->getPatches(), normal);
    };
    EXPECT_LT(drop(3.0f, -4.0f), 1.0f);
    // A scan of everything could test up to 4900 triangles. Fewer than 10 shows that the search
    // was narrowed down.
    EXPECT_LT(engine.getStats().trianglesTested, 10u) << "searched by the terrain's index";

    world->resetToSingleTriangle(new Vector3(0, 0, 0), new Vector3(0, 0, 2), new Vector3(2, 0, 0));
    const Patch* const onePatch = world->getPatches().data();
    EXPECT_NEAR(drop(0.5f, 0.5f), 0.49f, 1e-6f);
    // Inside this triangle, as 1.5 + 0.2 is below 2, but outside the next one, whose corners reach
    // only to 1. There the slanted edge is about 0.49 away, more than the ball's radius.
    EXPECT_NEAR(drop(1.5f, 0.2f), 0.49f, 1e-6f);
    EXPECT_EQ(drop(3.0f, -4.0f), 1.0f);
    // (The plain scan would test the triangle: its patch's box lies across the drop's axis.)
    EXPECT_EQ(engine.getStats().trianglesTested, 0u) << "searched by the new index";

    world->resetToSingleTriangle(new Vector3(0, 0, 0), new Vector3(0, 0, 1), new Vector3(1, 0, 0));
    // Makes sure that the case is the hard one: the patch list has the same address and length as
    // before, so an engine that told terrains apart by these alone would keep searching the old
    // index.
    ASSERT_EQ(world->getPatches().data(), onePatch);
    EXPECT_EQ(drop(1.5f, 0.2f), 1.0f);
    EXPECT_NEAR(drop(0.3f, 0.3f), 0.49f, 1e-6f);
    EXPECT_EQ(engine.getStats().trianglesTested, 1u);
}

}  // namespace

// instance() reads "testfile.txt" in the working directory, in a child process each time.
class WorldInstance : public testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so the tests of this fixture don't share a
        // mesh file even when they run at the same time.
        folder = testing::TempDir() + "/world-instance-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void writeMesh(const std::string& text) const {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the child process opens the file.
        std::ofstream(folder + "/testfile.txt") << text;
    }
    std::string folder;
};

TEST_F(WorldInstance, IsBuiltOnceFromTheFileInTheWorkingDirectory) {
    writeMesh(defaultTerrainText());
    // The block runs in a child process, so neither the changed working directory nor the single
    // instance reaches the other tests. The file is removed between the two calls: a second
    // reading would end the child with status 1, while status 3 means a different pointer or patch
    // count.
    EXPECT_EXIT(
        {
            std::filesystem::current_path(folder);
            World* first = World::instance();
            std::filesystem::remove("testfile.txt");
            World* second = World::instance();
            const bool same = first == second && first->getPatches().size() == 14;
            std::exit(same ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(WorldInstance, AMissingFileEndsTheProgramWithTheReason) {
    // The pattern is anchored at both ends, so the message has to be the only thing the child
    // writes to standard error.
    EXPECT_EXIT(
        {
            std::filesystem::current_path(folder);
            World::instance();
        },
        testing::ExitedWithCode(1),
        "^trundleball: testfile.txt: cannot open: No such file or directory\n$");
}

TEST_F(WorldInstance, ABadNumberEndsTheProgramNamingRecordAndLine) {
    // The first record is good and the bad word ends the second, which shows that records and
    // lines are both counted from 1.
    writeMesh("0 0 0 1 0 0 0 0 1\n0 0 0 1 0 0 0 0 nan\n");
    EXPECT_EXIT(
        {
            std::filesystem::current_path(folder);
            World::instance();
        },
        testing::ExitedWithCode(1),
        "^trundleball: testfile.txt: record 2, line 2: \"nan\" is not a decimal number\n$");
}
