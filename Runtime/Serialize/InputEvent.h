#pragma once
// The input event record lives with the immediate-mode GUI; this header keeps the
// property-name helper that shares its unit.
#include "Runtime/IMGUI/InputEvent.h"

// A managed property name (UTF-16, null for none) as a shader property identifier: -1
// for none, else the index of the interned UTF-8 name.
int ShaderPropertyIDFromString(const char16_t* name, int length);
