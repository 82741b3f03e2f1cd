/*
 * Connects a popup list to the language service and a widget's width to the camera's right edge.
 * FillList copies the known languages into the popup, selects the current one and then registers
 * OnChange, which writes a new choice back to Localization. UIScreenEdgeWidth looks up its widget,
 * camera and progress bar at start, then recomputes the width on each Update and touches the
 * widget only when the whole number changes.
 */
#include "game/ui-glue/interaction/UILanguageSelection.h"

#include <cmath>
#include <string>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/Localization.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
bool ChoiceAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UILanguageSelection, MovraEngine::MovraBehaviour> s_UILanguageSelection(
    "Game.dll", "", "UILanguageSelection",
    [](tressel::ClassBuilder<UILanguageSelection>& c)
    {
        c.Field("popupList", &UILanguageSelection::popupList, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UILanguageSelection::FillList>("FillList");
        c.Method<&UILanguageSelection::OnChange>("OnChange");
        c.Method<&UILanguageSelection::Start>("Start", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIScreenEdgeWidth, MovraEngine::MovraBehaviour> s_UIScreenEdgeWidth(
    "Game.dll", "", "UIScreenEdgeWidth",
    [](tressel::ClassBuilder<UIScreenEdgeWidth>& c)
    {
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        c.Field("widget", &UIScreenEdgeWidth::widget, kRunTime);
        c.Field("renderCamera", &UIScreenEdgeWidth::renderCamera);
        c.Field("progressBar", &UIScreenEdgeWidth::progressBar, kRunTime);
        c.Field("lastWidth", &UIScreenEdgeWidth::lastWidth, kRunTime);
        c.Method<&UIScreenEdgeWidth::CacheReferences>("CacheReferences");
        c.Method<&UIScreenEdgeWidth::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIScreenEdgeWidth::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace

void UILanguageSelection::FillList()
{
    // The popup the selection needs on its object, added when missing.
    popupList = GetComponent<UIPopupList>();
    if (!ChoiceAlive(popupList))
        popupList = get_gameObject()->AddComponent<UIPopupList>();
    // An empty list of known languages is the service's "none".
    const std::vector<std::string>& known = Localization::get_knownLanguages();
    // With no known languages the popup keeps whatever items and value it had.
    if (!known.empty())
    {
        tressel::ListClear(popupList->items);
        for (const std::string& name : known)
            tressel::ListAdd(popupList->items, tressel::NewString(name.c_str()));
        // Done before the handler below is added, so on the first fill this selection doesn't go
        // through it and set the language again.
        popupList->set_value(tressel::NewString(Localization::get_language().c_str()));
    }
    // Looked up by registered name and parameter count: the string has to match the one given to
    // Method above.
    const tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<UILanguageSelection>(), "OnChange", 0);
    EventDelegate::Add(popupList->onChange, EventDelegate::MakeHandler(this, method.method));
}

void UILanguageSelection::OnChange()
{
    // The choice is read from the static current popup, not from popupList; when no popup is
    // current, the call does nothing.
    UIPopupList* current = UIPopupList::current;
    if (!ChoiceAlive(current))
        return;
    tressel::String* value = current->get_value();
    if (value != nullptr)
        Localization::set_language(tressel::StringToUtf8(value));
}

void UIScreenEdgeWidth::CacheReferences()
{
    widget = GetComponent<UIWidget>();
    // An assigned camera is kept; otherwise the one that draws this object's layer is used.
    if (!ChoiceAlive(renderCamera))
        renderCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    progressBar = FindComponentUpward<UIProgressBar>(get_gameObject());
}

void UIScreenEdgeWidth::Update()
{
    if (!ChoiceAlive(widget))
        return;
    // The camera may appear only after Start or go away later, so a dead one is looked up again on
    // each frame until one is found.
    if (!ChoiceAlive(renderCamera))
        renderCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    if (!ChoiceAlive(renderCamera))
        return;
    const float right = renderCamera->get_pixelRect().get_xMax();
    const MovraEngine::Vector3 world = renderCamera->ScreenToWorldPoint(MovraEngine::Vector3(right, 0.0f, 0.0f));
    // In the object's own space its origin is 0, so the edge's x is the width: 812.7 gives 812,
    // and a value that is not finite gives 0.
    const float x = get_transform()->InverseTransformPoint(world).x;
    // Truncation toward zero, clamped to what a 32-bit width can hold.
    const int32_t width = std::isfinite(x) ? static_cast<int32_t>(std::fmax(std::fmin(x, 2147483520.0f), -2147483520.0f)) : 0;
    if (width == lastWidth)
        return;
    lastWidth = width;
    widget->set_width(width);
    // Comes after the new width is set, so the bar refreshes against it.
    if (ChoiceAlive(progressBar))
        progressBar->ForceUpdate();
}

void detail::LinkUILanguageSelection()
{
    (void)s_UILanguageSelection;
    (void)s_UIScreenEdgeWidth;
}
} // namespace XUI
