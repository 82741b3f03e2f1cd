#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"

#include <cstdint>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace
{
// The managed RaycastHit as the caller lays it out; the collider slot holds the wrapper.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};

// Directions this short give no usable ray.
constexpr float kShortestDirection = 0.00001f;

bool Physics_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ManagedRaycastHit* hitInfo,
                              float distance, int32_t layerMask)
{
    if (hitInfo != nullptr)
        hitInfo->collider = nullptr;
    if (origin == nullptr || direction == nullptr)
        return false;
    const float length = Magnitude(*direction);
    if (!(length > kShortestDirection))
        return false;
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return false;
    RaycastHit hit;
    if (!raycast->Raycast(*origin, *direction / length, distance, static_cast<uint32_t>(layerMask), hit))
        return false;
    if (hitInfo != nullptr)
    {
        hitInfo->point = hit.point;
        hitInfo->normal = hit.normal;
        hitInfo->faceID = 0;
        hitInfo->distance = hit.distance;
        hitInfo->uv = Vector2f(0.0f, 0.0f);
        hitInfo->collider = GetScriptingWrapperForInstanceID(hit.colliderInstanceID);
    }
    return true;
}

void Physics2D_Internal_Raycast(const Vector2f*, const Vector2f*, float, int32_t, float, float, void*)
{
}

int32_t Physics2D_GetRayIntersectionNonAlloc(const void*, ScriptingArrayPtr, float, int32_t)
{
    return 0;
}

#define BODY(name, function) InternalCallBody s_##function(name, reinterpret_cast<const void*>(&function))
BODY("MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast", Physics_Internal_Raycast);
BODY("MovraEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", Physics2D_Internal_Raycast);
BODY("MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc", Physics2D_GetRayIntersectionNonAlloc);
#undef BODY
} // namespace

void RegisterPhysicsBindings() {}
