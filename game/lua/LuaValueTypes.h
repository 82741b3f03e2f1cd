#pragma once
// The value types that cross to Lua as tables built by Lua constructors, beside the
// engine's Vector2f and Vector3f: a four-float vector and a rectangle.
struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
