#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/choice/ChoiceClasses.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/draw/UIGeometry.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIDebug.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/InteractionClasses.h"
#include "game/ui-toolkit/WidgetPanels.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIAnchor.h"
#include "game/ui-widgets/root/UICameraComponents.h"
#include "game/ui-widgets/sprites/UI2DSprite.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/tweens/AnimatedComponents.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/tweens/UIPlayTween.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/ActiveAnimation.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/text/UILocalize.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/ui-widgets/widgets/UIWidget.h"

namespace XUI
{
void RegisterWidgetClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkUIDrawCall();
    detail::LinkUIGeometry();
    detail::LinkUIPanel();
    detail::LinkUIAnchoredRect();
    detail::LinkUIWidget();
    detail::LinkUISpriteBase();
    detail::LinkUITexture();
    detail::LinkUIAtlas();
    detail::LinkUISprite();
    detail::LinkUI2DSprite();
    detail::LinkUISpriteAnimation();
    detail::LinkUICameraComponents();
    detail::LinkUIAnchor();
    detail::LinkUIFont();
    detail::LinkUILabel();
    detail::LinkUILocalize();
    detail::LinkUICamera();
    detail::LinkUIEventListener();
    detail::LinkUIKeyNavigation();
    detail::LinkUIDebug();
    detail::LinkUITweener();
    detail::LinkTweens();
    detail::LinkAnimatedComponents();
    detail::LinkUIPlayTween();
    RegisterChoiceClasses();
    detail::LinkUIInput();
    RegisterInteractionClasses();
    // A play that activates an object runs the panels' frame step again at once, even when it
    // already ran this frame, so the activated widgets are drawn in this frame.
    ActiveAnimation::refreshPanels = [](MovraEngine::GameObject* gameObject)
    {
        tressel::ArrayOf<UIPanel*>* panels = gameObject->GetComponentsInChildren<UIPanel>(false);
        if (panels == nullptr || panels->length == 0)
            return;
        UIPanel::mUpdateFrame = -1;
        for (uint32_t i = 0; i < panels->length; ++i)
            panels->Items()[i]->RefreshNow();
    };
    // The toggle triggers of the play components listen to the object's toggle.
    TriggerInput::toggleChangeList = [](MovraEngine::GameObject* gameObject) -> EventDelegate::List*
    {
        UIToggle* toggle = gameObject != nullptr ? gameObject->GetComponent<UIToggle>() : nullptr;
        return MovraEngine::Object::op_Implicit(toggle) ? toggle->onChange : nullptr;
    };
    TriggerInput::reportingToggleValue = []() -> int32_t
    {
        return MovraEngine::Object::op_Implicit(UIToggle::current) ? (UIToggle::current->get_value() ? 1 : 0) : -1;
    };
    // The play triggers ask the event camera about the pointer, the current touch, the hovered
    // and selected objects and the control scheme.
    TriggerInput::isPointedAt = &UICamera::IsPointedAt;
    TriggerInput::hoveredObject = []() -> MovraEngine::GameObject* { return UICamera::hoverTarget; };
    TriggerInput::hasTouch = []() { return UICamera::pointer != nullptr; };
    TriggerInput::touchPressed = []() -> MovraEngine::GameObject*
    { return UICamera::pointer != nullptr ? UICamera::pointer->pressed : nullptr; };
    TriggerInput::touchCurrent = []() -> MovraEngine::GameObject*
    { return UICamera::pointer != nullptr ? UICamera::pointer->current : nullptr; };
    TriggerInput::touchDragged = []() -> MovraEngine::GameObject*
    { return UICamera::pointer != nullptr ? UICamera::pointer->dragged : nullptr; };
    TriggerInput::selectedObject = []() -> MovraEngine::GameObject* { return UICamera::selection; };
    TriggerInput::clearSelection = []() { UICamera::RequestSelection(nullptr, UICamera::inputMode); };
    TriggerInput::controlScheme = []() -> int32_t { return UICamera::inputMode; };
    AddWidgetLuaBindings();
    AddWidgetToolsLuaBindings();
    AddSpriteLuaBindings();
    AddTweenLuaBindings();
    AddTextLuaBindings();
    AddInputLuaBindings();
    // Widgets activated below an object look for their panel again.
    AddPanelAttachStep(
        [](MovraEngine::Transform* transform)
        {
            tressel::ArrayOf<UIWidget*>* found = transform->GetComponentsInChildren<UIWidget>(false);
            if (found == nullptr)
                return;
            for (uint32_t i = 0; i < found->length; ++i)
                if (UIWidget* widget = found->Items()[i]; RectAlive(widget))
                    widget->AttachToPanel();
        });
}
} // namespace XUI
