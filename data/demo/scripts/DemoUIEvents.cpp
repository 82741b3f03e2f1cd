/*
 * Reports what UI events reach the HUD's test objects, and makes one of them follow a drag.
 * StartUIEventLog finds the root by its object name, then the button and the handle below it, and
 * touches the scene only once it has both. The listeners' delegates share a single DemoUIEventLog
 * object as their target, and are bound by method name and argument count, so the strings used
 * there must agree with the registered names. A free function added to the event camera's static
 * hook list works beside them, independent of any listener.
 */
#include "data/demo/scripts/DemoUIEvents.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/FormatString.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
using EventTarget = MovraEngine::GameObject;
using XUI::UIEventListener;

// Compared as a whole string with each root's object name, so renaming that object in the HUD data
// leaves the event log unwired.
constexpr const char* kEventsRoot = "Events Root";

void LogUIEvent(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }
std::string EventObjectName(EventTarget* target) { return tressel::StringToUtf8(target->get_name()); }

// Turns a message's boxed argument into a suffix for the log line. The text carries its own
// leading space, so a message with no argument leaves no trailing blank: a boxed int 3 gives " 3",
// a boxed float 0.5 gives " 0.5".
std::string EventArgumentText(tressel::Object* argument)
{
    if (argument == nullptr)
        return "";
    // Unbox yields an untyped pointer, so the exact class has to be known before the cast reads
    // through it.
    if (argument->klass == tressel::ClassOf<bool>())
        return *static_cast<bool*>(tressel::Unbox(argument)) ? " true" : " false";
    if (argument->klass == tressel::ClassOf<int32_t>())
        return " " + std::to_string(*static_cast<int32_t*>(tressel::Unbox(argument)));
    if (argument->klass == tressel::ClassOf<float>())
        return FormatString(" %g", static_cast<double>(*static_cast<float*>(tressel::Unbox(argument))));
    // Objects are not boxed values; this one is tested by instance instead, and shown by its name.
    if (auto* other = MovraEngine::AsInstance<EventTarget>(argument))
        return " " + EventObjectName(other);
    // An argument of some other type, for example a vector, is left out, while the message and its
    // target are still logged.
    return "";
}

// Every message the event camera delivers, but the drag that comes each frame.
void LogHookedEvent(EventTarget* target, tressel::String* message, tressel::Object* argument)
{
    const std::string name = tressel::StringToUtf8(message);
    // A drag would otherwise write a line per frame and bury the rest of the log.
    if (name == XUI::kOnDrag)
        return;
    LogUIEvent("DemoUI: event " + name + " " + EventObjectName(target) + EventArgumentText(argument));
}

// The callee of the listeners' callbacks.
struct DemoUIEventLog : tressel::Object
{
    void Clicked(EventTarget* target) { LogUIEvent("DemoUI: click " + EventObjectName(target)); }
    void DoubleClicked(EventTarget* target) { LogUIEvent("DemoUI: double click " + EventObjectName(target)); }
    void Pressed(EventTarget* target, bool down)
    {
        // The ternary is wrapped in std::string so that + joins strings; two plain character
        // pointers could not be added.
        LogUIEvent("DemoUI: " + std::string(down ? "pressed " : "released ") + EventObjectName(target));
    }
    void DragStarted(EventTarget* target) { LogUIEvent("DemoUI: drag start " + EventObjectName(target)); }
    // Screen pixels become layout units of the target's root.
    void Dragged(EventTarget* target, MovraEngine::Vector2 delta)
    {
        // The factor belongs to the root above the target, so it is asked for on each drag instead
        // of being stored. With a factor of 1.5, a finger move of 10 pixels shifts the handle by
        // 15 units.
        const float unit = XUI::UIRoot::GetPixelSizeAdjustment(target);
        MovraEngine::Transform* transform = target->get_transform();
        // A copy of the position: x and y change here, z keeps its value, and nothing moves until
        // the copy is written back.
        MovraEngine::Vector3 at = transform->get_localPosition();
        at.x += delta.x * unit;
        at.y += delta.y * unit;
        transform->set_localPosition(at);
    }
    void DragEnded(EventTarget* target)
    {
        // Reads the position that the Dragged calls have built up. The format rounds to whole
        // units, so 12.6, -3.2 is logged as 13, -3.
        const MovraEngine::Vector3 at = target->get_transform()->get_localPosition();
        LogUIEvent(FormatString("DemoUI: drag end %s at %.0f, %.0f", EventObjectName(target).c_str(), static_cast<double>(at.x),
                              static_cast<double>(at.y)));
    }
    // The input field's submit callback: the field that runs it is the current one.
    void Submitted()
    {
        // Without a current field there is no text to report, so the call does nothing.
        if (XUI::UIInput::current != nullptr)
            LogUIEvent("DemoUI: submit " + tressel::StringToUtf8(XUI::UIInput::current->get_value()));
    }
};

// Makes the methods findable at run time. A callback that is added to the struct but not listed
// here cannot be looked up by EventCallback, and a name changed here must also change in
// StartUIEventLog.
tressel::ClassDef<DemoUIEventLog> s_DemoUIEventLog("Game.dll", "Demo", "DemoUIEventLog",
                                                   [](tressel::ClassBuilder<DemoUIEventLog>& c)
                                                   {
                                                       c.Method<&DemoUIEventLog::Clicked>("Clicked");
                                                       c.Method<&DemoUIEventLog::DoubleClicked>("DoubleClicked");
                                                       c.Method<&DemoUIEventLog::Pressed>("Pressed");
                                                       c.Method<&DemoUIEventLog::DragStarted>("DragStarted");
                                                       c.Method<&DemoUIEventLog::Dragged>("Dragged");
                                                       c.Method<&DemoUIEventLog::DragEnded>("DragEnded");
                                                       c.Method<&DemoUIEventLog::Submitted>("Submitted");
                                                   });

// Builds a delegate of type Handler that calls the named method on log. The count must equal the
// method's parameters, 1 for a target alone and 2 for a target with a state or a delta, and
// Handler must have the same signature, because the cast is static and does not check it.
template <class Handler> Handler* EventCallback(DemoUIEventLog* log, const char* method, int arguments)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<DemoUIEventLog>(), method, arguments);
    return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), log, found.method));
}

// The path is relative to the root's own transform. A failed search comes back as a plain nullptr,
// which lets callers use an ordinary pointer test.
EventTarget* FindEventObject(XUI::UIRoot* root, const char* path)
{
    MovraEngine::Transform* found = root->get_transform()->Find(tressel::NewString(path));
    return MovraEngine::Object::op_Implicit(found) ? found->get_gameObject() : nullptr;
}

// The button's click: a tenth of a second of a fading 880 Hz tone, made here because the demo
// data has no sound assets; heard in the audio output when the tour taps the button.
MovraEngine::Object* MakeClickClip()
{
    constexpr int kRate = 8000;
    // 8000 / 10 gives 800 frames, a tenth of a second. At this rate a cycle of the tone spans
    // about nine samples, and the pitch is well below the 4000 Hz limit.
    constexpr int kFrames = kRate / 10;
    // With one channel a frame is one sample, so the buffer below needs exactly kFrames entries.
    AudioClip* clip = AudioClip::Create("Click", kFrames, 1, kRate, false, false);
    std::vector<float> samples(kFrames);
    // The sine peaks at 0.5 and is scaled by a straight fade: factor 1 at sample 0, 0.5 at sample
    // 400 and about 0.001 at sample 799. Ending near zero avoids an audible step when the clip
    // stops. The casts to float keep i / kRate and i / kFrames from being integer divisions, which
    // would give 0 throughout.
    for (int i = 0; i < kFrames; ++i)
        samples[i] = 0.5f * std::sin(6.2831853f * 880.0f * static_cast<float>(i) / kRate) *
                     (1.0f - static_cast<float>(i) / kFrames);
    clip->SetData(samples.data(), kFrames, 0);
    return static_cast<MovraEngine::Object*>(GetScriptingWrapper(clip));
}
} // namespace

void StartUIEventLog()
{
    XUI::GrowList<XUI::UIRoot*>* roots = XUI::UIRoot::Roots();
    XUI::UIRoot* root = nullptr;
    // The second condition ends the search at the first match, so with two roots of the same name
    // the earlier one in the list is used.
    for (int32_t i = 0; i < roots->count && root == nullptr; ++i)
        if (EventObjectName(roots->items->Items()[i]->get_gameObject()) == kEventsRoot)
            root = roots->items->Items()[i];
    if (root == nullptr)
        return;
    // Both objects are looked up before anything is added; if one is missing, the other stays
    // without collider, sound or listener.
    EventTarget* button = FindEventObject(root, "HUDEvents/EventButton");
    EventTarget* handle = FindEventObject(root, "HUDEvents/EventHandle");
    if (button == nullptr || handle == nullptr)
        return;
    XUI::UIWidgetTools::AddWidgetCollider(button);
    XUI::UIWidgetTools::AddWidgetCollider(handle);
    auto* click = button->AddComponent<XUI::UIPlaySound>();
    click->audioClip = MakeClickClip();
    click->trigger = XUI::kTriggerOnClick;
    // One object serves all the callbacks. It holds no state, so the button, the handle and the
    // input field can share it.
    auto* log = static_cast<DemoUIEventLog*>(tressel::NewObject(tressel::ClassOf<DemoUIEventLog>()));
    UIEventListener* buttonListener = UIEventListener::Get(button);
    // The listener's callbacks are set by assignment, which replaces a handler already stored in
    // the same field.
    buttonListener->onClick = EventCallback<UIEventListener::ObjectHandler>(log, "Clicked", 1);
    buttonListener->onDoubleClick = EventCallback<UIEventListener::ObjectHandler>(log, "DoubleClicked", 1);
    buttonListener->onPress = EventCallback<UIEventListener::BoolHandler>(log, "Pressed", 2);
    UIEventListener* handleListener = UIEventListener::Get(handle);
    handleListener->onDragStart = EventCallback<UIEventListener::ObjectHandler>(log, "DragStarted", 1);
    // The delegate that moves the handle; the start and end callbacks around it only write to the
    // log.
    handleListener->onDrag = EventCallback<UIEventListener::Vector2Handler>(log, "Dragged", 2);
    handleListener->onDragEnd = EventCallback<UIEventListener::ObjectHandler>(log, "DragEnded", 1);
    // The text input field, when the HUD has one: a collider over its label and the submit log.
    if (EventTarget* field = FindEventObject(root, "HUDEvents/EventInput"))
        if (auto* input = field->GetComponent<XUI::UIInput>(); MovraEngine::Object::op_Implicit(input))
        {
            XUI::UIWidgetTools::AddWidgetCollider(field);
            // Submitted takes no arguments, hence the count of 0; it learns which field was
            // submitted from UIInput::current.
            const tressel::MethodHandle submitted =
                tressel::FindMethod(tressel::ClassOf<DemoUIEventLog>(), "Submitted", 0);
            XUI::EventDelegate::Add(input->onSubmit, XUI::EventDelegate::MakeHandler(log, submitted.method));
        }
    std::vector<XUI::UICamera::EventHook>& hooks = XUI::UICamera::eventHook;
    // The hook list is static and outlives this call. Looking for the function's address first
    // keeps a second start from adding it again, which would print every hooked message twice.
    if (std::find(hooks.begin(), hooks.end(), &LogHookedEvent) == hooks.end())
        hooks.push_back(&LogHookedEvent);
    LogUIEvent("DemoUI: events on " + EventObjectName(button) + " and " + EventObjectName(handle));
}
} // namespace Demo
