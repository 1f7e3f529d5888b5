#pragma once
// What "Load" decides without a window: the registration display range of a preview from its
// histogram, the caption block of the loaded pair, the identity question and the default VOI.
#include <cstdint>
#include <string>

#include "core/RigidTransParams.h"
#include "display/engine/AnnotationSettings.h"
#include "document/engine/registration_volume.h"

// The level (0..255) below which all but a thousandth of the non-zero voxels lie, from a 256-bin
// histogram whose bin 0 never counts.
int RegistrationDataLevel(const float histogram[256]);

// Narrows a 1- or 2-byte preview with a histogram to its level: the data range becomes 0 ..
// level x full / 256 and so does the display window's high, unless the level is 255, when the
// data range reaches full scale and the display window stays.
void NarrowToDataLevel(Img3DRecord& preview);

// The caption block's pose text (empty when nothing is loaded); at most 63 characters.
std::string PoseCaption(const RigidTransParams& pose, bool loaded);

// Fills the 195-byte caption block, each text cut to its field less its terminator.
void FillDisplaySelection(RegDisplaySelection& block, int shown, int channel,
                          const std::string& pose, const std::string& referenceName,
                          const std::string& referenceSize, const std::string& targetSize);

// Whether the two first files name one dataset: equal digit counts and, once each path is cut
// before its digits and four-character extension, the same text in any letter case.
bool SameDataset(const std::string& target, int targetDigits, const std::string& reference,
                 int referenceDigits);

// The default VOI's distance from every edge of a plane `size` pixels across.
inline int DefaultVoiInset(int size) { return int(0.1 * size + 0.5); }
