#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "support/TriangleSet.h"
#include "world/Patch.h"

// Terrains of several kinds for the collision grid and the search, each in one patch:
// rolling hills, steep spikes, triangles far from the origin (with a wall, a face turned
// down, a needle and degenerate ones), large triangles near it, hills 5000 units out, and
// long slivers there.
// A terrain for the grid: its triangles in one patch.
struct GridTerrain {
    std::string name;
    TriangleSet triangles;
    Patch patch{17};

    void add(Vector3 a, Vector3 b, Vector3 c) { patch.addTriangle(&triangles.add(a, b, c)); }
};

// An n x n grid of squares of the given width from (x0, z0), two triangles each, with the
// heights of a function.
template <typename Height>
inline void addHeightField(GridTerrain& terrain, int n, float width, float x0, float z0,
                           Height height) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float xa = x0 + width * static_cast<float>(i);
            const float xb = x0 + width * static_cast<float>(i + 1);
            const float za = z0 + width * static_cast<float>(j);
            const float zb = z0 + width * static_cast<float>(j + 1);
            const Vector3 p00(xa, height(i, j), za);
            const Vector3 p10(xb, height(i + 1, j), za);
            const Vector3 p01(xa, height(i, j + 1), zb);
            const Vector3 p11(xb, height(i + 1, j + 1), zb);
            terrain.add(p00, p01, p10);
            terrain.add(p10, p01, p11);
        }
    }
}

inline const std::vector<std::unique_ptr<GridTerrain>>& terrains() {
    static std::vector<std::unique_ptr<GridTerrain>> all;
    if (!all.empty()) {
        return all;
    }
    // Rolling hills like the default terrain.
    auto hills = std::make_unique<GridTerrain>();
    hills->name = "hills";
    addHeightField(*hills, 8, 0.9f, -3.0f, -3.0f, [](int i, int j) {
        return 0.5f * std::sin(0.7f * static_cast<float>(i)) *
               std::cos(0.5f * static_cast<float>(j));
    });
    all.push_back(std::move(hills));

    // Steep spikes: every third corner three units up.
    auto spikes = std::make_unique<GridTerrain>();
    spikes->name = "spikes";
    addHeightField(*spikes, 7, 0.9f, 0.0f, 0.0f,
                   [](int i, int j) { return (i * 7 + j) % 3 == 0 ? 3.0f : 0.1f * i; });
    all.push_back(std::move(spikes));

    // Far from the origin, where the rounding of the squared distances is largest; with a
    // vertical wall, a face turned down, a needle and two degenerate triangles.
    auto far = std::make_unique<GridTerrain>();
    far->name = "far";
    addHeightField(*far, 6, 1.3f, 480.0f, -510.0f, [](int i, int j) {
        return 200.0f + 0.3f * static_cast<float>((i * 5 + j * 3) % 4);
    });
    far->add({481, 200, -505}, {481, 203, -505}, {482, 200, -505});
    far->add({484, 202, -508}, {485, 202, -508}, {484, 202, -507});
    far->add({483, 201, -506}, {483.001f, 201, -503}, {483.0005f, 201.0005f, -506});
    far->add({486, 200, -504}, {487, 201, -504}, {488, 202, -504});
    far->add({486, 200, -504}, {486, 200, -504}, {486, 200, -504});
    all.push_back(std::move(far));

    // Large triangles near the origin, where the frames' tilt (a few 1e-4 rad from their
    // arc cosines) moves points far more than rounding does: hills of 12-unit squares and
    // one triangle over a 45-unit square.
    auto wide = std::make_unique<GridTerrain>();
    wide->name = "wide";
    addHeightField(*wide, 4, 12.0f, -24.0f, -24.0f, [](int i, int j) {
        return 3.0f * std::sin(1.3f * static_cast<float>(i) + 0.4f * static_cast<float>(j));
    });
    wide->add({-22.5f, 0.0f, -22.5f}, {-22.5f, 0.1f, 22.5f}, {22.5f, -0.2f, -22.5f});
    all.push_back(std::move(wide));

    // Hills 5000 units out along x and along the diagonal, where a float step of a
    // coordinate is 4.9e-4 and 2.4e-4: the tests see only offsets from the triangles'
    // vertices, whose rounding is as small as at the origin.
    const auto farHills = [](int i, int j) {
        return 0.4f * std::sin(0.8f * static_cast<float>(i)) *
               std::cos(0.6f * static_cast<float>(j + i));
    };
    auto farX = std::make_unique<GridTerrain>();
    farX->name = "5000 out along x";
    addHeightField(*farX, 8, 0.9f, 4996.4f, -3.6f, farHills);
    all.push_back(std::move(farX));
    auto farDiagonal = std::make_unique<GridTerrain>();
    farDiagonal->name = "5000 out along the diagonal";
    addHeightField(*farDiagonal, 8, 0.87f, -3539.0f, 3532.1f, farHills);
    all.push_back(std::move(farDiagonal));

    // Long slivers 5000 units out, their edges within 1e-3 of the x axis, heights a few
    // thousandths of their length: of 1200, a few have frames so tilted by the arc
    // cosines (the edge's direction reads as nearly exact) that they are unbounded (listed by every query).
    auto slivers = std::make_unique<GridTerrain>();
    slivers->name = "far slivers";
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int n = 0; n < 1200; ++n) {
            const float length = 2.0f + 8.0f * std::fabs(unit(random));
            const float height = length * (0.002f + 0.01f * std::fabs(unit(random)));
            const Vector3 a(5000.0f + 20.0f * unit(random), unit(random),
                            3000.0f + 20.0f * unit(random));
            const Vector3 direction(1.0f, 1e-3f * unit(random), 1e-3f * unit(random));
            const Vector3 c = a + direction * length;
            const float along = 0.3f + 0.4f * std::fabs(unit(random));
            const Vector3 b = a + direction * (length * along) +
                              Vector3(0.0f, 0.01f * height * unit(random), height);
            slivers->add(a, b, c);
        }
    }
    all.push_back(std::move(slivers));

    for (const auto& terrain : all) {
        terrain->triangles.linkNeighbours();
    }
    return all;
}
