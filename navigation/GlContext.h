#pragma once
// The 3D view's rendering context: the widget's own, created by Qt with the view's surface
// format. This records whether it came into being and lets the view drop it.
class QOpenGLContext;
class QOpenGLWidget;

class GlContext {
public:
    // 1 when the widget has a valid context (made current by the widget); 0 otherwise.
    int CreateGLContext(QOpenGLWidget* widget);
    void ReleaseGLContext() { context_ = nullptr; }
    QOpenGLContext* Context() const { return context_; }

private:
    QOpenGLContext* context_ = nullptr;
};
