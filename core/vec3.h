#pragma once
// A point or direction in 3D, single precision. Poses, volume sampling and the 3D view share it.
#include <cmath>

struct vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    vec3() = default;
    constexpr vec3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    void Set(const float* xValue, const float* yValue, const float* zValue) {
        x = *xValue;
        y = *yValue;
        z = *zValue;
    }

    vec3 operator+(const vec3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    vec3 operator-(const vec3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    vec3 operator-() const { return {-x, -y, -z}; }
    vec3 operator*(float s) const { return {x * s, y * s, z * s}; }

    static float Dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static vec3 Cross(const vec3& a, const vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // Divides by the length in place and returns the length. A zero vector stays zero (and 0 is
    // returned) rather than turning into non-numbers that would spread into every pose built on it.
    float Normalize() {
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length > 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
        return length;
    }

    vec3 Normalized() const {
        vec3 unit = *this;
        unit.Normalize();
        return unit;
    }

    // Rounding leaves components like 4e-8 where a turn by a right angle should give 0.
    void SnapToZero() {
        if (std::fabs(x) < 1e-7f) x = 0.0f;
        if (std::fabs(y) < 1e-7f) y = 0.0f;
        if (std::fabs(z) < 1e-7f) z = 0.0f;
    }

    void ReplaceIfZero(const vec3& fallback) {
        if (std::fabs(x) < 1e-7f && std::fabs(y) < 1e-7f && std::fabs(z) < 1e-7f) *this = fallback;
    }
};

inline vec3 operator*(float s, const vec3& v) { return v * s; }
