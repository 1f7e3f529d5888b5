#pragma once
// An orientation held twice, as three perpendicular unit axes (the columns of its rotation
// matrix, in world coordinates) and as the unit quaternion q with axisN = q eN q-bar. Every
// operation that turns a pose turns both, so they stay consistent.
//
// Euler angles are degrees, turned about z, then the new x, then the new z (intrinsic z-x'-z'').
#include <cstdint>

#include "core/quaternion.h"
#include "core/vec3.h"

struct RegPose {
    vec3 axis0;
    vec3 axis1;
    vec3 axis2;
    quaternion rotation;

    RegPose() { Reset(); }

    // The identity: unit axes, rotation (1, 0, 0, 0).
    void Reset();

    // Turns the pose about its own axis 0, 1 or 2 (any other value: 2) by `angle` radians. A
    // degenerate pose (|axis0|^2 < 0.9) is left as it is.
    void RotateAboutAxis(float angle, int which);

    // Angles whose magnitude is not above 1e-5 degrees are skipped. Returns 1.
    int SetEulerAngles(float a, float b, float c);
    // Each angle in [0, 360). `shortcut` answers the identity and turns about z alone directly.
    // Returns 1.
    int GetEulerAngles(float* a, float* b, float* c, bool shortcut) const;

    // The pose whose x axis is u and y axis is v. u and v are normalised in place. False, with
    // the pose reset, when they are not perpendicular within 0.001 or one of them is zero.
    bool SetFromAxes(vec3& u, vec3& v);

    // q v q-bar, or q-bar v q with `inverse`.
    vec3& RotateVector(vec3& out, const vec3& v, int inverse) const;
    // (axis0 . v, axis1 . v, axis2 . v) and back: c.x axis0 + c.y axis1 + c.z axis2.
    vec3& ToPoseCoords(vec3& out, const vec3& v) const;
    vec3& FromPoseCoords(vec3& out, const vec3& c) const;

    // A box of edge lengths `box`, centred on the origin, seen in pose coordinates and shifted so
    // that the unturned box would span 0 ... box: outMin its lower corner (rounded away from
    // zero), outSize its whole-number extent, plus `margin` when it is at least 1. Returns 1.
    int GetRotatedBoxExtent(vec3& outSize, vec3& outMin, const vec3& box, int margin) const;

    // The part of a volume of size `limit` that holds the box start ... start + extent (widened
    // by |margins| per axis when given) once scaled by `scale` and turned about `centre`, with 3
    // voxels to spare on each side. Whole numbers. Returns 1.
    int GetRotatedVoiBounds(vec3& outSize, const vec3& start, const vec3& extent, const vec3& scale,
                            const vec3& centre, const vec3& limit, vec3* outStart,
                            const int32_t* margins) const;
};

// 0 when the pose is a turn about z alone (axis2.z within 1e-6 of 1), storing the turn's angle in
// degrees in [0, 360) when `angle` is given; otherwise 1, leaving `angle` alone.
int GetRotationAngleZ(const RegPose& pose, float* angle);
