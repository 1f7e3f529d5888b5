/*
 * Turns calls on the taskbar and on its progress objects into text entries in one shared log, so a
 * test can check their order across objects.
 */
#include "tests/support/RecordingTaskbar.h"

namespace {

class RecordingList : public TaskbarList {
public:
    explicit RecordingList(RecordingTaskbar& log) : log_(log) { ++log_.liveLists; }
    // Writes to the log on destruction, so a list must not outlive the RecordingTaskbar that made
    // it.
    ~RecordingList() override {
        --log_.liveLists;
        log_.calls.push_back({"release", nullptr});
    }
    void SetProgressState(QWidget* window, TBPFLAG state) override {
        log_.calls.push_back({"state " + std::to_string(state), window});
    }
    void SetProgressValue(QWidget* window, uint64_t completed, uint64_t total) override {
        log_.calls.push_back(
            {"value " + std::to_string(completed) + "/" + std::to_string(total), window});
    }

private:
    RecordingTaskbar& log_;
};

}  // namespace

RecordingTaskbar::RecordingTaskbar() : scope_(*this) {}

std::unique_ptr<TaskbarList> RecordingTaskbar::CreateTaskbarList() {
    // A refused creation is logged too, and leaves liveLists unchanged since no list is built.
    if (failCreation) {
        calls.push_back({"create failed", nullptr});
        return nullptr;
    }
    calls.push_back({"create", nullptr});
    return std::make_unique<RecordingList>(*this);
}

void RecordingTaskbar::FlashWindow(QWidget* window) { calls.push_back({"flash", window}); }

std::vector<std::string> RecordingTaskbar::Names() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.what);
    return names;
}
