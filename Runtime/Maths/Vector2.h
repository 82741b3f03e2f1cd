/*
 * Holds two floats, zero by default, and compares them exactly, so a vector containing a NaN is
 * unequal even to itself.
 */
#pragma once
// Two-float vector of the engine's maths.

struct Vector2f
{
    float x;
    float y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is two packed floats");
