#pragma once
// The section "Co-registration" of a scan log: the rigid transform of a target onto a reference
// (shifts in micrometres), the target's flips and the reference's path.
#include <string>

#include "core/RigidTransParams.h"
#include "document/engine/registration_volume.h"

inline constexpr const char* kCoRegistrationSection = "Co-registration";

// Reads the section of `log`. With `referenceToMatch` the stored reference must name the same
// file, folders and letter case aside, once both names lose their last `digits` + 4 characters
// (sequence digits and extension). `referenceOut` receives the stored path. True only for nine
// numbers whose three scales all exceed 0.1; flips missing read as 0. `params` is identity
// whenever the log exists.
bool ReadCoRegistration(RigidTransParams& params, int& flipX, int& flipY, const std::string& log,
                        const char* referenceToMatch, std::string* referenceOut, int digits);

// Writes the section's four keys ("%f" values, C locale) into `log`, creating it as needed.
// False as soon as one write fails.
bool WriteCoRegistration(const std::string& log, const std::string& reference,
                         const RigidTransParams& micrometres, int flipX, int flipY);

// The transform with its shifts turned from pixels of the common matrix into micrometres
// (pixel size x, pixel size y, slice spacing), and back.
RigidTransParams ShiftsToMicrometres(const RigidTransParams& pixels, const ImgDscpGlobal& common);
RigidTransParams ShiftsToPixels(const RigidTransParams& micrometres, const ImgDscpGlobal& common);

// "%s_Copy.log" of the series path without its sequence digits and extension.
std::string LogCopyName(const std::string& firstFile, int digits);

// Copies `from` over `to` through a temporary file renamed into place; false when either fails.
bool CopyLogReplacing(const std::string& from, const std::string& to);
