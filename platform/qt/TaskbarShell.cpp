/*
 * Supplies the taskbar shell in use: the one a scope has installed, or a desktop shell built on
 * first need. Each scope remembers its predecessor and restores it, so nested scopes must end in
 * reverse order.
 */
#include "platform/qt/TaskbarShell.h"

#include <QApplication>

namespace {

// Taskbar buttons on this desktop show no progress.
class SilentTaskbarList : public TaskbarList {
public:
    void SetProgressState(QWidget*, TBPFLAG) override {}
    void SetProgressValue(QWidget*, uint64_t, uint64_t) override {}
};

class DesktopTaskbarShell : public TaskbarShell {
public:
    std::unique_ptr<TaskbarList> CreateTaskbarList() override {
        // A do-nothing object rather than null, so callers on this desktop can report progress
        // without a special case.
        return std::make_unique<SilentTaskbarList>();
    }
    void FlashWindow(QWidget* window) override {
        if (window) QApplication::alert(window);
    }
};

TaskbarShell* installed = nullptr;

}  // namespace

TaskbarShell& CurrentTaskbarShell() {
    if (installed) return *installed;
    static DesktopTaskbarShell desktop;
    return desktop;
}

TaskbarShellScope::TaskbarShellScope(TaskbarShell& shell) : previous_(installed) {
    // Only the address is kept, so the shell must outlive the scope.
    installed = &shell;
}

TaskbarShellScope::~TaskbarShellScope() { installed = previous_; }
