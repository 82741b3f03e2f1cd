#pragma once
// The value types that cross to Lua as tables built by Lua constructors, beside the
// engine's Vector2f and Vector3f: a four-float vector and a rectangle.
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector4.h"
