#pragma once
// Small steps the interaction components share (not part of the managed interface).
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;

namespace interaction
{
inline bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
// The names in the class library's default order: case folded first, then by code unit.
int32_t CompareNames(tressel::String* a, tressel::String* b);
} // namespace interaction
} // namespace XUI
