/*
 * Times the handling of left-button mouse moves on one window and writes a line for those that
 * navigate. The event filter delivers the move itself, Navigated notes the position while that
 * delivery runs, and the filter then prints the time and the last position noted.
 */
#include "shell/drag_step_log.h"

#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <cstring>

std::unique_ptr<DragStepLog> DragStepLog::FromEnvironment(QWidget* window) {
    const char* wanted = std::getenv("TARVEL_DRAG_STEP_LOG");
    // An empty value or exactly "0" leaves the log off; any other text, even "00", turns it on.
    if (wanted == nullptr || *wanted == '\0' || std::strcmp(wanted, "0") == 0) return nullptr;
    return std::make_unique<DragStepLog>(window, stderr);
}

DragStepLog::DragStepLog(QWidget* window, std::FILE* out) : out_(out) {
    window->installEventFilter(this);
}

void DragStepLog::Navigated(int x, int y, int z) {
    // Navigation from keys or other controls arrives outside a timed move and is ignored.
    if (!handling_) return;
    navigated_ = true;
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
}

bool DragStepLog::eventFilter(QObject* watched, QEvent* event) {
    // While a move is being handled, further events pass through unfiltered, so a nested one
    // cannot restart the clock or reset the position.
    if (handling_ || event->type() != QEvent::MouseMove ||
        !(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
        return false;
    // The move is handled here, inside the filter, so that its end is known.
    const auto start = std::chrono::steady_clock::now();
    handling_ = true;
    navigated_ = false;
    watched->event(event);
    handling_ = false;
    if (navigated_) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::fprintf(out_, "drag step %.2f ms at %d %d %d\n", ms, position_[0], position_[1],
                     position_[2]);
        // Flushed per line so that a reader outside sees each step at once.
        std::fflush(out_);
    }
    // The window has already had the event; returning false would make Qt deliver it a second
    // time.
    return true;
}
