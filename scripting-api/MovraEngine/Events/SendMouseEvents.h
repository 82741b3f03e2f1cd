#pragma once
// SendMouseEvents: once per frame the player loop calls DoSendMouseEvents, which finds
// the object under the mouse through every camera (GUI layer, 3D colliders, 2D
// colliders: one slot each) and sends its game object the press and hover messages.
// The camera, GUI-layer, physics, input and game-object members it needs are reached
// through their internal calls by name.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
// The native hit records the ray queries fill (the physics value types' layout).
struct RaycastHitRecord
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    MovraEngine::Object* m_Collider;
};
struct RaycastHit2DRecord
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    MovraEngine::Object* m_Collider;
};

// One slot's target: a game object seen through a camera. The default has both null.
struct MouseHit
{
    MovraEngine::Object* target;
    MovraEngine::Object* camera;

    // SendMessage with no value and options 1; a null target raises NullReferenceException.
    void Send(const char* message) const;
    // Targets and cameras compared as engine objects (destroyed ones equal null).
    static bool SameHit(const MouseHit& a, const MouseHit& b);
    // Both target and camera live.
    static bool IsSet(const MouseHit& hit);
};

struct SendMouseEvents : tressel::Object
{
    static constexpr int kSlotCount = 3;
    // Message names, one per role.
    static constexpr const char* kDown = "OnMouseDown";
    static constexpr const char* kUpAsButton = "OnMouseUpAsButton";
    static constexpr const char* kUp = "OnMouseUp";
    static constexpr const char* kDrag = "OnMouseDrag";
    static constexpr const char* kOver = "OnMouseOver";
    static constexpr const char* kExit = "OnMouseExit";
    static constexpr const char* kEnter = "OnMouseEnter";

    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);
    static void SendHitMessages(int32_t slot, MouseHit hit);
    // Forgets every slot's state and the camera buffer (a new world, or a test).
    static void ResetState();
};

namespace detail
{
void LinkSendMouseEvents();
// Adds the classes the dispatcher names but whose own areas are not in the program
// (GUILayer, RaycastHit2D); call before the run time starts.
void AddMouseEventShells();
} // namespace detail
} // namespace MovraEngine
