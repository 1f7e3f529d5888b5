#pragma once
// Base of the ROIs an image window draws over its picture.
class QPainter;

class CGeneralROI {
public:
    virtual ~CGeneralROI() = default;
    // Draws the ROI with a band of the given width in image pixels on both sides.
    virtual void Draw(QPainter&, int /*bandWidth*/) const {}
};
