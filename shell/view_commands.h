#pragma once
// The view's zoom, hand-mode, navigate and rotation commands: the handlers and update handlers the
// frame's commands of these ids run (their texts, places and keys are the frame's command table).
#include <vector>

#include "document/CommandState.h"

class CTarvelView;

struct ViewCommand {
    int id;
    void (CTarvelView::*handler)();  // null: an update handler alone
    void (CTarvelView::*update)(CommandState&);
};

const std::vector<ViewCommand>& ViewCommands();
// Runs the command's handler or its update handler; false for an id not in the table.
bool RunViewCommand(CTarvelView& view, int id);
bool UpdateViewCommand(CTarvelView& view, int id, CommandState& state);
