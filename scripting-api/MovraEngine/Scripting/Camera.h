#pragma once
// The managed camera: the few members the demo's scripts use (the camera lists, depth,
// viewport rectangle, a world point on screen and a ray through the viewport). Values
// travel to the native side by address.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Camera : Behaviour
{
    static Camera* get_main();
    static int32_t get_allCamerasCount();
    float get_depth();
    void set_depth(float value);
    Rect get_rect();
    void set_rect(Rect value);
    Vector3 WorldToScreenPoint(Vector3 position);
    Ray ViewportPointToRay(Vector3 position);
};
} // namespace MovraEngine
