#pragma once
// Where the fused display's colour key and its captions go in the control: the key's square,
// the axis captions beside and under it, and "Tar" and "Ref". A narrow key cannot hold the
// captions at their usual size side by side, so they are set smaller until they fit; when even
// the smallest size does not fit, the axis names give way to the numbers.
#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

struct KeyCaption {
    QString text;
    QRect box;  // the rectangle the text is aligned and cut in
    QRect ink;  // the part of the box the text takes
    int alignment = 0;
};

struct KeyCaptionLayout {
    QRect square;
    int points = 8;  // the captions' font size
    std::vector<KeyCaption> captions;
};

// `caption` as the key holds them: 0 start and 1 end of the horizontal axis, 2 start and 3 end
// of the vertical axis, 4 after caption 1, 5 a second line under caption 3.
KeyCaptionLayout PlaceKeyCaptions(const std::string caption[6], QSize client);
