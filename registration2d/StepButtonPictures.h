#pragma once
// The registration panels' step buttons show pictures rather than texts: one for the button at
// rest, one while it is held down and one while it is disabled, and the button takes the size
// of its picture.
class QToolButton;

void SetStepButtonPictures(QToolButton* button, int normal, int pressed, int disabled);
