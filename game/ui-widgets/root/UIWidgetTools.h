#pragma once
// The toolkit's tools for widgets and panels: draw-depth queries, raising and lowering a
// group and renumbering every depth without gaps, and the screen-sized sides and corners
// of a camera's view.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UIWidgetTools
{
    // 0 without active widgets at or under the object, else one more than their deepest.
    static int32_t NextWidgetDepth(MovraEngine::GameObject* gameObject);
    // 0 for an absent object; 1 when the object's panels moved, 2 when its widgets did.
    static int32_t AdjustDepth(MovraEngine::GameObject* gameObject, int32_t adjustment);
    static void BringForward(MovraEngine::GameObject* gameObject);
    static void PushBack(MovraEngine::GameObject* gameObject);
    // Equal depths stay equal; the depths become 0, 1, 2, ... in draw order.
    static void NormalizeDepths();
    static void NormalizeWidgetDepths();
    static void NormalizePanelDepths();
    static MovraEngine::Vector3 Round(MovraEngine::Vector3 value);
    // Left, top, right and bottom midpoints (sides) or bottom-left, top-left, top-right and
    // bottom-right (corners) of the screen-sized view in the camera's space at the depth,
    // as world points or in relativeTo's space. The same scratch array for both.
    static tressel::ArrayOf<MovraEngine::Vector3>* GetSides(MovraEngine::Camera* camera, float depth,
                                                             MovraEngine::Transform* relativeTo);
    static tressel::ArrayOf<MovraEngine::Vector3>* GetWorldCorners(MovraEngine::Camera* camera, float depth,
                                                                    MovraEngine::Transform* relativeTo);
};
} // namespace XUI
