#include "data/demo/scripts/DemoEngineUI.h"

#include <cmath>
#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"
#include "scripting-api/UI/UILibrary.h"

namespace Demo
{
namespace EngineUIDemo
{
namespace
{
namespace UI = MovraEngine::UI;
constexpr int32_t kClickFrame = 10;

void LogEngineUI(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// The object whose click handler answers for the pressed one: its name, or "nothing".
std::string AnsweringObject(UI::BaseEventInfo* data)
{
    auto* pointer = MovraEngine::AsInstance<UI::PointerEventInfo>(data);
    MovraEngine::GameObject* pressed = pointer != nullptr ? pointer->get_rawPressTarget() : nullptr;
    MovraEngine::GameObject* answering = UI::EventDispatch::GetEventHandler<UI::PointerClickHandler>(pressed);
    return answering != nullptr ? tressel::StringToUtf8(answering->get_name()) : std::string("nothing");
}

struct DemoEngineUI : MovraEngine::MovraBehaviour
{
    void Update()
    {
        if (MovraEngine::Time::get_frameCount() != kClickFrame)
            return;
        MovraEngine::Transform* panel = get_transform()->Find(tressel::NewString("Panel"));
        MovraEngine::Transform* child = panel != nullptr ? panel->Find(tressel::NewString("Child")) : nullptr;
        if (child == nullptr)
        {
            LogEngineUI("DemoEngineUI: EngineUI/Panel/Child is missing");
            return;
        }
        UI::PointerEventInfo* data = UI::PointerEventInfo::New(nullptr);
        data->set_rawPressTarget(child->get_gameObject());
        data->set_clickCount(1);
        MovraEngine::GameObject* answered = UI::EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(
            child->get_gameObject(), data, UI::EventDispatch::get_PointerClickHandler());
        if (answered == nullptr)
            LogEngineUI("DemoEngineUI: nothing answered the click");
    }

    void OnTriggerClick(UI::BaseEventInfo* data)
    {
        LogEngineUI("DemoEngineUI: trigger click on " + AnsweringObject(data));
    }
    void OnTriggerSelect(UI::BaseEventInfo*) { LogEngineUI("DemoEngineUI: trigger select"); }
};

// Position in whole pixels, so that the log lines repeat exactly.
std::string PixelText(MovraEngine::Vector2 position)
{
    return "(" + std::to_string(static_cast<int>(std::lround(position.x))) + ", " +
           std::to_string(static_cast<int>(std::lround(position.y))) + ")";
}

void LogPointerEvent(const char* object, const char* kind, UI::BaseEventInfo* data)
{
    auto* pointer = MovraEngine::AsInstance<UI::PointerEventInfo>(data);
    std::string text = std::string("DemoEngineUI: ") + object + " " + kind;
    if (pointer != nullptr)
    {
        text += " count ";
        text += std::to_string(pointer->get_clickCount());
        text += " at ";
        text += PixelText(pointer->get_position());
    }
    LogEngineUI(text);
}

// Added to the demo cube (the primitive "Cube" that DemoPrimitives makes at the origin, with
// its box collider): logs the pointer events the physics raycaster brings it.
struct DemoCubeEvents : MovraEngine::MovraBehaviour
{
    void OnPointerEnter(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "enter", data); }
    void OnPointerExit(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "exit", data); }
    void OnPointerDown(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "down", data); }
    void OnPointerUp(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "up", data); }
    void OnPointerClick(UI::PointerEventInfo* data) { LogPointerEvent("Cube", "click", data); }
};

tressel::ClassDef<DemoCubeEvents, MovraEngine::MovraBehaviour> s_DemoCubeEvents(
    "Game.dll", "Demo", "DemoCubeEvents", [](tressel::ClassBuilder<DemoCubeEvents>& c) {
    c.Implements<UI::PointerEnterHandler>();
    c.Implements<UI::PointerExitHandler>();
    c.Implements<UI::PointerDownHandler>();
    c.Implements<UI::PointerUpHandler>();
    c.Implements<UI::PointerClickHandler>();
    c.Method<&DemoCubeEvents::OnPointerEnter>("OnPointerEnter");
    c.Method<&DemoCubeEvents::OnPointerExit>("OnPointerExit");
    c.Method<&DemoCubeEvents::OnPointerDown>("OnPointerDown");
    c.Method<&DemoCubeEvents::OnPointerUp>("OnPointerUp");
    c.Method<&DemoCubeEvents::OnPointerClick>("OnPointerClick");
});

// The event-system part of the demo, on "EngineUIEvents": it puts the two physics raycasters on
// "Main Camera" when the scene starts and the cube's event logger on the demo cube as soon as
// that exists; the drag trigger of "DemoDragCoin" calls back here.
struct DemoEngineUIEvents : MovraEngine::MovraBehaviour
{
    bool cubeReady;

    void Start()
    {
        MovraEngine::GameObject* camera = MovraEngine::GameObject::Find(tressel::NewString("Main Camera"));
        if (camera == nullptr)
        {
            LogEngineUI("DemoEngineUI: Main Camera is missing");
            return;
        }
        if (camera->GetComponent<UI::PhysicsRaycaster>() == nullptr)
        {
            camera->AddComponent<UI::PhysicsRaycaster>();
            camera->AddComponent<UI::Physics2DRaycaster>();
        }
    }
    void Update()
    {
        if (cubeReady)
            return;
        // The demo cube is the root "Cube" with a box collider (the batched cubes have a parent).
        tressel::ArrayOf<MovraEngine::Object*>* colliders =
            MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<MovraEngine::BoxCollider>());
        for (uint32_t k = 0; colliders != nullptr && k < colliders->length; ++k)
        {
            auto* collider = MovraEngine::AsInstance<MovraEngine::BoxCollider>(colliders->Items()[k]);
            if (collider == nullptr)
                continue;
            MovraEngine::GameObject* owner = collider->get_gameObject();
            if (tressel::StringToUtf8(owner->get_name()) != "Cube" || owner->get_transform()->get_parent() != nullptr)
                continue;
            owner->AddComponent<DemoCubeEvents>();
            cubeReady = true;
            return;
        }
    }
    void OnCoinBeginDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "begin drag", data); }
    void OnCoinDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "drag", data); }
    void OnCoinEndDrag(UI::BaseEventInfo* data) { LogPointerEvent("DemoDragCoin", "end drag", data); }
};

tressel::ClassDef<DemoEngineUIEvents, MovraEngine::MovraBehaviour> s_DemoEngineUIEvents(
    "Game.dll", "Demo", "DemoEngineUIEvents", [](tressel::ClassBuilder<DemoEngineUIEvents>& c) {
    c.Field("cubeReady", &DemoEngineUIEvents::cubeReady, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Method<&DemoEngineUIEvents::Start>("Start");
    c.Method<&DemoEngineUIEvents::Update>("Update");
    c.Method<&DemoEngineUIEvents::OnCoinBeginDrag>("OnCoinBeginDrag");
    c.Method<&DemoEngineUIEvents::OnCoinDrag>("OnCoinDrag");
    c.Method<&DemoEngineUIEvents::OnCoinEndDrag>("OnCoinEndDrag");
});

tressel::ClassDef<DemoEngineUI, MovraEngine::MovraBehaviour> s_DemoEngineUI(
    "Game.dll", "Demo", "DemoEngineUI", [](tressel::ClassBuilder<DemoEngineUI>& c) {
    c.Method<&DemoEngineUI::Update>("Update");
    c.Method<&DemoEngineUI::OnTriggerClick>("OnTriggerClick");
    c.Method<&DemoEngineUI::OnTriggerSelect>("OnTriggerSelect");
});
} // namespace
} // namespace EngineUIDemo
} // namespace Demo

void RegisterDemoEngineUI() { MovraEngine::UI::RegisterMovraEngineUI(); }
