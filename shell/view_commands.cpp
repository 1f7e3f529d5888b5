/*
 * Maps command ids to member functions of the view and calls them. RunViewCommand and
 * UpdateViewCommand search the same table from the top and stop at the first match, so an id must
 * stand in it once.
 */
#include "shell/view_commands.h"

#include "shell/CTarvelView.h"

const std::vector<ViewCommand>& ViewCommands() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Id 32868 has no handler and shares its update handler with the fixed rotations.
    static const std::vector<ViewCommand> table = {
        {32777, &CTarvelView::OnZoomIn, &CTarvelView::OnUpdateZoomIn},
        {32778, &CTarvelView::OnZoomOut, &CTarvelView::OnUpdateZoomOut},
        {32779, &CTarvelView::OnFitToScreen, &CTarvelView::OnUpdateFitToScreen},
        {32780, &CTarvelView::OnActualSize, &CTarvelView::OnUpdateActualSize},
        {32846, &CTarvelView::OnHandMode, &CTarvelView::OnUpdateHandMode},
        {32893, &CTarvelView::OnNavigate, &CTarvelView::OnUpdateNavigate},
        {32865, &CTarvelView::OnResetRotation, &CTarvelView::OnUpdateResetRotation},
        {32866, &CTarvelView::OnRotate90Left, &CTarvelView::OnUpdateRotate},
        {32867, &CTarvelView::OnRotate180, &CTarvelView::OnUpdateRotate},
        {32868, nullptr, &CTarvelView::OnUpdateRotate},
        {32944, &CTarvelView::OnRotate90Right, &CTarvelView::OnUpdateRotate},
        {32869, &CTarvelView::OnRotateAny, &CTarvelView::OnUpdateRotateAny},
    };
    return table;
}

bool RunViewCommand(CTarvelView& view, int id) {
    for (const ViewCommand& c : ViewCommands()) {
        if (c.id != id) continue;
        // A null handler gives false although the id is in the table, so 32868 counts as not run.
        if (c.handler) (view.*c.handler)();
        return c.handler != nullptr;
    }
    return false;
}

bool UpdateViewCommand(CTarvelView& view, int id, CommandState& state) {
    for (const ViewCommand& c : ViewCommands()) {
        // The update handler is called without a null test, so a new row must supply one.
        if (c.id != id) continue;
        (view.*c.update)(state);
        return true;
    }
    return false;
}
