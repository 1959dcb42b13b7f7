#pragma once

#include <GL/gl.h>

#include <functional>
#include <vector>

#include "math/Vector3.h"

// What a drawing call sends to the graphics library, captured in feedback mode
// (GL_3D_COLOR, RGBA): the polygons with their vertices in window coordinates and their
// lit colours. Marker 1 and marker 2 (glPassThrough) bracket the call, so that only its
// polygons are counted.
// The scene the feedback tests draw into: a 200 x 200 viewport over the cube from -2 to 2
// (window (x, y) = 50 (x, y) + 100, window depth 0.5 - z / 4), identity model-view, no
// culling, lighting with light 0 on. Saves all attributes and both matrices first;
// popFeedbackScene puts them back.
inline void pushFeedbackScene() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, 200, 200);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

inline void popFeedbackScene() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

struct FeedbackVertex {
    Vector3 window;
    float colour[4];
};

struct FeedbackCapture {
    std::vector<std::vector<FeedbackVertex>> polygons;
    bool bracketed = false;
};

inline FeedbackCapture captureFeedback(const std::function<void()>& draw) {
    static std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glPassThrough(1.0f);
    draw();
    glPassThrough(2.0f);
    const GLint used = glRenderMode(GL_RENDER);

    FeedbackCapture capture;
    bool inside = false;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            const float marker = buffer[static_cast<std::size_t>(i++)];
            if (marker == 1.0f) {
                inside = true;
            } else if (marker == 2.0f && inside) {
                capture.bracketed = true;
                inside = false;
            }
        } else if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[static_cast<std::size_t>(i++)]);
            std::vector<FeedbackVertex> polygon;
            for (GLint k = 0; k < count; ++k) {
                const GLfloat* v = &buffer[static_cast<std::size_t>(i)];
                polygon.push_back({Vector3(v[0], v[1], v[2]), {v[3], v[4], v[5], v[6]}});
                i += 7;
            }
            if (inside) {
                capture.polygons.push_back(polygon);
            }
        } else {
            // Points, lines and bitmaps do not occur in these scenes; stop reading.
            break;
        }
    }
    return capture;
}
