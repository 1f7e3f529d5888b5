#pragma once
// The progress shown on a window's taskbar button, and the window that owns one. On this desktop
// the button shows no progress; the interface keeps the calls, so long operations mirror their
// progress the same way everywhere and tests can see the calls.
#include <cstdint>
#include <memory>

class QWidget;

enum TBPFLAG {
    TBPF_NOPROGRESS = 0x0,
    TBPF_INDETERMINATE = 0x1,
    TBPF_NORMAL = 0x2,
    TBPF_ERROR = 0x4,
    TBPF_PAUSED = 0x8,
};

class TaskbarList {
public:
    virtual ~TaskbarList() = default;
    virtual void SetProgressState(QWidget* window, TBPFLAG state) = 0;
    virtual void SetProgressValue(QWidget* window, uint64_t completed, uint64_t total) = 0;
};

// The main frame's part in the taskbar progress: the window whose button shows it and the slot
// that holds the button's progress object. The frame itself leaves `taskbarList` alone: a
// progress window creates the object into it when it finds it empty and empties it again at its
// end, so nested operations share one object and each operation starts afresh.
class TaskbarOwner {
public:
    virtual QWidget* TaskbarWindow() = 0;

    std::unique_ptr<TaskbarList> taskbarList;

protected:
    ~TaskbarOwner() = default;
};
