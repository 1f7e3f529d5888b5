#pragma once
// The 32 x 32 pictures of the toolbar's buttons by command id: resources/toolbar/<id>.png,
// compiled into the program.
#include <QIcon>

QIcon ToolbarIcon(int commandId);
