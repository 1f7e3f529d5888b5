/*
 * Forwards both calls of the animation interface to the document with unchanged arguments; it
 * holds a reference, so the document must outlive it.
 */
#include "shell/DocumentAnimationTarget.h"

#include "document/CTarvelDoc.h"

int DocumentAnimationTarget::UpdateImageAndTitle(int load, int image, int direction, int bins,
                                                 int bin, int refresh) {
    return doc_.UpdateImageAndTitle(load, image, direction, bins, bin, refresh);
}

void DocumentAnimationTarget::AnimationStep(int axis, int step, int a, int b) {
    doc_.AnimationStep(axis, step, a, b);
}
