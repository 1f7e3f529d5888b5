#pragma once
// What an animation tick asks of the document: the next 2D image or time bin, or one step of a
// 3D slice position. The frame has none until the document's image road is attached to it.
class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;
    // 0 when the image could not be shown: the animation ends.
    virtual int UpdateImageAndTitle(int load, int image, int direction, int bins, int bin,
                                    int refresh) = 0;
    virtual void AnimationStep(int axis, int step, int a, int b) = 0;
};
