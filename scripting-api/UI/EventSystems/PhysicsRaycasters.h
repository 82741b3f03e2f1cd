#pragma once
// Raycasters that let pointers reach scene objects: PhysicsRaycaster casts the pointer's
// ray against 3D colliders, Physics2DRaycaster against 2D colliders. Both use the camera on
// their object, or the main camera when it has none.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

namespace MovraEngine::UI
{
struct PhysicsRaycaster : RaycasterBase
{
    static constexpr int32_t kNoEventCameraDepth = 0xFFFFFF;

    Camera* m_EventCamera;
    int32_t m_EventMask;

    void Construct();
    Camera* get_eventCamera();
    int32_t get_depth();
    int32_t get_finalEventMask();
    int32_t get_eventMask() { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    // Appends the 3D hits of the pointer's ray, nearest first.
    void Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results);
    // The same for a given ray and mask.
    void AppendHits(PointerEventInfo* data, tressel::List<RaycastEntry>* results, Ray ray, float length,
                    int32_t layerMask);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    void Construct() { PhysicsRaycaster::Construct(); }
    // Appends the 2D hits along the ray's projection, keyed by the renderer's sorting.
    void Raycast(PointerEventInfo* data, tressel::List<RaycastEntry>* results);
    // The same for a given ray, mask and camera position (distances are measured from it).
    void AppendHits2D(PointerEventInfo* data, tressel::List<RaycastEntry>* results, Ray ray, float length,
                      int32_t layerMask, Vector3 cameraPosition);
};

namespace detail
{
void LinkPhysicsRaycasters();
}
} // namespace MovraEngine::UI
