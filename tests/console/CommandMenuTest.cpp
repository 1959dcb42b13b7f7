// The command menu driven through string streams: its texts byte for byte, the commands'
// effects on the world, and the answers to input that is not what a prompt asks for.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "app/FrameClock.h"
#include "console/CommandMenu.h"
#include "geometry/Triangle.h"
#include "physics/Ball.h"
#include "support/CaseName.h"
#include "support/ManualTicks.h"
#include "support/MenuFixture.h"
#include "world/World.h"

namespace {

// The menu opens with this text on every run the tests make, even when the input has already
// ended.
const std::string intro =
    "From here you may specify program parameters.  You may type\n"
    "'help' to see a list of commands or 'exit' to resume execution\n"
    "\n";
// Written for "exit" and for the end of the input alike. The menu does not echo what it reads, so
// in the expected texts this follows "Command: " directly.
const std::string exitAnswer = "\n\nResuming Simulation...\n";
const std::string closing = "\n\n";
// The AfterHelp case of the table below spells this text out again, so a change to the help needs
// both places changed.
const std::string helpText =
    "\n\n"
    "ball      -    This command allows you to reset the ball's position\n"
    "               and velocity.\n"
    "triangle  -    This command allows you to change the shape of the\n"
    "               triangle.  It must remain in standard orientation.\n"
    "camera    -    This command allows you to change the position and\n"
    "               target of the world camera.\n"
    "exit      -    Exits the command menu and resumes the simulation.\n"
    "\n";

// A world of two patches' worth of small triangles, enough to see a reset replace them.
class CommandMenuTest : public MenuFixture {
  protected:
    // Record n is the triangle (n, 0, 0), (n + 1, 0, 0), (n, 0, 1), one per line; n = 0 gives "0 0
    // 0 1 0 0 0 0 1". The 400 records fill two patches, and the tests that check that the terrain
    // was kept rely on both numbers.
    void SetUp() override {
        std::ostringstream mesh;
        for (int n = 0; n < 400; ++n) {
            mesh << n << " 0 0 " << n + 1 << " 0 0 " << n << " 0 1\n";
        }
        load(mesh.str(), "mesh");
    }
};

TEST_F(CommandMenuTest, ExitAtTheFirstPromptCloses) {
    EXPECT_EQ(run("exit\n"), intro + "Command: " + exitAnswer + closing);
}

TEST_F(CommandMenuTest, HelpListsTheCommands) {
    EXPECT_EQ(run("help\nexit\n"),
              intro + "Command: " + helpText + "Command: " + exitAnswer + closing);
}

TEST_F(CommandMenuTest, OtherWordsAreNotCommands) {
    const std::string unrecognized = "\n\nUnrecognized command\n\n";
    // Words are read one at a time, so the five on the first line each get their own prompt and
    // answer. They differ from a command by case, by a character added at the end, or by one put
    // in front. The last "exit" has no newline after it and still counts.
    EXPECT_EQ(run("Help EXIT exit! xexit ball2\nexit"),
              intro + "Command: " + unrecognized + "Command: " + unrecognized +
                  "Command: " + unrecognized + "Command: " + unrecognized +
                  "Command: " + unrecognized + "Command: " + exitAnswer + closing);
}

TEST_F(CommandMenuTest, BallTakesSixNumbersFromOneLine) {
    // Each prompt is written before its number is read, even when the number is already waiting on
    // the line, so the prompts run together in the output. 4e1 is read as 40.
    EXPECT_EQ(run("ball 1 2.5 -3 4e1 0 -6\nexit\n"),
              intro + "Command: \n\nBall position...\nx: y: z: Ball velocity...\nx: y: z: \n\n" +
                  "Command: " + exitAnswer + closing);
    EXPECT_EQ(world->getBall().getPosition(), Vector3(1.0f, 2.5f, -3.0f));
    EXPECT_EQ(world->getBall().getVelocity(), Vector3(40.0f, 0.0f, -6.0f));
}

TEST_F(CommandMenuTest, CameraSetsPositionThenTarget) {
    // Line breaks separate the numbers just as spaces do, and no prompt is repeated for them.
    EXPECT_EQ(run("camera\n1\n2\n3\n4\n5\n6\nexit\n"),
              intro + "Command: \n\nCamera position...\nx: y: z: Camera target...\nx: y: z: " +
                  "\n\nCommand: " + exitAnswer + closing);
    EXPECT_EQ(world->getCameraPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(world->getCameraTarget(), Vector3(4, 5, 6));
}

TEST_F(CommandMenuTest, TriangleReplacesTheTerrainByOneInStandardOrientation) {
    // The first number, 2, becomes the x of v2; the other two, 0 and 2, become the x and z of v1;
    // v0 is the origin. In this order (v1 - v0) x (v2 - v0) = (0, 0, 2) x (2, 0, 0) = (0, 4, 0),
    // so the normal points up, as checked below.
    EXPECT_EQ(run("triangle 2 0 2\nexit\n"),
              intro +
                  "Command: \n\nVertex on x axis...\nxValue: Vertex in positive xz plane...\n"
                  "xValue: zValue: \n\nNew vertices...\nv0: 0, 0, 0\nv1: 0, 0, 2\nv2: 2, 0, 0\n"
                  "\n\nCommand: " +
                  exitAnswer + closing);
    // This line comes from the world and goes to the world's own stream, so it is absent from the
    // menu's text above.
    EXPECT_EQ(worldConsole.str(), "Triangle Reset!\n");
    ASSERT_EQ(world->getPatches().size(), 1u);
    const Triangle* t = world->getPatches()[0].getTriangle(0);
    EXPECT_EQ(*t->getVertex(0), Vector3(0, 0, 0));
    EXPECT_EQ(*t->getVertex(1), Vector3(0, 0, 2));
    EXPECT_EQ(*t->getVertex(2), Vector3(2, 0, 0));
    EXPECT_EQ(t->getNormal(), Vector3(0, 1, 0));
    // The count is not reset with the terrain: the new triangle adds to the 400 loaded ones,
    // although the patch list now holds a single patch.
    EXPECT_EQ(world->triangleCount(), 401u);
}

// The fixture collects the menu's and the world's output in separate strings, which cannot show
// the order of the two; hence a world built here on a shared stream.
TEST_F(CommandMenuTest, ResetLineComesBetweenTheVerticesAndTheClosingLines) {
    // The world and the menu writing to one stream, as the program's console does.
    std::ostringstream mesh;
    mesh << "0 0 0 1 0 0 0 0 1\n";
    std::istringstream meshIn(mesh.str());
    std::ostringstream console;
    World shared(meshIn, "mesh", console, RecordCount::atLeastOne);
    std::istringstream in("triangle 3 1 4\nexit\n");
    CommandMenu(shared, in, console).run();
    // Only the part around the reset is searched for, so anything else that the world writes to
    // the shared stream does not matter.
    EXPECT_NE(console.str().find("v2: 3, 0, 0\nTriangle Reset!\n\n\nCommand: "), std::string::npos)
        << console.str();
}

TEST_F(CommandMenuTest, DegenerateTriangleIsRefusedAndTheTerrainKept) {
    const std::string refused =
        "These values make no triangle (the first xValue and the zValue must not be 0); the "
        "terrain is unchanged.\n";
    const std::string asked =
        "Command: \n\nVertex on x axis...\nxValue: Vertex in positive xz plane...\n"
        "xValue: zValue: \n\n";
    // With 0 1 1, v2 falls on v0. With 2 5 0, v1 = (5, 0, 0) lies on the x axis in line with v0
    // and v2. The refusal comes only after all three numbers are read, in place of the list of new
    // vertices.
    EXPECT_EQ(run("triangle 0 1 1\ntriangle 2 5 0\nexit\n"),
              intro + asked + refused + "\n\n" + asked + refused + "\n\n" +
                  "Command: " + exitAnswer + closing);
    EXPECT_EQ(world->getPatches().size(), 2u);
    EXPECT_EQ(world->triangleCount(), 400u);
    EXPECT_EQ(worldConsole.str(), "");
}

TEST_F(CommandMenuTest, AWordAtANumberPromptIsAskedAgainWithTheRestOfTheLineSkipped) {
    // The 1 is kept as x. The word x is refused at the y prompt and the nines after it are
    // dropped, so y is asked again and takes the 2 of the next line.
    EXPECT_EQ(run("ball 1 x 9 9 9 9 9\n2 3 4 5 6\nexit\n"),
              intro + "Command: \n\nBall position...\nx: y: Please enter a number.\n" +
                  "y: z: Ball velocity...\nx: y: z: \n\nCommand: " + exitAnswer + closing);
    EXPECT_EQ(world->getBall().getPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(world->getBall().getVelocity(), Vector3(4, 5, 6));
}

TEST_F(CommandMenuTest, NotFiniteAndTooLargeFloatsAreAskedAgain) {
    // nan and inf count as no number, while 1e39 is a number beyond the float range and gets the
    // answer that names the limits. 1.5x is refused whole, not taken as 1.5 with an x left over.
    const std::string output =
        run("camera nan\ninf\n1e39\n-1e39 more words\n1.5x\n7 8 9 1 2 3\nexit\n");
    EXPECT_EQ(output, intro + "Command: \n\nCamera position...\nx: Please enter a number.\n" +
                          "x: Please enter a number.\n" +
                          "x: Please enter a number between -3.40282e+38 and 3.40282e+38.\n" +
                          "x: Please enter a number between -3.40282e+38 and 3.40282e+38.\n" +
                          "x: Please enter a number.\n" +
                          "x: y: z: Camera target...\nx: y: z: \n\nCommand: " + exitAnswer +
                          closing);
    EXPECT_EQ(world->getCameraPosition(), Vector3(7, 8, 9));
    EXPECT_EQ(world->getCameraTarget(), Vector3(1, 2, 3));
}

TEST_F(CommandMenuTest, AFractionAtAnIntegerPromptIsRefusedAsAWhole) {
    // If 2.5 were read as 2, the rest would spill into the next prompt; instead it is refused and
    // the 0.5 goes with its line. A single plus sign is accepted, as in +0, but not +-5.
    const std::string output = run("triangle 2.5 0.5\nabc\n+-5\n99999999999\n2 +0 2\nexit\n");
    EXPECT_EQ(output,
              intro + "Command: \n\nVertex on x axis...\nxValue: Please enter a whole number.\n" +
                  "xValue: Please enter a whole number.\n" +
                  "xValue: Please enter a whole number.\n" +
                  "xValue: Please enter a whole number from -2147483648 to 2147483647.\n" +
                  "xValue: Vertex in positive xz plane...\nxValue: zValue: \n\nNew vertices...\n" +
                  "v0: 0, 0, 0\nv1: 0, 0, 2\nv2: 2, 0, 0\n\n\nCommand: " + exitAnswer + closing);
    ASSERT_EQ(world->getPatches().size(), 1u);
    EXPECT_EQ(*world->getPatches()[0].getTriangle(0)->getVertex(2), Vector3(2, 0, 0));
}

// The end of the input at each prompt closes the menu as "exit" does and changes nothing.
struct EndOfInput {
    const char* name;
    const char* input;
    const char* asked;  // what the menu wrote after the introduction, before closing
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EndOfInput& c) {
    return out << c.name;
}

class CommandMenuEndOfInput : public CommandMenuTest,
                              public testing::WithParamInterface<EndOfInput> {};

TEST_P(CommandMenuEndOfInput, ClosesAsExitDoesAndActsOnNothing) {
    const Vector3 ballBefore = world->getBall().getPosition();
    const Vector3 cameraBefore = world->getCameraPosition();
    EXPECT_EQ(run(GetParam().input), intro + GetParam().asked + exitAnswer + closing);
    // A command acts only once all its numbers are in: "ball 1 2 3 4 5" gives a complete position
    // but lacks the last velocity component, so the ball stays where it was.
    EXPECT_EQ(world->getBall().getPosition(), ballBefore);
    EXPECT_EQ(world->getCameraPosition(), cameraBefore);
    // A triangle command that had gone through would leave one patch.
    EXPECT_EQ(world->getPatches().size(), 2u);
}

// Each expected text ends at the prompt where the input ran out. After a refused number that
// prompt appears twice, since it is asked again before the end is met; a blank line is skipped
// without a second "Command: ". CaseName supplies the test name suffixes, which GoogleTest
// requires to be distinct and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Prompts, CommandMenuEndOfInput,
    testing::Values(
        EndOfInput{"AtTheFirstCommand", "", "Command: "},
        EndOfInput{"AfterABlankLine", "  \n", "Command: "},
        EndOfInput{"AfterHelp", "help\n",
                   "Command: "
                   "\n\nball      -    This command allows you to reset "
                   "the ball's position\n               and velocity.\ntriangle  -    "
                   "This command allows you to change the shape of the\n"
                   "               triangle.  It must remain in standard "
                   "orientation.\ncamera    -    This command allows you to change "
                   "the position and\n               target of the world camera.\n"
                   "exit      -    Exits the command menu and resumes the "
                   "simulation.\n\nCommand: "},
        EndOfInput{"AtTheBallsX", "ball", "Command: \n\nBall position...\nx: "},
        EndOfInput{"AtTheBallsZ", "ball 1 2", "Command: \n\nBall position...\nx: y: z: "},
        EndOfInput{"AtTheBallsVelocityZ", "ball 1 2 3 4 5",
                   "Command: \n\nBall position...\nx: y: z: Ball "
                   "velocity...\nx: y: z: "},
        EndOfInput{"AfterARefusedNumber", "ball 1 x",
                   "Command: \n\nBall position...\nx: y: Please enter a "
                   "number.\ny: "},
        EndOfInput{"AtTheCameraTargetsZ", "camera 1 2 3 4 5",
                   "Command: \n\nCamera position...\nx: y: z: Camera "
                   "target...\nx: y: z: "},
        EndOfInput{"AtTheTrianglesX", "triangle", "Command: \n\nVertex on x axis...\nxValue: "},
        EndOfInput{"AtTheTrianglesZ", "triangle 2 1",
                   "Command: \n\nVertex on x axis...\nxValue: Vertex in "
                   "positive xz plane...\nxValue: zValue: "},
        EndOfInput{"AfterARefusedWholeNumber", "triangle 2.5",
                   "Command: \n\nVertex on x axis...\nxValue: Please enter a "
                   "whole number.\nxValue: "}),
    CaseName{});

// The second menu gets the same stream, already at its end, and must close rather than wait or
// prompt for ever.
TEST_F(CommandMenuTest, AnotherOpeningAfterTheEndOfInputClosesAtOnce) {
    std::istringstream in("");
    std::ostringstream first;
    CommandMenu(*world, in, first).run();
    std::ostringstream second;
    CommandMenu(*world, in, second).run();
    EXPECT_EQ(second.str(), intro + "Command: " + exitAnswer + closing);
    EXPECT_EQ(first.str(), second.str());
}

// The time spent at the console is not one huge step: closing restarts the world's clock
// (a hand-moved one here), so that it counts only from the moment the menu closed.
TEST_F(CommandMenuTest, ClosingRestartsTheClock) {
    world->getFrameClock() = FrameClock(&ManualTicks::read);
    // The tick source is static and shared with other tests, so both of its values are set here; a
    // step per reading left over from elsewhere would shift the result.
    ManualTicks::advancePerReading = 0;
    ManualTicks::now = 1000;
    world->startClock();
    ManualTicks::now = 61000;  // a minute at the console
    run("exit\n");
    ManualTicks::now = 61020;
    // Closing stamps the clock at 61000, so 61020 gives 20 ms. Counted from the start at 1000 it
    // would be 60.02 s.
    EXPECT_DOUBLE_EQ(world->getFrameClock().elapsed(), 0.02);
}

}  // namespace
