/*
 * Finds what lies under the mouse pointer for each camera and sends the press, drag, release and
 * hover messages that follow from it. One call of DoSendMouseEvents rebuilds the current hits in
 * three slots (GUI layer element, 3D collider, 2D collider), then hands each slot to
 * SendHitMessages, which compares it with the hits remembered from earlier calls. Those hits and
 * two reused arrays live in one shared MouseState, so the messages depend on the order of calls.
 * Engine functions are reached through the call slots. The end of the code registers bare classes
 * for two names the dispatcher looks up.
 */
#include "scripting-api/MovraEngine/Events/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "platform/tressel/Class.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"

namespace MovraEngine
{
namespace
{
using EngineObject = MovraEngine::Object;
using tressel::String;

// Each slot pairs a native signature with an engine call's name. For instance members the object
// comes first in the signature, though the name does not list it.
ScriptingCallSlot<bool (*)(EngineObject*, EngineObject*)> s_Compare(
    "MovraEngine.Object::CompareBaseObjectsInternal(MovraEngine.Object,MovraEngine.Object)");
ScriptingCallSlot<void (*)(Vector3*)> s_MousePosition("MovraEngine.Input::INTERNAL_get_mousePosition(MovraEngine.Vector3&)");
ScriptingCallSlot<bool (*)(int32_t)> s_MouseButton("MovraEngine.Input::GetMouseButton(System.Int32)");
ScriptingCallSlot<bool (*)(int32_t)> s_MouseButtonDown("MovraEngine.Input::GetMouseButtonDown(System.Int32)");
ScriptingCallSlot<int32_t (*)()> s_CameraCount("MovraEngine.Camera::get_allCamerasCount()");
ScriptingCallSlot<int32_t (*)(tressel::Array*)> s_AllCameras("MovraEngine.Camera::GetAllCameras(MovraEngine.Camera[])");
ScriptingCallSlot<EngineObject* (*)(EngineObject*)> s_TargetTexture("MovraEngine.Camera::get_targetTexture()");
ScriptingCallSlot<void (*)(EngineObject*, Rect*)> s_PixelRect("MovraEngine.Camera::INTERNAL_get_pixelRect(MovraEngine.Rect&)");
ScriptingCallSlot<int32_t (*)(EngineObject*)> s_EventMask("MovraEngine.Camera::get_eventMask()");
ScriptingCallSlot<int32_t (*)(EngineObject*)> s_CullingMask("MovraEngine.Camera::get_cullingMask()");
ScriptingCallSlot<int32_t (*)(EngineObject*)> s_ClearFlags("MovraEngine.Camera::get_clearFlags()");
ScriptingCallSlot<float (*)(EngineObject*)> s_FarClip("MovraEngine.Camera::get_farClipPlane()");
ScriptingCallSlot<float (*)(EngineObject*)> s_NearClip("MovraEngine.Camera::get_nearClipPlane()");
ScriptingCallSlot<Ray (*)(EngineObject*, Vector3*)> s_ScreenPointToRay(
    "MovraEngine.Camera::INTERNAL_CALL_ScreenPointToRay(MovraEngine.Camera,MovraEngine.Vector3&)");
ScriptingCallSlot<EngineObject* (*)(EngineObject*)> s_GameObjectOf("MovraEngine.Component::InternalGetGameObject()");
ScriptingCallSlot<EngineObject* (*)(EngineObject*, tressel::Object*)> s_GetComponent(
    "MovraEngine.Component::GetComponent(System.Type)");
ScriptingCallSlot<EngineObject* (*)(EngineObject*, Vector3*)> s_HitTest(
    "MovraEngine.GUILayer::INTERNAL_CALL_HitTest(MovraEngine.GUILayer,MovraEngine.Vector3&)");
ScriptingCallSlot<bool (*)(Vector3*, Vector3*, RaycastHitRecord*, float, int32_t)> s_Raycast(
    "MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast(MovraEngine.Vector3&,MovraEngine.Vector3&,"
    "MovraEngine.RaycastHit&,System.Single,System.Int32)");
ScriptingCallSlot<EngineObject* (*)(EngineObject*)> s_AttachedRigidbody("MovraEngine.Collider::get_attachedRigidbody()");
ScriptingCallSlot<int32_t (*)(Ray*, tressel::Array*, float, int32_t)> s_RayIntersection2D(
    "MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc(MovraEngine.Ray&,MovraEngine.RaycastHit2D[],"
    "System.Single,System.Int32)");
ScriptingCallSlot<EngineObject* (*)(EngineObject*)> s_AttachedRigidbody2D(
    "MovraEngine.Collider2D::get_attachedRigidbody()");
ScriptingCallSlot<void (*)(EngineObject*, String*, tressel::Object*, int32_t)> s_SendMessage(
    "MovraEngine.GameObject::SendMessage(System.String,System.Object,MovraEngine.SendMessageOptions)");

// A mask value, not a layer index: 4 is 1 << 2, so it takes layer 2 out of the ray masks.
constexpr int32_t kIgnoreRaycastLayerBit = 4;

// The engine's own comparison with null decides here, so the answer can differ from a plain
// pointer test.
bool Live(EngineObject* object) { return !s_Compare.Get()(object, nullptr); }

// The per-slot state lives in memory the collector scans (static managed references).
struct MouseState
{
    MouseHit lastHit[SendMouseEvents::kSlotCount];
    // Set on a press and kept until release, so drag and release go to the pressed object even
    // after the pointer has left it.
    MouseHit mouseDownHit[SendMouseEvents::kSlotCount];
    MouseHit currentHit[SendMouseEvents::kSlotCount];
    tressel::Array* hits2D;
    tressel::Array* cameras;
};

MouseState& State()
{
    // Allocated once, on first use. The collector scans uncollectable memory but does not free it,
    // so objects held only by this state stay alive.
    static MouseState* state = [] {
        void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(MouseState));
        return new (memory) MouseState{};
    }();
    return *state;
}

tressel::Class* EngineClass(const char* name)
{
    // For "Camera" the lookup name is "MovraEngine.Camera, MovraEngine.dll".
    return tressel::FindClassByTypeName((std::string("MovraEngine.") + name + ", MovraEngine.dll").c_str());
}

tressel::Array* Hits2D()
{
    MouseState& state = State();
    // One element is enough because only the first 2D hit is used; the array is kept to spare an
    // allocation per camera.
    if (state.hits2D == nullptr)
        state.hits2D = tressel::NewArray(EngineClass("RaycastHit2D"), 1);
    return state.hits2D;
}

// The game object of a hit: its live rigid body's, else its collider's.
EngineObject* HitGameObject(EngineObject* collider, tressel::InternalCaller<EngineObject* (*)(EngineObject*)> attachedBody)
{
    // Colliders that share a rigid body resolve to the same game object, so moving the pointer
    // between them sends no exit or enter.
    EngineObject* body = Live(collider) ? attachedBody(collider) : nullptr;
    return s_GameObjectOf.Get()(Live(body) ? body : collider);
}

// Abstract together with sealed is how the run time's metadata marks a static class.
tressel::ClassDef<SendMouseEvents> s_SendMouseEvents(kEngineImageName, "MovraEngine", "SendMouseEvents",
                                                     [](tressel::ClassBuilder<SendMouseEvents>& c) {
    c.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
}, tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed);

bool ImageHasClass(const char* name)
{
    for (tressel::Image* image : tressel::RegisteredImages())
        if (image->name == kEngineImageName)
            for (tressel::Class* klass : image->classes)
                if (klass->name == name && klass->nameSpace == "MovraEngine")
                    return true;
    return false;
}
} // namespace

void MouseHit::Send(const char* message) const
{
    // Raises the managed null reference exception before the engine is called.
    if (target == nullptr)
        tressel::RaiseNullReferenceEmpty();
    s_SendMessage.Get()(target, tressel::NewString(message), nullptr, 1);
}

bool MouseHit::SameHit(const MouseHit& a, const MouseHit& b)
{
    // The camera counts too: the same object seen through another camera is a different hit. Two
    // empty hits compare as equal, so callers also test IsSet before sending.
    return s_Compare.Get()(a.target, b.target) && s_Compare.Get()(a.camera, b.camera);
}

bool MouseHit::IsSet(const MouseHit& hit) { return Live(hit.target) && Live(hit.camera); }

void SendMouseEvents::ResetState()
{
    MouseState& state = State();
    // Drops the remembered hits without sending exit or release messages. The arrays go as well
    // and are made again on the next use.
    state = MouseState{};
}

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    MouseState& state = State();
    Vector3 mouse;
    s_MousePosition.Get()(&mouse);
    const int32_t cameraCount = s_CameraCount.Get()();
    // The array is reused while the camera count stays the same; any change, up or down, allocates
    // one of the exact length.
    if (state.cameras == nullptr || static_cast<int32_t>(state.cameras->length) != cameraCount)
        state.cameras = tressel::NewArray(EngineClass("Camera"), cameraCount);
    const int32_t filled = s_AllCameras.Get()(state.cameras);

    // A slot that no camera fills must end up empty, as that is what triggers the exit message.
    // With mouseUsed not zero the search is skipped, so hovered objects get their exit.
    for (MouseHit& hit : state.currentHit)
        hit = MouseHit{};

    if (mouseUsed == 0 && filled > 0)
    {
        tressel::Class* guiLayerClass = EngineClass("GUILayer");
        tressel::Object* guiLayerType = guiLayerClass ? tressel::TypeObjectForClass(guiLayerClass) : nullptr;
        for (int32_t i = 0; i < filled && i < static_cast<int32_t>(state.cameras->length); ++i)
        {
            auto* camera = static_cast<EngineObject*>(tressel::ReadArrayElement(state.cameras, i));
            if (!Live(camera))
                continue;
            if (skipRTCameras != 0 && s_TargetTexture.Get()(camera) != nullptr)
                continue;
            Rect rect;
            s_PixelRect.Get()(camera, &rect);
            // The minimum edges are inside and the maximum edges outside: with x from 0 and width
            // 100, 0 is a hit and 100 is not, so cameras side by side never both take the pointer.
            if (!(mouse.x >= rect.m_XMin && mouse.x < rect.m_XMin + rect.m_Width && mouse.y >= rect.m_YMin &&
                  mouse.y < rect.m_YMin + rect.m_Height))
                continue;

            EngineObject* guiLayer = guiLayerType ? s_GetComponent.Get()(camera, guiLayerType) : nullptr;
            if (Live(guiLayer))
            {
                EngineObject* element = s_HitTest.Get()(guiLayer, &mouse);
                // Runs before the event mask test, so a camera with a zero mask still serves slot
                // 0. A live layer with no element under the pointer empties the slot, whatever the
                // clear flags.
                state.currentHit[0] = Live(element) ? MouseHit{s_GameObjectOf.Get()(element), camera} : MouseHit{};
            }

            const int32_t eventMask = s_EventMask.Get()(camera);
            // Leaves before the clearing below, so the 3D and 2D hits of earlier cameras stand.
            if (eventMask == 0)
                continue;
            Ray ray = s_ScreenPointToRay.Get()(camera, &mouse);
            const float z = ray.m_Direction.z;
            // Stretches the clip range to a length along the ray: far 1000, near 0.3 and z 0.5
            // give 999.7 / 0.5 = 1999.4. A z near zero gives infinity instead of a division by
            // zero, and fabs keeps the length positive for a negative z.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((s_FarClip.Get()(camera) - s_NearClip.Get()(camera)) / z);
            // A layer must be in both camera masks: culling 7 and event 13 leave 5, and removing
            // bit 4 leaves 1.
            const int32_t mask = s_CullingMask.Get()(camera) & eventMask & ~kIgnoreRaycastLayerBit;
            const int32_t clearFlags = s_ClearFlags.Get()(camera);
            // Later cameras overwrite the hits of earlier ones. On a miss, a camera that clears
            // empties the slot, while any other lets the earlier hit show through.
            const bool clears = clearFlags == 1 || clearFlags == 2;

            RaycastHitRecord hit3D{};
            // The call takes addresses, so it gets copies and the ray stays intact for the 2D
            // query.
            Vector3 origin = ray.m_Origin;
            Vector3 direction = ray.m_Direction;
            if (s_Raycast.Get()(&origin, &direction, &hit3D, distance + 1.0f, mask))
                state.currentHit[1] = MouseHit{HitGameObject(hit3D.m_Collider, s_AttachedRigidbody.Get()), camera};
            else if (clears)
                state.currentHit[1] = MouseHit{};

            tressel::Array* hits2D = Hits2D();
            if (s_RayIntersection2D.Get()(&ray, hits2D, distance, mask) == 1)
            {
                // Elements are stored inline, so the record's size must equal the element size of
                // the RaycastHit2D class.
                auto* first = static_cast<RaycastHit2DRecord*>(
                    tressel::ArrayElementAddress(hits2D, 0, static_cast<int32_t>(sizeof(RaycastHit2DRecord))));
                state.currentHit[2] = MouseHit{HitGameObject(first->m_Collider, s_AttachedRigidbody2D.Get()), camera};
            }
            else if (clears)
                state.currentHit[2] = MouseHit{};
        }
    }

    // Slots are independent: one click can send messages to a GUI element, a 3D object and a 2D
    // object in the same call.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        SendHitMessages(slot, state.currentHit[slot]);
}

void SendMouseEvents::SendHitMessages(int32_t slot, MouseHit hit)
{
    MouseState& state = State();
    MouseHit& down = state.mouseDownHit[slot];
    MouseHit& last = state.lastHit[slot];
    // Button messages come before hover messages. Press on A, move to B and release there: A gets
    // kDown, then kDrag on each call while held, then kUp without kUpAsButton.
    if (s_MouseButtonDown.Get()(0))
    {
        if (MouseHit::IsSet(hit))
        {
            down = hit;
            down.Send(kDown);
        }
    }
    else if (!s_MouseButton.Get()(0))
    {
        if (MouseHit::IsSet(down))
        {
            if (MouseHit::SameHit(hit, down))
                down.Send(kUpAsButton);
            down.Send(kUp);
            // Without this, each later call with the button up would send kUp again.
            down = MouseHit{};
        }
    }
    else if (MouseHit::IsSet(down))
        down.Send(kDrag);

    if (MouseHit::SameHit(hit, last))
    {
        if (MouseHit::IsSet(hit))
            hit.Send(kOver);
    }
    else
    {
        // The old object hears its exit before the new one hears its enter. The new one gets kOver
        // in the same call, so kEnter is never alone.
        if (MouseHit::IsSet(last))
            last.Send(kExit);
        if (MouseHit::IsSet(hit))
        {
            hit.Send(kEnter);
            hit.Send(kOver);
        }
    }
    // Stored even when empty, so coming back to the same object counts as a new enter.
    last = hit;
}

namespace detail
{
// Empty on purpose: a call to it keeps this unit, and with it the static class registration above,
// in the program.
void LinkSendMouseEvents() {}

void AddMouseEventShells()
{
    // Registered only when the image has no class of that name, so a full definition elsewhere is
    // not doubled.
    if (!ImageHasClass("GUILayer"))
    {
        tressel::Class* klass = tressel::RegisterClass(kEngineImageName, "MovraEngine", "GUILayer");
        klass->flags = tressel::kTypePublic | tressel::kTypeSealed;
        klass->instanceSize = static_cast<int32_t>(sizeof(MovraEngine::Object));
        klass->parentGetter = &tressel::ClassOf<Behaviour>;
    }
    if (!ImageHasClass("RaycastHit2D"))
    {
        tressel::Class* klass = tressel::RegisterClass(kEngineImageName, "MovraEngine", "RaycastHit2D");
        klass->flags = tressel::kTypePublic | tressel::kTypeSequentialLayout | tressel::kTypeSealed;
        klass->valueType = true;
        klass->typeCode = tressel::kTypeCodeValueType;
        // The instance size counts the object header of the boxed form; array elements hold the
        // record alone.
        klass->instanceSize = tressel::kObjectHeaderSize + static_cast<int32_t>(sizeof(RaycastHit2DRecord));
        klass->parentGetter = &tressel::ClassOf<tressel::ValueType>;
    }
}
} // namespace detail
} // namespace MovraEngine
