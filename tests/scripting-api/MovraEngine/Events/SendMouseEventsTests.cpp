// The mouse-event dispatcher against scripted cameras, input and ray hits: which
// messages go to which objects, in which order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Events/SendMouseEvents.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "tests/scripting-api/MovraEngine/Events/EventsTestSupport.h"

namespace SendMouseEventsTests
{
using MovraEngine::Ray;
using MovraEngine::Rect;
using MovraEngine::SendMouseEvents;
using MovraEngine::Vector3;
using EngineObject = MovraEngine::Object;

struct ScriptedCamera
{
    EngineObject* camera = nullptr;
    Rect rect{0, 0, 100, 100};
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    int32_t clearFlags = 1;
    bool hasTargetTexture = false;
};

// The scripted world: cameras, mouse, what each ray cast finds, and the messages sent.
struct World
{
    std::vector<ScriptedCamera> cameras;
    Vector3 mouse{50, 50, 0};
    bool buttonDown = false;
    bool button = false;
    EngineObject* hit3D = nullptr;
    EngineObject* hit2D = nullptr;
    std::vector<int32_t> masks;
    std::map<EngineObject*, EngineObject*> gameObjectOf;
    std::map<EngineObject*, std::string> names;
    std::vector<std::string> messages;
    EngineObject* guiLayer = nullptr;
    EngineObject* guiElement = nullptr;
};
World& TheWorld()
{
    static World world;
    return world;
}

const ScriptedCamera* Find(EngineObject* camera)
{
    for (const ScriptedCamera& scripted : TheWorld().cameras)
        if (scripted.camera == camera)
            return &scripted;
    return nullptr;
}

void MousePosition(Vector3* out) { *out = TheWorld().mouse; }
bool MouseButton(int32_t) { return TheWorld().button; }
bool MouseButtonDown(int32_t) { return TheWorld().buttonDown; }
int32_t CameraCount() { return static_cast<int32_t>(TheWorld().cameras.size()); }
int32_t AllCameras(tressel::Array* array)
{
    int32_t i = 0;
    for (const ScriptedCamera& scripted : TheWorld().cameras)
        tressel::SetArrayElementRef(array, i++, scripted.camera);
    return i;
}
EngineObject* TargetTexture(EngineObject* camera)
{
    return Find(camera)->hasTargetTexture ? camera : nullptr;
}
void PixelRect(EngineObject* camera, Rect* out) { *out = Find(camera)->rect; }
int32_t EventMask(EngineObject* camera) { return Find(camera)->eventMask; }
int32_t CullingMask(EngineObject* camera) { return Find(camera)->cullingMask; }
int32_t ClearFlags(EngineObject* camera) { return Find(camera)->clearFlags; }
float FarClip(EngineObject*) { return 100.0f; }
float NearClip(EngineObject*) { return 0.5f; }
Ray ScreenPointToRay(EngineObject*, Vector3* position) { return Ray(Vector3(position->x, position->y, -10), Vector3(0, 0, 1)); }
EngineObject* GameObjectOf(EngineObject* component) { return TheWorld().gameObjectOf[component]; }
// The camera's GUI layer, asked for by type.
EngineObject* GetComponent(EngineObject*, tressel::Object* type)
{
    EXPECT_EQ(tressel::ClassFromSystemType(type), tressel::FindClassByTypeName("MovraEngine.GUILayer"));
    return TheWorld().guiLayer;
}
EngineObject* HitTest(EngineObject* layer, Vector3*)
{
    EXPECT_EQ(layer, TheWorld().guiLayer);
    return TheWorld().guiElement;
}
EngineObject* NoBody(EngineObject*) { return nullptr; }
bool Raycast(Vector3*, Vector3*, MovraEngine::RaycastHitRecord* hit, float, int32_t mask)
{
    TheWorld().masks.push_back(mask);
    hit->m_Collider = TheWorld().hit3D;
    return TheWorld().hit3D != nullptr;
}
int32_t RayIntersection2D(Ray*, tressel::Array* hits, float, int32_t)
{
    if (TheWorld().hit2D == nullptr)
        return 0;
    static_cast<MovraEngine::RaycastHit2DRecord*>(
        tressel::ArrayElementAddress(hits, 0, static_cast<int32_t>(sizeof(MovraEngine::RaycastHit2DRecord))))
        ->m_Collider = TheWorld().hit2D;
    return 1;
}
void SendMessage(EngineObject* target, tressel::String* name, tressel::Object*, int32_t options)
{
    EXPECT_EQ(options, 1);
    TheWorld().messages.push_back(TheWorld().names[target] + "." + tressel::StringToUtf8(name));
}

template <auto Body>
void Install(const char* name)
{
    tressel::AddInternalCall(name, tressel::InternalCallOf<Body>());
}

class MouseEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TheWorld() = World{};
        SendMouseEvents::ResetState();
        Install<&MousePosition>("MovraEngine.Input::INTERNAL_get_mousePosition");
        Install<&MouseButton>("MovraEngine.Input::GetMouseButton");
        Install<&MouseButtonDown>("MovraEngine.Input::GetMouseButtonDown");
        Install<&CameraCount>("MovraEngine.Camera::get_allCamerasCount");
        Install<&AllCameras>("MovraEngine.Camera::GetAllCameras");
        Install<&TargetTexture>("MovraEngine.Camera::get_targetTexture");
        Install<&PixelRect>("MovraEngine.Camera::INTERNAL_get_pixelRect");
        Install<&EventMask>("MovraEngine.Camera::get_eventMask");
        Install<&CullingMask>("MovraEngine.Camera::get_cullingMask");
        Install<&ClearFlags>("MovraEngine.Camera::get_clearFlags");
        Install<&FarClip>("MovraEngine.Camera::get_farClipPlane");
        Install<&NearClip>("MovraEngine.Camera::get_nearClipPlane");
        Install<&ScreenPointToRay>("MovraEngine.Camera::INTERNAL_CALL_ScreenPointToRay");
        Install<&GameObjectOf>("MovraEngine.Component::InternalGetGameObject");
        Install<&GetComponent>("MovraEngine.Component::GetComponent");
        Install<&HitTest>("MovraEngine.GUILayer::INTERNAL_CALL_HitTest");
        Install<&Raycast>("MovraEngine.Physics::INTERNAL_CALL_Internal_Raycast");
        Install<&NoBody>("MovraEngine.Collider::get_attachedRigidbody");
        Install<&RayIntersection2D>("MovraEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc");
        Install<&NoBody>("MovraEngine.Collider2D::get_attachedRigidbody");
        Install<&SendMessage>("MovraEngine.GameObject::SendMessage");
        camera = AddCamera();
        a = AddObject("A");
        b = AddObject("B");
    }

    EngineObject* AddCamera()
    {
        ScriptedCamera scripted;
        scripted.camera = EventsTestSupport::NewLive(tressel::FindClassByTypeName("MovraEngine.Camera"));
        TheWorld().cameras.push_back(scripted);
        return scripted.camera;
    }
    // A collider and its game object; the collider is what ray casts report.
    EngineObject* AddObject(const char* name)
    {
        EngineObject* collider = EventsTestSupport::NewLive(tressel::ClassOf<EventsTestSupport::TestAsset>());
        EngineObject* gameObject = EventsTestSupport::NewLive(tressel::ClassOf<EventsTestSupport::TestAsset>());
        TheWorld().gameObjectOf[collider] = gameObject;
        TheWorld().names[gameObject] = name;
        return collider;
    }
    // One frame: what is under the mouse and the button state.
    std::vector<std::string> Frame(EngineObject* under, bool down, bool held, int32_t guiUsed = 0)
    {
        TheWorld().messages.clear();
        TheWorld().hit3D = under;
        TheWorld().buttonDown = down;
        TheWorld().button = held;
        SendMouseEvents::DoSendMouseEvents(guiUsed, 1);
        return TheWorld().messages;
    }

    EngineObject* camera = nullptr;
    EngineObject* a = nullptr;
    EngineObject* b = nullptr;
};

using Messages = std::vector<std::string>;

TEST_F(MouseEvents, PressAndReleaseOverOneObject)
{
    EXPECT_EQ(Frame(a, true, true), (Messages{"A.OnMouseDown", "A.OnMouseEnter", "A.OnMouseOver"}));
    EXPECT_EQ(Frame(a, false, true), (Messages{"A.OnMouseDrag", "A.OnMouseOver"}));
    EXPECT_EQ(Frame(a, false, false), (Messages{"A.OnMouseUpAsButton", "A.OnMouseUp", "A.OnMouseOver"}));
}

TEST_F(MouseEvents, ReleaseOverAnotherObjectSendsUpOnlyToThePressedOne)
{
    Frame(a, true, true);
    EXPECT_EQ(Frame(b, false, false),
              (Messages{"A.OnMouseUp", "A.OnMouseExit", "B.OnMouseEnter", "B.OnMouseOver"}));
}

TEST_F(MouseEvents, MovingBetweenObjectsExitsThenEnters)
{
    Frame(a, false, false);
    EXPECT_EQ(Frame(b, false, false), (Messages{"A.OnMouseExit", "B.OnMouseEnter", "B.OnMouseOver"}));
    EXPECT_EQ(Frame(nullptr, false, false), (Messages{"B.OnMouseExit"}));
}

TEST_F(MouseEvents, CamerasThatDoNotSeeTheMouse)
{
    struct Row
    {
        const char* what;
        Rect rect;
        bool targetTexture;
        int32_t eventMask;
        bool seen;
    } const rows[] = {
        {"inside", Rect(0, 0, 100, 100), false, -1, true},
        {"right edge", Rect(0, 0, 50, 100), false, -1, false},
        {"top edge", Rect(0, 0, 100, 50), false, -1, false},
        {"left edge", Rect(50, 50, 10, 10), false, -1, true},
        {"target texture", Rect(0, 0, 100, 100), true, -1, false},
        {"event mask 0", Rect(0, 0, 100, 100), false, 0, false},
    };
    for (const Row& row : rows)
    {
        SendMouseEvents::ResetState();
        TheWorld().cameras[0].rect = row.rect;
        TheWorld().cameras[0].hasTargetTexture = row.targetTexture;
        TheWorld().cameras[0].eventMask = row.eventMask;
        TheWorld().masks.clear();
        const Messages sent = Frame(a, false, false);
        EXPECT_EQ(!sent.empty(), row.seen) << row.what;
        EXPECT_EQ(!TheWorld().masks.empty(), row.seen) << row.what;
    }
}

TEST_F(MouseEvents, LayerTwoNeverReceivesHits)
{
    TheWorld().cameras[0].cullingMask = 0x0F;
    TheWorld().cameras[0].eventMask = 0x0D;
    Frame(a, false, false);
    ASSERT_EQ(TheWorld().masks.size(), 1u);
    EXPECT_EQ(TheWorld().masks[0], 0x09);
}

TEST_F(MouseEvents, GuiUsingTheMouseEndsHoverAndPress)
{
    Frame(a, true, true);
    EXPECT_EQ(Frame(a, false, true, 1), (Messages{"A.OnMouseDrag", "A.OnMouseExit"}));
    EXPECT_EQ(Frame(a, false, false, 1), (Messages{"A.OnMouseUp"}));
}

TEST_F(MouseEvents, LaterCamerasOverrideAndClearingCamerasReset)
{
    EngineObject* second = AddCamera();
    (void)second;
    // Both cameras see A; a miss through the second camera with clear flags 1 resets.
    TheWorld().hit2D = b;
    EXPECT_EQ(Frame(a, false, false),
              (Messages{"A.OnMouseEnter", "A.OnMouseOver", "B.OnMouseEnter", "B.OnMouseOver"}));
    TheWorld().hit2D = nullptr;
    TheWorld().cameras[1].clearFlags = 3;
    EXPECT_EQ(Frame(nullptr, false, false), (Messages{"A.OnMouseExit", "B.OnMouseExit"}));
}

TEST_F(MouseEvents, GuiLayerHitsUseTheirOwnSlot)
{
    TheWorld().guiLayer = EventsTestSupport::NewLive(tressel::FindClassByTypeName("MovraEngine.GUILayer"));
    EngineObject* element = AddObject("G");
    TheWorld().guiElement = element;
    EXPECT_EQ(Frame(a, true, true),
              (Messages{"G.OnMouseDown", "G.OnMouseEnter", "G.OnMouseOver", "A.OnMouseDown", "A.OnMouseEnter",
                        "A.OnMouseOver"}));
    // The layer answers nothing: slot 0 is reset, the collider slot keeps its own state.
    TheWorld().guiElement = nullptr;
    EXPECT_EQ(Frame(a, false, true), (Messages{"G.OnMouseDrag", "G.OnMouseExit", "A.OnMouseDrag", "A.OnMouseOver"}));
}

TEST_F(MouseEvents, DestroyedTargetsReceiveNothing)
{
    Frame(a, true, true);
    EventsTestSupport::Destroy(TheWorld().gameObjectOf[a]);
    EXPECT_EQ(Frame(a, false, false), Messages{});
}
} // namespace SendMouseEventsTests
