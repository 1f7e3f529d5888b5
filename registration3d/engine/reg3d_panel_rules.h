#pragma once
// The 3D registration panel's rules that need no window: list rows, titles, the fusion cycle,
// the fused display's weights and key ranges, the VOI between the preview boxes and a stored
// VOI, and the rows of the transformation-parameter list.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/RigidTransParams.h"
#include "document/engine/registration_volume.h"

// The image list's row of (kind 0 target, 1 reference, 2 fused, channel) with these channel
// counts (taken modulo 100; a side without channels has one placeholder row); -1 for none.
int RegListRow(int kind, int channel, int targetCount, int referenceCount);

// What a list row shows: kind and channel (reference k, target k, the fused row (2, 0)); rows
// past the fused row give (4, -1).
std::pair<int, int> RegListRowImage(int row, int targetCount, int referenceCount);

// "3D reg: %s <> %s" of the two dataset prefixes.
std::string RegistrationTitle(const std::string& target, int targetDigits,
                              const std::string& reference, int referenceDigits);

// The fused image's name: the first target path without its sequence digits and extension,
// then "_Fusion_%s.bmp" with 0 written in the target's digits.
std::string FusedTitle(const std::string& firstTarget, int digits);

// The fusion scheme after a double-click on the fused row: (a) -> (i) -> (f) when the
// two-dimensional scale is possible, else back to (a); (f) -> (a).
int NextFusionScheme(int scheme, bool colourScale2D);

// A channel's weight in the fused display: int(weight x share x 0.02 + 0.5), share being the
// blend percent for the target and 100 minus it for the reference.
int BlendedWeight(int weight, int blendPercent, bool target);

// A display window in the 8-bit units of the two-dimensional key (2-byte values shifted right
// by 8); false when high is below low.
bool KeyRange(int32_t low, int32_t high, int bytesPerPixel, int& low8, int& high8);

// The coronal and sagittal windows' z centre of a preview: (slices x 0.5 x slice spacing +
// the description's z origin - the preview's z origin) / preview pixel z; the preview's half
// depth without a description, 0 for a preview pixel z below 1e-6.
float PreviewZCentre(const Img3DRecord& preview);

// The reference dataset's extent in preview voxels and its offset in the preview (datasets are
// centred in the common matrix).
struct ReferencePlacement {
    int32_t extent[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
};
ReferencePlacement PlaceReference(const ImgDscpGlobal& reference, const Img3DRecord& preview);

// The three windows' boxes as left, right, top, bottom (window pixels, rows from the top).
struct RegVoiBoxes {
    int32_t t[4] = {0, 0, 0, 0};
    int32_t c[4] = {0, 0, 0, 0};
    int32_t s[4] = {0, 0, 0, 0};
};

// Places a stored VOI (start, size and the stored image extent, in preview voxels) on the three
// windows of a preview X x Y x Z: the start moves by the reference's offset, the size scales by
// the real ratio of the current extent to the stored one. False when the box leaves the preview.
bool PlaceStoredVoi(const int32_t start[3], const int32_t size[3], const int32_t storedExtent[3],
                    const ReferencePlacement& ref, int32_t X, int32_t Y, int32_t Z,
                    int32_t transaxialHeight, int32_t coronalHeight, RegVoiBoxes& boxes);

// The VOI to store from the windows' boxes: start and size in preview voxels of the reference's
// own extent, which becomes the stored image extent.
void StoredVoiFromBoxes(const RegVoiBoxes& boxes, const ReferencePlacement& ref,
                        int32_t transaxialHeight, int32_t coronalHeight, int32_t start[3],
                        int32_t size[3], int32_t extent[3]);

// The nine rows of the transformation-parameter list: name and value ("---" when invalid).
std::vector<std::pair<std::string, std::string>> TransParamRows(bool valid,
                                                                const RigidTransParams& params,
                                                                int flipX, int flipY,
                                                                const std::string& reference);
