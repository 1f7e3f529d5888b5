#pragma once
// Drag steps of the transaxial window written to the standard error, for measuring the running
// program from outside: with TARVEL_DRAG_STEP_LOG set (and not "0"), each mouse move with the
// left button held that navigates gives a line "drag step 12.34 ms at X Y Z", the time from the
// window's receiving the move to the end of its handling, by which the view has repainted every
// window the move changed (the windows repaint at once, not later), and the position reached.
// Without the variable nothing is watched.
#include <QObject>
#include <chrono>
#include <cstdio>
#include <memory>

class QWidget;

class DragStepLog : public QObject {
public:
    // The log of `window`'s drag steps, or null when the environment asks for none.
    static std::unique_ptr<DragStepLog> FromEnvironment(QWidget* window);
    DragStepLog(QWidget* window, std::FILE* out);

    // The view has navigated to (x, y, z) for the move being handled, if any.
    void Navigated(int x, int y, int z);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::FILE* out_;
    bool handling_ = false;
    bool navigated_ = false;
    int position_[3] = {};
};
