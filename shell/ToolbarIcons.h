#pragma once
// The 32 x 32 pictures of the toolbar's buttons, by command id.
#include <QIcon>

QIcon ToolbarIcon(int commandId);
