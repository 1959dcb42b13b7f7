#pragma once

class Triangle;

// What the contact tests read of a triangle besides its frames, as plain floats: the
// vertex positions, the unit normal, the length of each edge in its own frame (the x of
// edge end k) and, in frame 0, the two vertices of the standard copy that are not at the
// origin, S1 = (s1x, 0, s1z) and S2 = (s2x, 0, s2z). The triangle keeps these behind
// pointers of their own; a copy here lies next to the rest of the search's data.
struct ContactData {
    float vertex[3][3] = {};
    float normal[3] = {};
    float edgeLength[3] = {};
    float s1x = 0.0f;
    float s1z = 0.0f;
    float s2x = 0.0f;
    float s2z = 0.0f;
    // A degenerate triangle takes part in no test.
    bool degenerate = true;

    // The values of the triangle; only degenerate for a degenerate one.
    static ContactData of(const Triangle& triangle);
};
