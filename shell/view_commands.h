#pragma once
// The view's zoom, hand-mode, navigate and rotation commands as one table, from which the frame
// makes its menu actions and keys.
#include <QKeySequence>
#include <vector>

#include "document/CommandState.h"

class CTarvelView;

struct ViewCommand {
    int id;
    const char* menuText;
    QKeySequence key;                // empty: none
    void (CTarvelView::*handler)();  // null: an update handler alone
    void (CTarvelView::*update)(CommandState&);
};

const std::vector<ViewCommand>& ViewCommands();
// Runs the command's handler or its update handler; false for an id not in the table.
bool RunViewCommand(CTarvelView& view, int id);
bool UpdateViewCommand(CTarvelView& view, int id, CommandState& state);
