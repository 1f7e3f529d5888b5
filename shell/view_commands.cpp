#include "shell/view_commands.h"

#include "shell/CTarvelView.h"

const std::vector<ViewCommand>& ViewCommands() {
    static const std::vector<ViewCommand> table = {
        {32777, "Zoom In \t+", QKeySequence(Qt::KeypadModifier | Qt::Key_Plus),
         &CTarvelView::OnZoomIn, &CTarvelView::OnUpdateZoomIn},
        {32778, "Zoom Out \t-", QKeySequence(Qt::KeypadModifier | Qt::Key_Minus),
         &CTarvelView::OnZoomOut, &CTarvelView::OnUpdateZoomOut},
        {32779, "Fit on Screen \t*", QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk),
         &CTarvelView::OnFitToScreen, &CTarvelView::OnUpdateFitToScreen},
        {32780, "Actual Size\t=", QKeySequence(Qt::Key_Equal), &CTarvelView::OnActualSize,
         &CTarvelView::OnUpdateActualSize},
        {32846, "Hand-mode  Scrolling\tCtrl + H", QKeySequence(Qt::CTRL | Qt::Key_H),
         &CTarvelView::OnHandMode, &CTarvelView::OnUpdateHandMode},
        {32893, "&Navigate to ...\tCtrl + N", QKeySequence(Qt::CTRL | Qt::Key_N),
         &CTarvelView::OnNavigate, &CTarvelView::OnUpdateNavigate},
        {32865, "Reset Rotation", QKeySequence(), &CTarvelView::OnResetRotation,
         &CTarvelView::OnUpdateResetRotation},
        {32866, "Rotate 90 Deg Left", QKeySequence(), &CTarvelView::OnRotate90Left,
         &CTarvelView::OnUpdateRotate},
        {32867, "Rotate 180 Deg", QKeySequence(), &CTarvelView::OnRotate180,
         &CTarvelView::OnUpdateRotate},
        {32868, "", QKeySequence(), nullptr, &CTarvelView::OnUpdateRotate},
        {32944, "Rotate 90 Deg Right", QKeySequence(), &CTarvelView::OnRotate90Right,
         &CTarvelView::OnUpdateRotate},
        {32869, "Rotate to Any Orientation ...", QKeySequence(), &CTarvelView::OnRotateAny,
         &CTarvelView::OnUpdateRotateAny},
    };
    return table;
}

bool RunViewCommand(CTarvelView& view, int id) {
    for (const ViewCommand& c : ViewCommands()) {
        if (c.id != id) continue;
        if (c.handler) (view.*c.handler)();
        return c.handler != nullptr;
    }
    return false;
}

bool UpdateViewCommand(CTarvelView& view, int id, CommandState& state) {
    for (const ViewCommand& c : ViewCommands()) {
        if (c.id != id) continue;
        (view.*c.update)(state);
        return true;
    }
    return false;
}
