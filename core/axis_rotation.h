#pragma once
// Turning a vector about an axis through the origin.
#include "core/quaternion.h"
#include "core/vec3.h"

// v turned about `axis` by `angle` radians (right-handed). When `rotation` is given the turn r is
// composed into it: rotation := r (x) rotation. A zero axis turns nothing and leaves `rotation`.
vec3 RotateVectorAboutAxis(float angle, const vec3& v, const vec3& axis, quaternion* rotation);
