#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "math/Vector3.h"
#include "world/MeshFile.h"

// Meshes whose triangles share one corner in great numbers, for the loader and its
// neighbours: a flat disc fan of count triangles around the centre (0, 0, 0), radius 20,
// every normal up; and one triangle over the respawn square, repeated count times.
inline std::vector<MeshRecord> fanRecords(std::size_t count) {
    constexpr double radius = 20.0;
    constexpr double fullTurn = 6.283185307179586;
    std::vector<MeshRecord> records;
    records.reserve(count);
    const auto rim = [&](std::size_t k) {
        const double angle = fullTurn * static_cast<double>(k % count) / static_cast<double>(count);
        return Vector3(static_cast<float>(radius * std::cos(angle)), 0.0f,
                       static_cast<float>(radius * std::sin(angle)));
    };
    for (std::size_t k = 0; k < count; ++k) {
        // P Q R with (P - Q) x (R - Q) up: from the centre Q, P a turn after R.
        records.push_back({rim(k + 1), Vector3(0.0f, 0.0f, 0.0f), rim(k)});
    }
    return records;
}

inline std::vector<MeshRecord> repeatedRecords(std::size_t count) {
    const MeshRecord one{Vector3(-20.0f, 0.0f, 20.0f), Vector3(-20.0f, 0.0f, -20.0f),
                         Vector3(20.0f, 0.0f, -20.0f)};
    return std::vector<MeshRecord>(count, one);
}
