// Any bytes as the console's standard input while the command menu is open, on a small
// world. The menu ends (at "exit" or at the end of the input, within the per-input time
// limit), and afterwards the ball, the camera and the terrain hold only finite values;
// a reset leaves one patch with one proper triangle.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "console/CommandMenu.h"
#include "geometry/Triangle.h"
#include "math/Vector3.h"
#include "physics/Ball.h"
#include "world/MeshFile.h"
#include "world/Patch.h"
#include "world/World.h"

namespace {

// Two triangles that make a flat square, as a mesh file.
const char* const squareMesh = "0 0 0 1 0 0 0 0 1\n1 0 1 0 0 1 1 0 0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream mesh(squareMesh);
    std::ostringstream console;
    World world(mesh, "square.txt", console, RecordCount::atLeastOne);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    CommandMenu(world, in, out).run();

    Ball& ball = world.getBall();
    FUZZ_CHECK(ball.getPosition().isFinite(), "the ball's position is finite");
    FUZZ_CHECK(ball.getVelocity().isFinite(), "the ball's velocity is finite");
    FUZZ_CHECK(world.getCameraPosition().isFinite(), "the camera's position is finite");
    FUZZ_CHECK(world.getCameraTarget().isFinite(), "the camera's target is finite");

    // The last thing the menu says is that the simulation resumes.
    const std::string said = out.str();
    const std::string closing = "Resuming Simulation...\n\n\n";
    FUZZ_CHECK(said.size() >= closing.size() &&
                   said.compare(said.size() - closing.size(), closing.size(), closing) == 0,
               "the menu closes with \"Resuming Simulation...\"");

    // After a reset, one patch holds the one triangle; it is a proper triangle.
    const std::vector<Patch>& patches = world.getPatches();
    if (!world.getVertexList().empty()) {
        FUZZ_CHECK(patches.size() == 1 && patches[0].triangleCount() == 1,
                   "a reset leaves one patch with one triangle");
        const Triangle& t = *patches[0].getTriangle(0);
        FUZZ_CHECK(!t.isDegenerate(), "a reset triangle is a proper triangle");
        FUZZ_CHECK(t.getNormal().isFinite(), "a reset triangle's normal is finite");
        FUZZ_CHECK(console.str().find("Triangle Reset!\n") != std::string::npos, "a reset says so");
    }
    return 0;
}
