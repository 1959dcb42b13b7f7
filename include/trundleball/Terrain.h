#pragma once

#include "trundleball/Export.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "trundleball/Contact.h"
#include "trundleball/LoadWarnings.h"
#include "trundleball/Sweep.h"

namespace trundleball {

class Ball;
namespace detail {
// What a terrain stands for inside the library.
struct TerrainData;
}  // namespace detail

// A terrain of triangles and the collision search over them, ready to answer sweeps. Made
// once and never changed: copies share it, and any number of threads may sweep it at once.
//
// The answers are those of `trundleball-sim sweep` for the same numbers, bit for bit, on
// any machine that the simulator's own bits hold on, with any number of threads.
class TRUNDLEBALL_API Terrain {
  public:
    // Reads the mesh file at path: any number of triangles, at least one, each three points
    // P, Q, R of three decimal numbers x y z. Throws Error (a file that does not open or
    // does not read, or too little memory to search it).
    static Terrain load(const std::string& path);

    // The terrain of the corners, in the mesh file's order: nine floats a triangle, P, Q
    // and R, each x, y, z. Throws Error when there is no triangle, when the count is not a
    // multiple of nine, or when a number is not finite (the mesh file refuses them too).
    explicit Terrain(std::span<const float> corners);

    // The earliest contact of the swept ball with the terrain. Throws Error when a number
    // is not finite or the radius is negative.
    Contact sweep(const Sweep& sweep) const;

    // The earliest contact of each sweep, answers[i] for sweeps[i], on the given number of
    // threads (0: one per core that the process may run on). The same bits as sweeping
    // each one alone, with any number of threads. Throws Error, naming the first sweep
    // that cannot be used, before any is answered.
    std::vector<Contact> sweep(std::span<const Sweep> sweeps, unsigned threads = 0) const;

    // The same batch on arrays of plain floats, as a numerical library keeps them, written
    // into the caller's arrays instead of a vector of its own: sweep i runs from starts[3 i],
    // starts[3 i + 1], starts[3 i + 2] (x, y, z) to the same three of ends, with radius
    // radii[i] (or radii[0] for every sweep when radii holds one number), and its time goes
    // to times[i] and its normal to normals[3 i .. 3 i + 2]. times.size() sweeps in all; the
    // same bits as the batch above. Throws Error when the sizes do not agree, and as the
    // batch above, before any answer is written.
    void sweep(std::span<const float> starts, std::span<const float> ends,
               std::span<const float> radii, std::span<float> times, std::span<float> normals,
               unsigned threads = 0) const;

    // What the ball will misbehave on.
    const LoadWarnings& warnings() const;
    std::size_t triangleCount() const;

  private:
    friend class Ball;
    // The batch over count sweeps, sweepAt(i) the i-th, handing each answer to
    // answer(i, t, normal).
    template <typename SweepAt, typename Answer>
    void answerBatch(std::size_t count, const SweepAt& sweepAt, const Answer& answer,
                     unsigned threads) const;
    explicit Terrain(std::shared_ptr<const detail::TerrainData> data);
    std::shared_ptr<const detail::TerrainData> data;
};

}  // namespace trundleball
