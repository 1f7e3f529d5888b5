#pragma once
// A taskbar shell for tests: installed for its lifetime, it logs every creation, progress call,
// release and flash in order, and can refuse to create progress objects.
#include <string>
#include <vector>

#include "platform/qt/TaskbarShell.h"

class RecordingTaskbar : public TaskbarShell {
public:
    // One call: "create", "create failed", "state 2", "value 40/100", "release", "flash", with
    // the window it named (null for creation and release).
    struct Call {
        std::string what;
        QWidget* window = nullptr;
    };

    RecordingTaskbar();

    std::unique_ptr<TaskbarList> CreateTaskbarList() override;
    void FlashWindow(QWidget* window) override;

    // The calls' texts in order, and forgetting them.
    std::vector<std::string> Names() const;
    void Clear() { calls.clear(); }

    bool failCreation = false;
    std::vector<Call> calls;
    int liveLists = 0;  // progress objects created and not yet released

private:
    TaskbarShellScope scope_;
};
