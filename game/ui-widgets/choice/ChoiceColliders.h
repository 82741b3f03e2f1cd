#pragma once
// The 3D (and 2D box) colliders of the choice controls' objects, reached through the engine objects
// (the widget colliders are made and fitted the same way).
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct ChoiceColliders
{
    static bool Has(MovraEngine::GameObject* gameObject);
    static bool IsEnabled(MovraEngine::GameObject* gameObject);
    // Nothing without a collider.
    static void SetEnabled(MovraEngine::GameObject* gameObject, bool enabled);
    // Every collider, 3D and 2D, of the object and below it.
    static void DisableTree(MovraEngine::GameObject* gameObject);
    // The object's box collider; false when it has none.
    static bool GetBox(MovraEngine::GameObject* gameObject, MovraEngine::Vector3& centre, MovraEngine::Vector3& size);
    static void SetBox(MovraEngine::GameObject* gameObject, MovraEngine::Vector3 centre, MovraEngine::Vector3 size);
    // The object's 2D box collider, when it has one.
    static void SetBox2D(MovraEngine::GameObject* gameObject, MovraEngine::Vector2 centre, MovraEngine::Vector2 size);
};
} // namespace XUI
