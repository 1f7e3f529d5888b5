#pragma once
// Carries a point of an image turned by CImg::Rotate back to the unturned image.

// Turns (x, y) by minus `angle` degrees about the centre ((width - 1) / 2, (height - 1) / 2) of a
// width x height image and rounds to the nearest pixel as the turned images do (a point a whole
// pixel before the first row or column is outside); writes the result in any case and returns 1
// when it lies in the image, 0 otherwise.
int RotatePointInImage(int* outX, int* outY, int x, int y, float angle, int width, int height);
