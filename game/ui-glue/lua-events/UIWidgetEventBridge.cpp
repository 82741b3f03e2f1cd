/*
 * Connects the widgets of one game object to runtime delegates that other code subscribes to.
 * HookWidgets puts handlers bound to the bridge on the notification lists of the widgets it finds;
 * when a widget fires, its handler calls an On method without parameters, which passes the widget
 * on through Raise. The spring panel differs: its callback is a single delegate with two arguments
 * and is raised separately. Handlers are looked up by name in the class registered here, so the
 * registration and the names in HookWidgets must agree.
 */
#include "game/ui-glue/lua-events/UIWidgetEventBridge.h"

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "game/ui-widgets/tweens/UITweener.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
constexpr const char* kBridgeImage = "Game.dll";
constexpr const char* kBridgeNamespace = "";

tressel::ClassDef<UIInputEventHandler, tressel::MulticastDelegate> s_InputHandler(kBridgeImage, kBridgeNamespace,
                                                                                  "UIInputEventHandler");
tressel::ClassDef<UIToggleEventHandler, tressel::MulticastDelegate> s_ToggleHandler(kBridgeImage, kBridgeNamespace,
                                                                                    "UIToggleEventHandler");
tressel::ClassDef<UIToggleExEventHandler, tressel::MulticastDelegate> s_ToggleExHandler(kBridgeImage, kBridgeNamespace,
                                                                                        "UIToggleExEventHandler");
tressel::ClassDef<UIProgressBarEventHandler, tressel::MulticastDelegate> s_ProgressHandler(
    kBridgeImage, kBridgeNamespace, "UIProgressBarEventHandler");
tressel::ClassDef<UIPopupListEventHandler, tressel::MulticastDelegate> s_PopupHandler(kBridgeImage, kBridgeNamespace,
                                                                                      "UIPopupListEventHandler");
tressel::ClassDef<SpringPanelEventHandler, tressel::MulticastDelegate> s_SpringHandler(kBridgeImage, kBridgeNamespace,
                                                                                       "SpringPanelEventHandler");
tressel::ClassDef<UITweenerEventHandler, tressel::MulticastDelegate> s_TweenHandler(kBridgeImage, kBridgeNamespace,
                                                                                    "UITweenerEventHandler");
tressel::ClassDef<UIPlayTweenEventHandler, tressel::MulticastDelegate> s_PlayTweenHandler(kBridgeImage, kBridgeNamespace,
                                                                                          "UIPlayTweenEventHandler");

tressel::ClassDef<UIWidgetEventBridge, MovraEngine::MovraBehaviour> s_UIWidgetEventBridge(
    kBridgeImage, kBridgeNamespace, "UIWidgetEventBridge",
    [](tressel::ClassBuilder<UIWidgetEventBridge>& c)
    {
        c.Field("input", &UIWidgetEventBridge::input, tressel::kFieldPrivate);
        c.Field("onInputSubmit", &UIWidgetEventBridge::onInputSubmit, tressel::kFieldPrivate);
        c.Field("onInputChange", &UIWidgetEventBridge::onInputChange, tressel::kFieldPrivate);
        c.Field("onToggleChange", &UIWidgetEventBridge::onToggleChange, tressel::kFieldPrivate);
        c.Field("onToggleExChange", &UIWidgetEventBridge::onToggleExChange, tressel::kFieldPrivate);
        c.Field("onProgressChange", &UIWidgetEventBridge::onProgressChange, tressel::kFieldPrivate);
        c.Field("onPopupChange", &UIWidgetEventBridge::onPopupChange, tressel::kFieldPrivate);
        c.Field("onSpringMove", &UIWidgetEventBridge::onSpringMove, tressel::kFieldPrivate);
        c.Field("onTweenFinished", &UIWidgetEventBridge::onTweenFinished, tressel::kFieldPrivate);
        c.Field("onPlayTweenFinished", &UIWidgetEventBridge::onPlayTweenFinished, tressel::kFieldPrivate);
        c.Method<&UIWidgetEventBridge::HookWidgets>("HookWidgets");
        c.Method<&UIWidgetEventBridge::Start>("Start", MovraEngine::kPrivateMethod);
        // HookWidgets finds the handlers by these strings and their parameter counts, so renaming
        // one here without its counterpart there breaks the lookup.
        c.Method<&UIWidgetEventBridge::OnInputSubmit>("OnInputSubmit");
        c.Method<&UIWidgetEventBridge::OnInputChange>("OnInputChange");
        c.Method<&UIWidgetEventBridge::OnToggleChange>("OnToggleChange");
        c.Method<&UIWidgetEventBridge::OnToggleExChange>("OnToggleExChange");
        c.Method<&UIWidgetEventBridge::OnProgressChange>("OnProgressChange");
        c.Method<&UIWidgetEventBridge::OnPopupChange>("OnPopupChange");
        c.Method<&UIWidgetEventBridge::OnSpringMove>("OnSpringMove");
        c.Method<&UIWidgetEventBridge::OnTweenFinished>("OnTweenFinished");
        c.Method<&UIWidgetEventBridge::OnPlayTweenFinished>("OnPlayTweenFinished");
    });

// Binds a handler to this bridge and one of its registered methods. The 0 is the parameter count,
// so OnSpringMove, which takes two, is looked up separately.
EventDelegate::Handler* BridgeHandler(UIWidgetEventBridge* bridge, const char* method)
{
    return EventDelegate::MakeHandler(
        bridge, tressel::FindMethod(tressel::ClassOf<UIWidgetEventBridge>(), method, 0).method);
}

// The widget travels as an untyped pointer, so the compiler can't check that it fits the event's
// handler type; each caller must pair them correctly.
template <class Handler> void Raise(Handler* event, void* widget)
{
    // An event field stays null until a first handler is stored in it; a widget that fires before
    // that is ignored.
    if (event == nullptr)
        return;
    void* arguments[] = {widget};
    tressel::InvokeDelegate(event, arguments);
}
} // namespace

UIWidgetEventBridge* UIWidgetEventBridge::GetOrAdd(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        tressel::RaiseNullReferenceEmpty();
    UIWidgetEventBridge* bridge = gameObject->GetComponent<UIWidgetEventBridge>();
    // A bridge added here isn't hooked yet: that waits for Start or a direct HookWidgets call.
    // Subscribing in between works, because the On methods read the event fields only when a
    // widget fires.
    if (!MovraEngine::Object::op_Implicit(bridge))
        bridge = gameObject->AddComponent<UIWidgetEventBridge>();
    return bridge;
}

// The lookups are independent, not alternatives: an object with both a toggle and a tweener gets
// both hooked. A widget added afterwards goes unnoticed unless this runs again.
void UIWidgetEventBridge::HookWidgets()
{
    MovraEngine::GameObject* owner = get_gameObject();
    input = owner->GetComponent<UIInput>();
    // A component that fails the engine's test is stored as plain null, so the pointer test below
    // is enough.
    if (!MovraEngine::Object::op_Implicit(input))
        input = nullptr;
    if (input != nullptr)
    {
        EventDelegate::Add(input->onSubmit, BridgeHandler(this, "OnInputSubmit"));
        EventDelegate::Add(input->onChange, BridgeHandler(this, "OnInputChange"));
    }
    if (UIToggle* toggle = owner->GetComponent<UIToggle>(); MovraEngine::Object::op_Implicit(toggle))
        EventDelegate::Add(toggle->onChange, BridgeHandler(this, "OnToggleChange"));
    if (UIToggleEx* toggle = owner->GetComponent<UIToggleEx>(); MovraEngine::Object::op_Implicit(toggle))
        EventDelegate::Add(toggle->onChange, BridgeHandler(this, "OnToggleExChange"));
    if (UIProgressBar* bar = owner->GetComponent<UIProgressBar>(); MovraEngine::Object::op_Implicit(bar))
        EventDelegate::Add(bar->onChange, BridgeHandler(this, "OnProgressChange"));
    if (UIPopupList* popup = owner->GetComponent<UIPopupList>(); MovraEngine::Object::op_Implicit(popup))
        EventDelegate::Add(popup->onChange, BridgeHandler(this, "OnPopupChange"));
    // An assignment: a move callback the panel had is replaced.
    if (SpringPanel* spring = owner->GetComponent<SpringPanel>(); MovraEngine::Object::op_Implicit(spring))
        spring->onProgress = static_cast<SpringPanel::OnProgress*>(tressel::CreateDelegate(
            tressel::ClassOf<SpringPanel::OnProgress>(), this,
            tressel::FindMethod(tressel::ClassOf<UIWidgetEventBridge>(), "OnSpringMove", 2).method));
    tressel::ArrayOf<UITweener*>* tweens = owner->GetComponents<UITweener>();
    if (tweens != nullptr && tweens->length > 0)
    {
        // One handler serves every tweener's list; which of them finished is read from
        // UITweener::current when it fires. Three tweeners that finish once each raise
        // onTweenFinished three times, not once when all are done.
        EventDelegate::Handler* handler = BridgeHandler(this, "OnTweenFinished");
        for (uint32_t i = 0; i < tweens->length; ++i)
            EventDelegate::Add(tweens->Items()[i]->onFinished, handler);
    }
    UIPlayTween* player = owner->GetComponent<UIPlayTween>();
    if (MovraEngine::Object::op_Implicit(player))
        EventDelegate::Add(player->onFinished, BridgeHandler(this, "OnPlayTweenFinished"));
}

// The two input handlers pass the field found at start-up; the others the toolkit's current
// widget, the one that fired.
void UIWidgetEventBridge::OnInputSubmit() { Raise(onInputSubmit, input); }
void UIWidgetEventBridge::OnInputChange() { Raise(onInputChange, input); }
// The current widget is read at the moment of the call, so these handlers depend on the toolkit
// having it set while its notification list runs.
void UIWidgetEventBridge::OnToggleChange() { Raise(onToggleChange, UIToggle::current); }
void UIWidgetEventBridge::OnToggleExChange() { Raise(onToggleExChange, UIToggleEx::current); }
void UIWidgetEventBridge::OnProgressChange() { Raise(onProgressChange, UIProgressBar::current); }
void UIWidgetEventBridge::OnPopupChange() { Raise(onPopupChange, UIPopupList::current); }

void UIWidgetEventBridge::OnSpringMove(int32_t phase, MovraEngine::Vector3 position)
{
    if (onSpringMove == nullptr)
        return;
    // The panel reference goes in as it is, the two values by address. Those addresses point at
    // this call's own parameters and hold only until it returns. The order is that of the router's
    // HandleSpringMove: panel, phase, position.
    void* arguments[] = {SpringPanel::current, &phase, &position};
    tressel::InvokeDelegate(onSpringMove, arguments);
}

void UIWidgetEventBridge::OnTweenFinished() { Raise(onTweenFinished, UITweener::current); }
void UIWidgetEventBridge::OnPlayTweenFinished() { Raise(onPlayTweenFinished, UIPlayTween::current); }

// The casts do nothing at run time. A call to this function gives the linker a reference into this
// object file, so it is kept when it comes from a static library and the registrations above can
// run.
void detail::LinkUIWidgetEventBridge()
{
    (void)s_UIWidgetEventBridge;
    (void)s_InputHandler;
    (void)s_ToggleHandler;
    (void)s_ToggleExHandler;
    (void)s_ProgressHandler;
    (void)s_PopupHandler;
    (void)s_SpringHandler;
    (void)s_TweenHandler;
    (void)s_PlayTweenHandler;
}
} // namespace XUI
