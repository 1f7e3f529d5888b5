#include "shell/ToolbarIcons.h"

#include <QString>

// A static library's compiled resources are not registered by themselves: the pictures are
// registered once, before the first is looked up.
static void RegisterToolbarPictures() { Q_INIT_RESOURCE(toolbar); }

QIcon ToolbarIcon(int commandId) {
    static const bool registered = (RegisterToolbarPictures(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/toolbar/%1.png").arg(commandId));
}
