/*
 * Repeats rounds of single-view registrations, compares each round's mean cost with the one
 * before, and keeps the last pose that paid off. The pose is not passed to runView, so the
 * callbacks must reach the same object themselves.
 */
#include "registration3d/engine/pseudo3d_run.h"

int RunPseudo3D(RigidTransParams& pose, int maxIteration, const int viewOrder[4],
                const std::atomic<int32_t>& stopFlag, const Pseudo3DSteps& steps, int* iterations) {
    int done = 0;
    auto finish = [&](int result) {
        if (iterations != nullptr) *iterations = done;
        return result;
    };
    RigidTransParams kept = pose;
    double previous = 0;
    for (int i = 0; i < maxIteration; ++i) {
        double sum = 0;
        int successes = 0;
        for (int k = 0; k < 4; ++k) {
            const int view = viewOrder[k];
            // A list of 0, 1, 1, 2 runs views 0 and 1 and ends there.
            if (view < 0 || (k > 0 && view == viewOrder[k - 1])) break;
            if (stopFlag.load() != 0) return finish(0);
            if (steps.progress) steps.progress(view, k, i);
            float cost = 0;
            if (steps.runView(view, cost) == 0) {
                ++successes;
                sum += cost;
            }
        }
        if (stopFlag.load() != 0) return finish(0);
        if (successes < 2) return finish(1);
        ++done;
        const double mean = sum / successes;
        if (i > 0) {
            if (mean >= previous) {
                // No gain: the previous iteration's pose was the better one.
                pose = kept;
                if (steps.restored) steps.restored();
                return finish(0);
            }
            // A drop from 2.00 to 1.99 is 0.5 %, so the run ends with the new, slightly better
            // pose. The first test avoids dividing by a cost near zero.
            if (previous > 1e-6 && (previous - mean) / previous < 0.01) return finish(0);
        }
        kept = pose;
        previous = mean;
        if (previous < 1e-6) break;
    }
    return finish(0);
}
