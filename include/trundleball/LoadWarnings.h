#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trundleball {

// What a terrain holds that a ball will misbehave on, found when it is made: nothing of it
// is refused, since a user may mean such a terrain. The ball is dropped at the 41 x 41
// whole-numbered points x, z from -20 to 20, 10 units up (the drop square).
struct LoadWarnings {
    // Triangles that the contact tests leave out, whole or in part (coincident or collinear
    // corners, or corners so far out that their differences leave the floats).
    std::size_t trianglesLeftOut = 0;
    // Faces that point down: a ball from above passes through them.
    std::size_t trianglesFacingDown = 0;
    // Triangles at or above the drop height over the drop square.
    std::size_t trianglesAtDropHeight = 0;
    // Drop points with no ground below them, and those of them in holes of the terrain.
    std::size_t dropPointsWithoutGround = 0;
    std::size_t dropPointsInHoles = 0;
    std::size_t dropPoints = 0;
    // One line for each fault present, with the count and what to do about it, as
    // trundleball-sim prints them after "trundleball-sim: FILE: "; empty when there is none.
    std::vector<std::string> lines;
};

}  // namespace trundleball
