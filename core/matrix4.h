#pragma once
// A 4 x 4 float matrix; element 4i + j is row i, column j. Read column by column (as OpenGL reads
// an array) it is the transpose.

struct matrix4 {
    float m[16];

    // Left unset on purpose: SetIdentity or quaternion::ToMatrix fills it.
    matrix4() {}

    void SetIdentity() {
        for (float& element : m) element = 0.0f;
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
};
