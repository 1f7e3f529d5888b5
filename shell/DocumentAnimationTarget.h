#pragma once
// The document's own image road behind the frame's animation ticks.
#include "shell/AnimationTarget.h"

class CTarvelDoc;

class DocumentAnimationTarget : public AnimationTarget {
public:
    explicit DocumentAnimationTarget(CTarvelDoc& doc) : doc_(doc) {}
    int UpdateImageAndTitle(int load, int image, int direction, int bins, int bin,
                            int refresh) override;
    void AnimationStep(int axis, int step, int a, int b) override;

private:
    CTarvelDoc& doc_;
};
