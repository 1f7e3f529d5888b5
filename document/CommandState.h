#pragma once
// What a document command's update handler decides for its menu item and toolbar button; the
// frame applies it to its action.
struct CommandState {
    bool enabled = false;
    bool checked = false;
};
