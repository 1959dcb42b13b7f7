#pragma once

class Triangle;

// What the contact tests read of a triangle besides its vertices, normal and frames: the
// length of each edge in its own frame (the x of edge end k) and, in frame 0, the two
// vertices of the standard copy that are not at the origin, S1 = (s1x, 0, s1z) and
// S2 = (s2x, 0, s2z). The triangle keeps these behind pointers of their own; a copy here
// lies next to the rest of the search's data.
struct StandardShape {
    float edgeLength[3] = {0.0f, 0.0f, 0.0f};
    float s1x = 0.0f;
    float s1z = 0.0f;
    float s2x = 0.0f;
    float s2z = 0.0f;

    // The values of the triangle's edge ends and standard copy; all 0 for a triangle
    // without a standard copy.
    static StandardShape of(const Triangle& triangle);
};
