#pragma once
// The size of the primary screen, the one place windows and the document ask for it. Without a
// screen it is 1920 x 1080. Tests put another size in force with a ScreenSizeScope.
#include "platform/win_types.h"

SIZE PrimaryScreenSize();

// Makes PrimaryScreenSize answer `size` for its lifetime; scopes nest.
class ScreenSizeScope {
public:
    explicit ScreenSizeScope(SIZE size);
    ~ScreenSizeScope();
    ScreenSizeScope(const ScreenSizeScope&) = delete;
    ScreenSizeScope& operator=(const ScreenSizeScope&) = delete;

private:
    const SIZE* previous_;
    SIZE size_;
};
