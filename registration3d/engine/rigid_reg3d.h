#pragma once
// The true-3D rigid registration: three shifts (voxels) and three Euler angles (degrees, z-x'-z'')
// that map a target volume onto a reference volume, found by Powell's method over the mean
// squared difference between the reference voxels of a box (the VOI) and the target sampled on
// the planes the pose turns and shifts.
//
// One registration at a time in the whole process: the functions share one engine state.
// Calling order: RigidReg3D_ClearStatic; RigidReg3D_Init; RigidReg3D_SetVOI;
// RigidReg3D_SetParameters; RigidReg3D_Run6 (on a worker); read the result; RigidReg3D_Reset.
// The volumes stay the caller's and must live until the reset.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/VolumeBuffer.h"
#include "core/powell_minimizer.h"

// Shared by the panel's thread and the worker for one run; Init fills it with zeros.
struct RigidReg3DRun {
    float result[9] = {};  // shift x, y, z, Alpha, Beta, Gamma, scale x, y, z
    float cost = 0;
    std::atomic<int32_t>* stopFlag = nullptr;
    std::atomic<int32_t> iteration{0};
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> costTimes1000{0};
    std::atomic<int32_t> running{0};  // cleared by the worker when it ends
};

// What the engine holds now, for those who check it.
struct RigidReg3DStatus {
    bool initialised = false;
    int x0 = 0, y0 = 0, z0 = 0, width = 0, height = 0, depth = 0;
    int planeStep = 1;
    bool planeBuffers = false;
    int evaluations = 0, reused = 0, computed = 0;
};

// Resets the engine and takes the volumes: one target (8- or 16-bit) and one reference; the
// compared VOI becomes the central px, py, pz percent of the reference. No volumes at all: a
// reset (1); a target without a reference, two of one side or a volume the engine cannot
// compare: 0, the engine not initialised.
int RigidReg3D_Init(RigidReg3DRun* run, const VolumeBuffer* target8, const VolumeBuffer* target16,
                    const VolumeBuffer* reference8, const VolumeBuffer* reference16, int px,
                    int py, int pz);
// The compared box of the reference; every step-th plane of it (0 keeps the step). 0, with the
// old box kept, when it leaves the reference.
int RigidReg3D_SetVOI(RigidReg3DRun* run, int width, int height, int depth, int x0, int y0,
                      int z0, int step);
// Cost kind (1: mean squared difference), start values, frozen flags (nonzero: not searched) and
// bounds (six lower, then six upper), all in the order shift x, y, z, Alpha, Beta, Gamma.
int RigidReg3D_SetParameters(RigidReg3DRun* run, int costKind, const double* start,
                             const uint8_t* frozen, const float* bounds);
// One Powell search over the unfrozen parameters from the start values; writes the first six
// of result. 0 when all are frozen or the stop word is positive at the start ("user cancel.").
// A stop during the search ends it early and still gives 1.
int RigidReg3D_Run6(RigidReg3DRun* run, std::string& log, float* result, float* cost,
                    const std::atomic<int32_t>* stopFlag, std::atomic<int32_t>* iteration,
                    std::atomic<int32_t>* progress, std::atomic<int32_t>* costTimes1000,
                    int logFlag);
// One evaluation of pose (six values), written back clamped into the bounds.
bool RigidReg3D_Cost(float& cost, float* pose);
// The minimiser's callback; 99999999.0 for a failed evaluation.
double RigidReg3D_CachedCost(OptVector* v);
bool RigidReg3D_CheckVolume(const VolumeBuffer* volume);
int RigidReg3D_Reset(RigidReg3DRun* run);
// Forgets the volumes and frees the engine's plane buffers (never the caller's volumes), so a
// run after an abandoned one starts clean. Returns its argument.
void* RigidReg3D_ClearStatic(void* any);
RigidReg3DStatus RigidReg3D_Status();
