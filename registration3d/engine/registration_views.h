#pragma once
// The orthogonal views of the registration volumes of one side: the planes through the
// cross-hair, or the maximum-intensity projections of the whole transformed volume.
#include <memory>

#include "core/RegPose.h"
#include "core/vec3.h"
#include "document/engine/registration_volume.h"
#include "document/engine/reslice_rotated.h"
#include "document/engine/slice_block_reader.h"

inline constexpr int kRegistrationChannels = 8;

// Fills, for each channel whose volume and transaxial buffer are both given, its transaxial
// (X x Y), coronal (X x Z) and sagittal (Y x Z) buffers in the volume's pixel type; a coronal or
// sagittal table or entry that is null is not produced. All volumes have the first one's size
// and type. Mode 0: the planes through `position` (voxels); mode 1: the projections, for a single
// channel only (the transaxial buffer is the plane of each slice as it is swept). The rotation
// and the shift (preview voxels) turn and move the volume as ResliceRotated does. Progress and
// Stop go through `progress` when given; Stop ends a projection sweep, which then does not
// count. Returns the number of channels produced. Mode 0 only: `planeSize` replaces the planes'
// own sizes, each plane then centred on `position` as before.
int ExtractRegistrationViews(vec3 position, const Img3DRecord* const volumes[],
                             const RegPose* rotation, void* const transaxial[],
                             void* const coronal[], void* const sagittal[], const vec3* shift,
                             BlockReadProgress* progress, int mode,
                             const ResliceOutputSize* planeSize = nullptr);

// The transaxial planes of one side's channels, each exactly as mode 0 cuts it with the same
// rotation, shift and plane size, for a caller cutting many of them: each channel's voxels are
// laid out once, not once a plane, and a plane is cut on the calling thread alone, so that
// planes can be cut on several threads at once.
class RegistrationPlaneCutter {
public:
    RegistrationPlaneCutter(const Img3DRecord* const volumes[], const RegPose* rotation,
                            const vec3* shift, const ResliceOutputSize& size);
    ~RegistrationPlaneCutter();
    RegistrationPlaneCutter(const RegistrationPlaneCutter&) = delete;
    RegistrationPlaneCutter& operator=(const RegistrationPlaneCutter&) = delete;

    // Cut may run on several threads at once: no channel is read from page files (those are
    // cut through their pages, one plane at a time, as mode 0 cuts them).
    bool Concurrent() const { return concurrent_; }
    // Fills the plane through `position` (voxels) of each channel whose buffer is given; the
    // number of channels produced.
    int Cut(vec3 position, void* const transaxial[]) const;

private:
    struct Channel {
        bool present = false;
        ResliceVolume volume;
        std::unique_ptr<ResliceSampler> sampler;  // null: cut through the pages
    };
    const RegPose view_;
    const RigidTransParams transform_;
    const ResliceOutputSize size_;
    Channel channels_[kRegistrationChannels];
    bool concurrent_ = true;
};
