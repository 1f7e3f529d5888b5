#pragma once
// The desktop shell's services for a window's taskbar button: the progress object and flashing.
// Production uses the desktop's (no progress on this desktop; flashing asks for the person's
// attention); tests install a RecordingTaskbar.
#include "platform/qt/TaskbarList.h"

class TaskbarShell {
public:
    virtual ~TaskbarShell() = default;
    // A new progress object, or null when the shell cannot give one.
    virtual std::unique_ptr<TaskbarList> CreateTaskbarList() = 0;
    // Flashes the window's taskbar button once to draw the eye to it.
    virtual void FlashWindow(QWidget* window) = 0;
};

// The shell in use: the innermost TaskbarShellScope's, else the desktop's.
TaskbarShell& CurrentTaskbarShell();

class TaskbarShellScope {
public:
    explicit TaskbarShellScope(TaskbarShell& shell);
    ~TaskbarShellScope();
    TaskbarShellScope(const TaskbarShellScope&) = delete;
    TaskbarShellScope& operator=(const TaskbarShellScope&) = delete;

private:
    TaskbarShell* previous_;
};
