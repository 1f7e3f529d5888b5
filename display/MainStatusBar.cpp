/*
 * Holds the process-wide pointer to the status bar, which it does not own.
 */
#include "display/MainStatusBar.h"

namespace {

MainStatusBar* mainStatusBar = nullptr;  // user-interface thread only

}  // namespace

MainStatusBar* GetMainStatusBar() { return mainStatusBar; }

void SetMainStatusBar(MainStatusBar* bar) { mainStatusBar = bar; }
