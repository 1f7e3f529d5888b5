/*
 * Stateless rules for drag scrolling: whether a drag may start, which mode it starts and ends in,
 * and where it scrolls.
 */
#include "shell/engine/hand_mode.h"

bool ContentOverhangs(SIZE layout, SIZE client) {
    // One pixel of excess is tolerated: with a client width of 500, a layout of 501 does not
    // overhang but 502 does.
    return layout.cx > client.cx + 1 || layout.cy > client.cy + 1;
}

bool DragMayStart(const HandDragConditions& c) {
    return c.viewMode >= 1 && c.viewMode <= 7 && ContentOverhangs(c.layout, c.client) && !c.fit &&
           !c.busy && !c.reslicing;
}

int32_t ToggledHandMode(int32_t mode) { return mode == kHandOff ? kHandOpen : kHandOff; }

int32_t DragStartMode(int32_t mode, bool automaticDisabled) {
    if (mode == kHandOpen) return kHandGrabbing;
    return automaticDisabled ? -1 : kHandAutoGrabbing;
}

int32_t ModeAfterRelease(int32_t mode) { return mode >= 1 && mode <= 99 ? kHandOpen : kHandOff; }

// Content follows the pointer: from scroll 50, dragging x from 200 to 180 asks for 70.
POINT DragScroll(POINT scrollAtStart, POINT start, POINT point) {
    return POINT{scrollAtStart.x + start.x - point.x, scrollAtStart.y + start.y - point.y};
}

bool HandModeEnabled(int32_t viewMode, bool loaded, bool busy, bool reslicing, bool fit,
                     SIZE layout, SIZE client) {
    const bool shows = loaded || viewMode == 1 || viewMode == 4 || viewMode == 5;
    return !busy && !reslicing && shows && !fit && ContentOverhangs(layout, client);
}
