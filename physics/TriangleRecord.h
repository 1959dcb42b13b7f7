#pragma once

class Triangle;

// What the collision search keeps of a triangle beside the triangle itself, in one record
// per triangle laid side by side with its neighbours' in the search's data: the vertex
// positions, which the triangle keeps only behind pointers, each in an object of its own,
// and whether it is degenerate (takes part in no test), with the triangle, where the tests
// read everything else (its frames, normal, edge lengths and standard-copy values lie in
// its first three cache lines).
struct TriangleRecord {
    float vertex[3][3] = {};
    bool degenerate = true;
    const Triangle* triangle = nullptr;

    // The values of the triangle.
    static TriangleRecord of(const Triangle& triangle);
};
