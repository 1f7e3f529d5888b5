/*
 * Keeps a borrowed pointer to the widget's context; a null widget or an invalid context leaves
 * null stored.
 */
#include "navigation/GlContext.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

int GlContext::CreateGLContext(QOpenGLWidget* widget) {
    context_ = widget != nullptr ? widget->context() : nullptr;
    if (context_ != nullptr && !context_->isValid()) context_ = nullptr;
    return context_ != nullptr ? 1 : 0;
}
