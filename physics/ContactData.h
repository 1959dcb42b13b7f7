#pragma once

class Triangle;
struct Matrix4;

// What the contact tests read of a triangle, as plain floats in one record: the vertex
// positions, the unit normal, the length of each edge in its own frame (the x of edge end
// k), in frame 0 the two vertices of the standard copy that are not at the origin,
// S1 = (s1x, 0, s1z) and S2 = (s2x, 0, s2z), and which tests can run on it; the frames
// themselves are read where the triangle keeps them, its three side by side. The triangle
// keeps the rest behind pointers of their own; a copy here lies next to the records of its
// neighbours in the search's data.
struct ContactData {
    float vertex[3][3] = {};
    float normal[3] = {};
    float edgeLength[3] = {};
    float s1x = 0.0f;
    float s1z = 0.0f;
    float s2x = 0.0f;
    float s2z = 0.0f;
    // Frame k is frames[k]: the triangle's own (identity frames for a degenerate one).
    const Matrix4* frames = nullptr;
    // A degenerate triangle takes part in no test.
    bool degenerate = true;
    bool faceUsable = false;
    bool edgeUsable[3] = {false, false, false};

    // The values of the triangle; only degenerate for a degenerate one.
    static ContactData of(const Triangle& triangle);
};
