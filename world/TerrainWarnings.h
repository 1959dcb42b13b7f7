#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "math/Vector3.h"

class Patch;

// What a terrain holds that the ball will misbehave on, found when it is loaded: faces
// that point down (a face is hit only from the side its normal points to, so a ball from
// above passes through), ground over the drop square at or above the height the ball is
// dropped from, and drop points with no ground below them, where a dropped ball falls past
// the terrain (and is dropped anew). Nothing here is refused: a user may mean such a
// terrain; the counts explain what will happen and the lines say what to do about it.
//
// A drop point is one of the 41 x 41 points at whole x and z from -20 to 20 at the drop
// height 10; they make the drop square. A drop point has ground below when a triangle that
// faces up covers its x and z (edges and corners included) at a height below 10; it is a
// hole when no triangle at all covers it although the terrain lies around it.
class TerrainWarnings {
  public:
    // Counts over every triangle of the patches.
    static TerrainWarnings of(const std::vector<Patch>& patches);

    // Adds the triangle V0, V1, V2, whose face points along (V1 - V0) x (V2 - V0).
    // Triangles with coincident or collinear corners, or a corner that is not finite,
    // are counted but face nowhere and cover nothing. Costs, besides a constant, one
    // test per drop point inside the triangle's box in x and z.
    void addTriangle(const Vector3& v0, const Vector3& v1, const Vector3& v2);

    std::size_t triangleCount() const { return triangles; }
    std::size_t downFacingCount() const { return downFacing; }
    // Triangles with a corner at or above the drop height whose box in x and z reaches
    // the drop square, or lies within the ball's radius 0.1 of it: a mountain far away
    // does not matter to a drop.
    std::size_t highGroundCount() const { return highGround; }
    std::size_t dropPointCount() const { return covered.size(); }
    std::size_t uncoveredDropPointCount() const;
    // Drop points that no triangle covers seen from above, facing up or down, at any height
    // (an upright one covers nothing), with drop points that one covers on each side of
    // them along x and along z: holes inside the terrain, such as the cells that a height
    // map's no-data samples leave out, not the points beyond its edge (nor in a bay of
    // it). Each has no ground below; moving the terrain does not give it any.
    std::size_t holeCount() const;
    bool isHole(int x, int z) const;
    // Whether the drop point at whole x and z (each from -20 to 20) has ground below it.
    bool hasGroundBelow(int x, int z) const;

    // One line for each fault present, without a newline, with the count and what to do,
    // such as "3 of 4900 triangles face down (...): a ball from above passes through
    // them"; empty when there is none.
    std::vector<std::string> lines() const;

  private:
    std::size_t dropPointIndex(int x, int z) const;
    // Whether the triangle's box in x and z reaches the drop square or its margin.
    static bool overDropSquare(const Vector3& v0, const Vector3& v1, const Vector3& v2);

    std::size_t triangles = 0;
    std::size_t downFacing = 0;
    std::size_t highGround = 0;
    std::vector<bool> covered = std::vector<bool>(dropPointsAcross() * dropPointsAcross(), false);
    // Drop points that some triangle covers from above or below, at any height.
    std::vector<bool> underTriangle =
        std::vector<bool>(dropPointsAcross() * dropPointsAcross(), false);
    static std::size_t dropPointsAcross();
};

// The counts, as in "TerrainWarnings(triangles 4900, facing down 0, at or above the drop
// height over the drop square 0, drop points without ground 0 of 1681, holes 0)".
std::ostream& operator<<(std::ostream& out, const TerrainWarnings& warnings);
