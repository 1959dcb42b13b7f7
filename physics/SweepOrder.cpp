#include "physics/SweepOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "physics/CollisionGrid.h"

std::vector<std::size_t> sweepsByPlace(const CollisionGrid& grid,
                                       const std::vector<Sweep>& sweeps) {
    std::vector<std::size_t> order(sweeps.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // By the cell of the grid under each sweep's midpoint, along a curve that keeps
    // neighbouring cells close; the sweeps of one cell in the order given. Two stable
    // counting passes over the key's halves, the low half first (a radix sort), which
    // cost less than comparisons of keys at random.
    constexpr int halfBits = CollisionGrid::localityKeyBits / 2;
    constexpr std::uint32_t halfMask = (std::uint32_t{1} << halfBits) - 1;
    std::vector<std::uint32_t> keys(sweeps.size());
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        keys[i] = grid.localityKey(sweeps[i].start, sweeps[i].end);
    }
    std::vector<std::size_t> sorted(sweeps.size());
    std::vector<std::size_t> firstOfDigit(std::size_t{1} << halfBits);
    for (const int shift : {0, halfBits}) {
        std::fill(firstOfDigit.begin(), firstOfDigit.end(), std::size_t{0});
        for (const std::uint32_t key : keys) {
            ++firstOfDigit[key >> shift & halfMask];
        }
        std::exclusive_scan(firstOfDigit.begin(), firstOfDigit.end(), firstOfDigit.begin(),
                            std::size_t{0});
        for (const std::size_t i : order) {
            sorted[firstOfDigit[keys[i] >> shift & halfMask]++] = i;
        }
        order.swap(sorted);
    }
    return order;
}
