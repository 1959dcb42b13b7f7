#pragma once

class Triangle;
struct Matrix4;

// One frame as the contact tests read it: row i holds the coefficients of component i of
// a transformed point, m[i], m[i + 4], m[i + 8] and the translation m[i + 12]. The fourth
// row of a frame is always (0, 0, 0, 1) and is not kept.
struct FrameRows {
    float row[3][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

    static FrameRows of(const Matrix4& m);
};

// Everything the contact tests read of a triangle, as plain floats in one record: the
// vertex positions, the unit normal, the frames and the length of each edge in its own
// frame (the x of edge end k), in frame 0 the two vertices of the standard copy that are
// not at the origin, S1 = (s1x, 0, s1z) and S2 = (s2x, 0, s2z), and which tests can run on
// it. The triangle keeps these behind pointers of their own; a copy here lies next to the
// records of its neighbours in the search's data.
struct ContactData {
    float vertex[3][3] = {};
    float normal[3] = {};
    float edgeLength[3] = {};
    float s1x = 0.0f;
    float s1z = 0.0f;
    float s2x = 0.0f;
    float s2z = 0.0f;
    FrameRows frame[3];
    // A degenerate triangle takes part in no test.
    bool degenerate = true;
    bool faceUsable = false;
    bool edgeUsable[3] = {false, false, false};

    // The values of the triangle; only degenerate for a degenerate one.
    static ContactData of(const Triangle& triangle);
};
