#pragma once
// The information band over an image window's picture and the main view's annotation pane,
// drawn from the annotation record into the window's off-screen picture.
#include "display/engine/AnnotationSettings.h"
#include "platform/win_types.h"

class QPainter;

// The band of a window of view type `viewType` over its image rectangle, when the record asks
// for one there.
void DrawInformationBand(QPainter& dc, const AnnotationSettings& settings, const RECT& image,
                         int viewType, int b3DView);

// The whole annotation pane over the client rectangle.
void DrawAnnotationPane(QPainter& dc, const AnnotationSettings& settings, const RECT& client);
