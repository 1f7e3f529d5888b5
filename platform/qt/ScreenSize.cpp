/*
 * Answers with the size of the innermost scope, else that of the primary screen, else a fixed
 * default. Scopes chain through one shared pointer, so they must end in reverse order of creation.
 */
#include "platform/qt/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const SIZE* injected = nullptr;
}

SIZE PrimaryScreenSize() {
    if (injected != nullptr) return *injected;
    if (qGuiApp != nullptr)
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            return SIZE{size.width(), size.height()};
        }
    return SIZE{1920, 1080};
}

ScreenSizeScope::ScreenSizeScope(SIZE size) : previous_(injected), size_(size) {
    // Points into this scope object, so it holds only while the scope lives.
    injected = &size_;
}

ScreenSizeScope::~ScreenSizeScope() { injected = previous_; }
