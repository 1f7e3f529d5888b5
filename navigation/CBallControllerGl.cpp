// The arcball's OpenGL side: its orientation as a matrix and the circle drawn during a drag.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/matrix4.h"
#include "navigation/engine/CBallController.h"

namespace {

// Current, polygon stipple, pixel mode, lighting, depth buffer, accumulation buffer, viewport
// and enable groups.
constexpr GLbitfield kBallAttributes = 0x2B71;

}  // namespace

void CBallController::ApplyRotation() const {
    matrix4 matrix;
    current.ToMatrix(matrix);
    glMultMatrixf(matrix.m);
}

void CBallController::DrawBall() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (displayList == 0) {
        displayList = static_cast<int>(glGenLists(1));
        GLUquadric* quadric = gluNewQuadric();
        gluQuadricDrawStyle(quadric, GLU_LINE);
        gluQuadricNormals(quadric, GLU_NONE);
        glNewList(static_cast<GLuint>(displayList), GL_COMPILE);
        gluDisk(quadric, radius, radius, 24, 1);
        glEndList();
        gluDeleteQuadric(quadric);
    }
    glPushAttrib(kBallAttributes);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    if (ballVisible) {
        glColor3fv(color);
        glCallList(static_cast<GLuint>(displayList));
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
