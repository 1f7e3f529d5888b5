#pragma once
// The hand mode that scrolls the view by dragging: 0 off, 1 the open hand waiting, 2 grabbing in
// a drag the person started in hand mode, 102 grabbing in a drag the view started by itself.
#include <cstdint>

#include "platform/win_types.h"

inline constexpr int32_t kHandOff = 0;
inline constexpr int32_t kHandOpen = 1;
inline constexpr int32_t kHandGrabbing = 2;
inline constexpr int32_t kHandAutoGrabbing = 102;

// What a drag may depend on: the content must overhang the client area with fit off and the
// document idle.
struct HandDragConditions {
    int32_t viewMode = 0;
    SIZE layout{0, 0};
    SIZE client{0, 0};
    bool fit = false;
    bool busy = false;
    bool reslicing = false;
};
bool ContentOverhangs(SIZE layout, SIZE client);
bool DragMayStart(const HandDragConditions& c);

// The command toggles: off becomes the open hand, anything else off.
int32_t ToggledHandMode(int32_t mode);
// The mode a drag starts in, or -1 when an automatic drag is disabled.
int32_t DragStartMode(int32_t mode, bool automaticDisabled);
// A manual hand mode stays on after its drag; an automatic drag ends it.
int32_t ModeAfterRelease(int32_t mode);
// The scroll position a grabbing drag asks for.
POINT DragScroll(POINT scrollAtStart, POINT start, POINT point);

// The hand-mode command's enabling: idle, something to show, fit off, content overhanging.
bool HandModeEnabled(int32_t viewMode, bool loaded, bool busy, bool reslicing, bool fit,
                     SIZE layout, SIZE client);
