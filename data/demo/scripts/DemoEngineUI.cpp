#include "data/demo/scripts/DemoEngineUI.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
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
