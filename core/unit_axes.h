#pragma once
// The three world axes as constant unit vectors, shared by the arcball and the preset
// orientations of the 3D slice view.
#include "core/vec3.h"

inline constexpr vec3 unitAxisX{1.0f, 0.0f, 0.0f};
inline constexpr vec3 unitAxisY{0.0f, 1.0f, 0.0f};
inline constexpr vec3 unitAxisZ{0.0f, 0.0f, 1.0f};
