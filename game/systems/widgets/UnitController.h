#pragma once
// UnitController: the game's per-unit behaviour; what the game asks of it is its
// floating-text request. FloatingTextSpawner puts a copy of the style's UI template (from
// the template registry) at the offset from its unit, shows the text in the copy's first
// label and removes the copy after d seconds.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct GameObject;
}

namespace Game
{
struct FloatingTextSpawner : MovraEngine::MovraBehaviour
{
    // The copy, or null when the style names no template (logged).
    MovraEngine::GameObject* Spawn(tressel::String* text, tressel::String* style, int32_t n, bool b1, bool b2,
                                   float seconds, MovraEngine::Vector3 offset);
    int32_t spawned;
};

struct UnitController : MovraEngine::MovraBehaviour
{
    // The static switch of floating texts (initially on).
    static bool floatingTextEnabled;

    void ShowFloatingText(tressel::String* text, tressel::String* style, int32_t n, bool b1, bool b2, float seconds,
                          float x, float y, float z);
};

void LinkUnitController();
} // namespace Game
