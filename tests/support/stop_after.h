#pragma once
// A progress that answers Stop from its (steps + 1)-th check on and records what it was shown.
#include <string>
#include <vector>

#include "document/engine/slice_block_reader.h"

namespace tq::test {

class StopAfter : public BlockReadProgress {
public:
    explicit StopAfter(int steps) : steps_(steps) {}
    bool Stopped() override { return calls_++ >= steps_; }
    void SetPos(int percent) override { positions.push_back(percent); }
    void SetText(const std::string& text) override { texts.push_back(text); }

    std::vector<int> positions;
    std::vector<std::string> texts;

private:
    int steps_;
    int calls_ = 0;
};

}  // namespace tq::test
