#pragma once
// The pseudo-3D registration: iterations of 2D registrations on the orthogonal views, each of
// which moves the pose, until the mean cost of the successful views stops improving by 1 %.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/RigidTransParams.h"

struct Pseudo3DSteps {
    // Registers one view (it may move the pose); 0 on success, with its cost.
    std::function<int(int view, float& cost)> runView;
    // Before each view: the view, its list position and the iteration (from 0).
    std::function<void(int view, int position, int iteration)> progress;
    // After the previous iteration's pose was put back.
    std::function<void()> restored;
};

// Runs at most `maxIteration` iterations of the list `viewOrder` (a negative entry or one equal
// to the one before ends it). 0 on success or stop, 1 when an iteration had fewer than two
// successful views. `iterations` receives the iterations completed.
int RunPseudo3D(RigidTransParams& pose, int maxIteration, const int viewOrder[4],
                const std::atomic<int32_t>& stopFlag, const Pseudo3DSteps& steps,
                int* iterations = nullptr);
