/*
 * Builds a drop-down list beside the control when opened, lets the player highlight and choose an
 * item by pointer or key, and reports the choice to listeners. Open creates a root object holding
 * a background, a highlight and one label per item, and each label's event listener carries the
 * item's text and index. Hover and press messages and arrow keys lead to Highlight and Select,
 * which stores the choice and runs TriggerCallbacks. Close takes the list apart, fading it first
 * when animated. A live dropDownRoot is what marks the list as open, and a small coroutine keeps a
 * moving highlight aimed at its label.
 */
#include "game/ui-widgets/choice/UIPopupList.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ui-toolkit/Localization.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/choice/ChoiceColliders.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
// Set only while a popup's callbacks run, so that a listener can tell which popup called it.
UIPopupList* UIPopupList::current = nullptr;

namespace
{
using MovraEngine::Color;
using MovraEngine::Vector3;

// How long the drop-down takes to open and to fade out, and the highlight to move.
constexpr float kPopupAnimationSeconds = 0.15f;
constexpr float kPopupHighlightSeconds = 0.1f;
constexpr int32_t kPopupKeyEscape = 27;
constexpr int32_t kPopupKeyUp = 273;
constexpr int32_t kPopupKeyDown = 274;

// The engine's own test, under which a destroyed object counts as absent although the pointer to
// it is not null.
bool PopupLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIPopupListItemEntry> s_UIPopupListItemEntry(
    kToolkitImage, kToolkitNamespace, "UIPopupList/ItemEntry", [](tressel::ClassBuilder<UIPopupListItemEntry>& c)
    {
        c.Field("text", &UIPopupListItemEntry::text);
        c.Field("index", &UIPopupListItemEntry::index);
    });

// A coroutine written by hand: what would be local variables are fields, and step records how far
// it has got.
tressel::ClassDef<UIPopupListHighlightRoutine> s_UIPopupListHighlightRoutine(
    kToolkitImage, kToolkitNamespace, "UIPopupList/HighlightRoutine",
    [](tressel::ClassBuilder<UIPopupListHighlightRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Field("owner", &UIPopupListHighlightRoutine::owner, tressel::kFieldPrivate);
        c.Field("step", &UIPopupListHighlightRoutine::step, tressel::kFieldPrivate);
        c.Field("tween", &UIPopupListHighlightRoutine::tween, tressel::kFieldPrivate);
        c.Virtual<&UIPopupListHighlightRoutine::MoveNext>("MoveNext");
        c.Virtual<&UIPopupListHighlightRoutine::get_Current>("get_Current");
        c.Virtual<&UIPopupListHighlightRoutine::Reset>("Reset");
    });

tressel::ClassDef<UIPopupList::SelectionChanged, tressel::MulticastDelegate> s_PopupSelectionChanged(
    kToolkitImage, kToolkitNamespace, "UIPopupList/SelectionChanged",
    [](tressel::ClassBuilder<UIPopupList::SelectionChanged>&) {});

tressel::ClassDef<UIPopupList, MovraEngine::MovraBehaviour> s_UIPopupList(
    kToolkitImage, kToolkitNamespace, "UIPopupList", [](tressel::ClassBuilder<UIPopupList>& c)
    {
        c.Constructor<&UIPopupList::Ctor>();
        c.StaticField("current", &UIPopupList::current);
        c.Field("atlas", &UIPopupList::atlas);
        c.Field("bitmapFont", &UIPopupList::bitmapFont);
        c.Field("trueTypeFont", &UIPopupList::trueTypeFont);
        c.Field("fontSize", &UIPopupList::fontSize);
        c.Field("fontStyle", &UIPopupList::fontStyle);
        c.Field("backgroundSprite", &UIPopupList::backgroundSprite);
        c.Field("highlightSprite", &UIPopupList::highlightSprite);
        c.Field("position", &UIPopupList::position);
        c.Field("alignment", &UIPopupList::alignment);
        c.Field("items", &UIPopupList::items);
        c.Field("padding", &UIPopupList::padding);
        c.Field("textColor", &UIPopupList::textColor);
        c.Field("backgroundColor", &UIPopupList::backgroundColor);
        c.Field("highlightColor", &UIPopupList::highlightColor);
        c.Field("isAnimated", &UIPopupList::isAnimated);
        c.Field("isLocalized", &UIPopupList::isLocalized);
        c.Field("onChange", &UIPopupList::onChange);
        c.Field("selectedItem", &UIPopupList::selectedItem, tressel::kFieldPrivate);
        c.Field("selectedIndex", &UIPopupList::selectedIndex);
        // The fields marked as not serialized mostly belong to an open list and are made again by
        // Open. The selection, fonts and legacy values have no such mark.
        c.Field("panel", &UIPopupList::panel, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("dropDownRoot", &UIPopupList::dropDownRoot, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("background", &UIPopupList::background, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("highlight", &UIPopupList::highlight, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("highlightedLabel", &UIPopupList::highlightedLabel,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("labelList", &UIPopupList::labelList, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("backgroundBorder", &UIPopupList::backgroundBorder,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("eventReceiver", &UIPopupList::eventReceiver);
        c.Field("functionName", &UIPopupList::functionName);
        c.Field("legacyTextScale", &UIPopupList::legacyTextScale, tressel::kFieldPrivate);
        c.Field("legacyFont", &UIPopupList::legacyFont, tressel::kFieldPrivate);
        c.Field("legacyTextLabel", &UIPopupList::legacyTextLabel, tressel::kFieldPrivate);
        c.Field("legacySelectionCallback", &UIPopupList::legacySelectionCallback,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("useDynamicFont", &UIPopupList::useDynamicFont, tressel::kFieldPrivate);
        c.Field("tweening", &UIPopupList::tweening, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UIPopupList::get_value>("get_value");
        c.Method<&UIPopupList::set_value>("set_value");
        // The selection names are second names for the same two functions, so both pairs behave
        // alike.
        c.Method<&UIPopupList::get_value>("get_selection");
        c.Method<&UIPopupList::set_value>("set_selection");
        c.Method<&UIPopupList::get_selectedIndex>("get_selectedIndex");
        c.Method<&UIPopupList::set_selectedIndex>("set_selectedIndex");
        c.Method<&UIPopupList::get_isOpen>("get_isOpen");
        c.Method<&UIPopupList::get_isValid>("get_isValid");
        c.Method<&UIPopupList::get_font>("get_font");
        c.Method<&UIPopupList::set_font>("set_font");
        c.Method<&UIPopupList::get_onSelectionChange>("get_onSelectionChange");
        c.Method<&UIPopupList::set_onSelectionChange>("set_onSelectionChange");
        MovraEngine::DeclareObsolete(c.GetClass(), "onSelectionChange",
                                     "Use EventDelegate.Add(popup.onChange, YourCallback) instead, and "
                                     "UIPopupList.current.value to determine the state");
        c.Method<&UIPopupList::get_activeFontSize>("get_activeFontSize");
        c.Method<&UIPopupList::get_activeFontScale>("get_activeFontScale");
        c.Method<&UIPopupList::get_handleEvents>("get_handleEvents");
        c.Method<&UIPopupList::set_handleEvents>("set_handleEvents");
        c.Method<&UIPopupList::TriggerCallbacks>("TriggerCallbacks");
        c.Method<&UIPopupList::Close>("Close");
        c.Method<&UIPopupList::Highlight>("Highlight");
        c.Method<&UIPopupList::Select>("Select");
        c.Method<&UIPopupList::Open>("Open");
        c.Method<&UIPopupList::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnValidate>("OnValidate", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnLocalize>("OnLocalize", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnKey>("OnKey", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnItemHover>("OnItemHover", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnItemPress>("OnItemPress", MovraEngine::kPrivateMethod);
        c.Method<&UIPopupList::OnItemClick>("OnItemClick", MovraEngine::kPrivateMethod);
    });

tressel::String* PopupAsText(tressel::Object* value)
{
    // A value that is not exactly a string gives null, which Select takes as nothing to announce.
    return value != nullptr && value->klass == tressel::ClassOf<tressel::String>() ? static_cast<tressel::String*>(value)
                                                                                  : nullptr;
}

bool PopupHasText(tressel::String* text) { return text != nullptr && text->length > 0; }

template <class Handler> Handler* PopupCallback(UIPopupList* popup, const char* method, int arguments)
{
    // Found by name and argument count in the class definition above, so an item handler that is
    // renamed or given other parameters must be changed there and in Open as well.
    const tressel::Method* found = tressel::FindMethod(tressel::ClassOf<UIPopupList>(), method, arguments).method;
    return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), popup, found));
}

void PopupEaseOut(UITweener* tween)
{
    if (tween != nullptr)
        tween->easing = UITweener::EaseOut;
}
} // namespace

UIPopupListItemEntry* UIPopupListItemEntry::New(tressel::Object* text, int32_t index)
{
    auto* entry = static_cast<UIPopupListItemEntry*>(tressel::NewObject(tressel::ClassOf<UIPopupListItemEntry>()));
    entry->text = text;
    entry->index = index;
    return entry;
}

bool UIPopupListHighlightRoutine::MoveNext()
{
    // The tween is fetched on the first step only. Highlight has started it by then, before it
    // creates this routine.
    if (step == 0)
    {
        step = 1;
        if (PopupLive(owner->highlight) && PopupLive(owner->highlightedLabel))
            tween = owner->highlight->get_gameObject()->GetComponent<TweenPosition>();
    }
    auto* position = static_cast<TweenPosition*>(tween);
    if (PopupLive(position) && position->get_enabled())
    {
        // The label may itself still be sliding into place while the list opens, so the
        // destination is worked out again at every step.
        position->to = owner->GetHighlightPosition();
        return true;
    }
    // Reached when the tween has ended or is missing. Clearing the flag lets the next Highlight
    // start a new routine.
    owner->tweening = false;
    return false;
}

void UIPopupListHighlightRoutine::Reset()
{
    // This coroutine runs once; Highlight makes a new object each time.
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

void UIPopupList::Ctor()
{
    fontSize = 16;
    alignment = 1;
    // The lists are created here so that Start and Open have something to count even when no item
    // was ever added.
    items = tressel::NewList<tressel::String*>();
    padding = MovraEngine::Vector2(4.0f, 4.0f);
    textColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    backgroundColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    highlightColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
    isAnimated = true;
    onChange = tressel::NewList<EventDelegate*>();
    labelList = tressel::NewList<UILabel*>();
    functionName = tressel::NewString(kPopupFunctionName);
}

void UIPopupList::set_value(tressel::String* value)
{
    // The value is stored even when it is null, but null runs no callbacks. selectedIndex is not
    // touched, so Start and Select set it themselves.
    selectedItem = value;
    if (value != nullptr)
        TriggerCallbacks();
}

bool UIPopupList::get_isOpen() { return PopupLive(dropDownRoot); }
bool UIPopupList::get_isValid() { return PopupLive(bitmapFont) || PopupLive(trueTypeFont); }

tressel::Object* UIPopupList::get_font()
{
    // The engine font comes first, as it does in the size and scale getters. The legacy font is
    // answered only while OnEnable has not yet moved it to one of the other fields.
    if (PopupLive(trueTypeFont))
        return trueTypeFont;
    if (PopupLive(bitmapFont))
        return bitmapFont;
    return legacyFont;
}

void UIPopupList::set_font(tressel::Object* value)
{
    // Setting either kind clears the other two fields, so one source of glyphs remains. A value of
    // neither type changes nothing.
    if (auto* engineFont = MovraEngine::AsInstance<MovraEngine::Font>(value))
    {
        trueTypeFont = engineFont;
        bitmapFont = nullptr;
        legacyFont = nullptr;
    }
    else if (auto* toolkitFont = MovraEngine::AsInstance<UIFont>(value))
    {
        bitmapFont = toolkitFont;
        trueTypeFont = nullptr;
        legacyFont = nullptr;
    }
}

int32_t UIPopupList::get_activeFontSize()
{
    // A bitmap font is laid out at its own default size and then scaled by get_activeFontScale; an
    // engine font is rendered at fontSize directly.
    if (PopupLive(trueTypeFont) || !PopupLive(bitmapFont))
        return fontSize;
    return bitmapFont->get_defaultSize();
}

float UIPopupList::get_activeFontScale()
{
    if (PopupLive(trueTypeFont) || !PopupLive(bitmapFont))
        return 1.0f;
    const int32_t size = bitmapFont->get_defaultSize();
    // With fontSize 24 and a bitmap font of default size 16 the scale is 1.5. The casts keep the
    // division from dropping the fraction, and a default size of 0 gives 1 instead of dividing by
    // zero.
    return size != 0 ? static_cast<float>(fontSize) / static_cast<float>(size) : 1.0f;
}

bool UIPopupList::get_handleEvents()
{
    UIKeyNavigation* keys = get_gameObject()->GetComponent<UIKeyNavigation>();
    // The popup handles keys itself exactly when no key navigation component is active on its
    // object; having none counts as handling them.
    return !PopupLive(keys) || !keys->get_enabled();
}

void UIPopupList::set_handleEvents(bool value)
{
    UIKeyNavigation* keys = get_gameObject()->GetComponent<UIKeyNavigation>();
    // The flag is stored as the opposite of the navigation component's enabled state, so without
    // that component the call has no effect.
    if (PopupLive(keys))
        keys->set_enabled(!value);
}

void UIPopupList::TriggerCallbacks()
{
    // A callback that sets this popup's value again stores the new value but does not start a
    // second round, which could otherwise recurse without end.
    if (current == this)
        return;
    // Callbacks may change another popup, which then becomes current for a while. Keeping the
    // previous one lets such nested calls unwind in order.
    UIPopupList* previous = current;
    current = this;
    try
    {
        if (legacySelectionCallback != nullptr)
        {
            void* arguments[] = {selectedItem};
            tressel::InvokeDelegate(legacySelectionCallback, arguments);
        }
        // The receiver and function name are a fallback, used only when the onChange list has no
        // valid entry. The legacy delegate above runs in either case.
        if (EventDelegate::AnyValid(onChange))
            EventDelegate::RunList(onChange);
        else if (PopupLive(eventReceiver) && PopupHasText(functionName))
            eventReceiver->SendMessage(functionName, selectedItem, MovraEngine::SendMessageOptions::DontRequireReceiver);
    }
    catch (...)
    {
        // The exception still goes to the caller, but current must be put back first, or this
        // popup would take itself to be inside its callbacks and stay silent from then on.
        current = previous;
        throw;
    }
    current = previous;
}

void UIPopupList::OnEnable()
{
    // With a valid onChange entry the older receiver is dropped for good, so it does not come back
    // if the list is emptied later.
    if (EventDelegate::AnyValid(onChange))
    {
        eventReceiver = nullptr;
        functionName = nullptr;
    }
    // Moves the old font field to whichever current field suits it: the engine font inside it if
    // there is one, otherwise the bitmap font, unless one is already set. Clearing legacyFont at
    // the end makes this happen once.
    if (PopupLive(legacyFont))
    {
        if (MovraEngine::Font* source = legacyFont->get_engineFontSource(); PopupLive(source))
        {
            trueTypeFont = source;
            fontStyle = legacyFont->get_engineFontStyle();
            useDynamicFont = true;
        }
        else
        {
            if (!PopupLive(bitmapFont))
                bitmapFont = legacyFont;
            useDynamicFont = false;
        }
        legacyFont = nullptr;
    }
    if (legacyTextScale != 0.0f)
    {
        // Turns the old relative scale into a size: a bitmap font of default size 20 with scale
        // 0.8 gives 16. This must come before the step below, which may clear bitmapFont.
        fontSize = PopupLive(bitmapFont)
                       ? MovraEngine::Mathf::RoundToInt(bitmapFont->get_defaultSize() * legacyTextScale)
                       : 16;
        legacyTextScale = 0.0f;
    }
    // A bitmap font that merely wraps an engine font is replaced by that engine font.
    if (!PopupLive(trueTypeFont) && PopupLive(bitmapFont))
        if (MovraEngine::Font* source = bitmapFont->get_engineFontSource(); PopupLive(source))
        {
            trueTypeFont = source;
            bitmapFont = nullptr;
        }
}

void UIPopupList::OnValidate()
{
    // When both fonts are set, useDynamicFont decides which one stays: if it is true the bitmap
    // font is dropped, and if it is false the bitmap font wins and the code below runs.
    if (PopupLive(trueTypeFont) && (!PopupLive(bitmapFont) || useDynamicFont))
    {
        bitmapFont = nullptr;
        useDynamicFont = true;
        return;
    }
    if (!PopupLive(bitmapFont))
        return;
    if (MovraEngine::Font* source = bitmapFont->get_engineFontSource(); PopupLive(source))
    {
        // The style and size are copied before bitmapFont is cleared, because they can no longer
        // be read from it afterwards.
        trueTypeFont = source;
        fontStyle = bitmapFont->get_engineFontStyle();
        fontSize = bitmapFont->get_defaultSize();
        bitmapFont = nullptr;
        useDynamicFont = true;
    }
    else
    {
        trueTypeFont = nullptr;
        useDynamicFont = false;
    }
}

void UIPopupList::Start()
{
    // Added before the first set_value below, so that the label also shows the starting selection.
    if (PopupLive(legacyTextLabel))
    {
        // The old label showing the selection follows every change.
        EventDelegate::Add(onChange,
                           EventDelegate::MakeHandler(
                               legacyTextLabel,
                               tressel::FindMethod(tressel::ClassOf<UILabel>(), "ShowPopupSelection", 0).method));
        legacyTextLabel = nullptr;
    }
    // Outside play mode no selection is made and no callbacks run.
    if (!MovraEngine::Application::get_isPlaying())
        return;
    selectedIndex = -1;
    const int32_t count = tressel::ListCount(items);
    if (!PopupHasText(selectedItem))
    {
        if (count > 0)
        {
            // With nothing chosen the first item becomes the selection, and listeners hear about
            // it as they would about a choice by the player.
            set_value(tressel::ListAt(items, 0));
            selectedIndex = 0;
        }
        return;
    }
    tressel::String* chosen = selectedItem;
    selectedItem = nullptr;
    // Setting the stored choice again announces it, so listeners begin in step with it.
    set_value(chosen);
    // The first equal item gives the index; a stored text that is no longer among the items leaves
    // it at -1.
    for (int32_t i = 0; i < count; ++i)
        if (GrowListItemEquals(tressel::ListAt(items, i), chosen))
        {
            selectedIndex = i;
            break;
        }
}

void UIPopupList::OnLocalize()
{
    // The selection stays the same, but running the callbacks lets listeners show it again in the
    // new language.
    if (isLocalized)
        TriggerCallbacks();
}

void UIPopupList::OnKey(int32_t key)
{
    if (!get_enabled() || !XUITools::GetActive(get_gameObject()) || !get_handleEvents())
        return;
    int32_t index = -1;
    const int32_t count = tressel::ListCount(labelList);
    // The highlighted label is where key movement starts from. While the list is closed labelList
    // is empty, so the arrow keys select nothing.
    for (int32_t i = 0; i < count; ++i)
        if (tressel::ListAt(labelList, i) == highlightedLabel)
        {
            index = i;
            break;
        }
    if (key == kPopupKeyEscape)
    {
        Close();
        return;
    }
    int32_t target = -1;
    if (key == kPopupKeyDown)
        target = index == -1 ? 1 : index + 1;
    else if (key == kPopupKeyUp && index >= 1)
        target = index - 1;
    // The ends do not wrap: with three labels and the last one (2) highlighted, Down gives 3,
    // which is not below the count, and nothing happens.
    if (target >= 0 && target < count)
        Select(tressel::ListAt(labelList, target), false);
}

void UIPopupList::OnSelect(bool isSelected)
{
    // Losing the input selection closes the list, so it does not stay open after the player turns
    // to something else.
    if (!isSelected)
        Close();
}

void UIPopupList::Close()
{
    if (!get_isOpen())
        return;
    // Emptied at once, so that keys cannot pick a label of a list that is on its way out.
    tressel::ListClear(labelList);
    // Hands the arrow keys back to the key navigation component that Open switched off.
    set_handleEvents(false);
    if (isAnimated)
    {
        tressel::ArrayOf<UIWidget*>* widgets = dropDownRoot->GetComponentsInChildren<UIWidget>();
        for (uint32_t i = 0; widgets != nullptr && i < widgets->length; ++i)
        {
            UIWidget* widget = widgets->Items()[i];
            // Only the alpha goes to zero; each widget keeps its own red, green and blue while it
            // fades.
            Color faded = widget->get_color();
            faded.a = 0.0f;
            PopupEaseOut(TweenColor::StartOn(widget->get_gameObject(), kPopupAnimationSeconds, faded));
        }
        // No item may react while the list fades.
        ChoiceColliders::DisableTree(dropDownRoot);
        // Destruction waits exactly as long as the fade, so the objects last until it has
        // finished.
        MovraEngine::Object::Destroy(dropDownRoot, kPopupAnimationSeconds);
    }
    else
        MovraEngine::Object::Destroy(dropDownRoot);
    // Cleared immediately, even though the old objects may still be fading. get_isOpen is then
    // false, Highlight returns early, and Open can build a new list meanwhile.
    background = nullptr;
    highlight = nullptr;
    dropDownRoot = nullptr;
}

Vector3 UIPopupList::GetHighlightPosition()
{
    if (!PopupLive(highlightedLabel) || !PopupLive(highlight))
        return Vector3();
    UISpriteEntry* entry = highlight->ResolveSprite();
    if (entry == nullptr)
        return Vector3();
    const float pixels = PopupLive(atlas) ? atlas->get_pixelSize() : 1.0f;
    const Vector3 at = highlightedLabel->get_transform()->get_localPosition();
    // The highlight frames the label, so its corner moves out by its own border, and one unit back
    // in depth. A label at (14, -4, -1) with left border 6, top border 5 and pixel size 1 gives
    // (8, 1, 0).
    return Vector3(at.x - pixels * entry->borderLeft, at.y + pixels * entry->borderTop, at.z + 1.0f);
}

void UIPopupList::Highlight(UILabel* label, bool instant)
{
    if (!PopupLive(highlight))
        return;
    // Recorded before the sprite check, because OnKey needs the highlighted label even when the
    // highlight has no sprite to draw.
    highlightedLabel = label;
    if (highlight->ResolveSprite() == nullptr)
        return;
    const Vector3 target = GetHighlightPosition();
    if (instant || !isAnimated)
    {
        highlight->get_transform()->set_localPosition(target);
        return;
    }
    PopupEaseOut(TweenPosition::StartOn(highlight->get_gameObject(), kPopupHighlightSeconds, target));
    // One routine at a time is enough, since it reads the highlighted label anew at each step and
    // so follows later changes too.
    if (!tweening)
    {
        tweening = true;
        auto* routine = static_cast<UIPopupListHighlightRoutine*>(
            tressel::NewObject(tressel::ClassOf<UIPopupListHighlightRoutine>()));
        routine->owner = this;
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
    }
}

void UIPopupList::Select(UILabel* label, bool instant)
{
    Highlight(label, instant);
    if (!PopupLive(label))
        return;
    UIEventListener* listener = label->get_gameObject()->GetComponent<UIEventListener>();
    // The parameter is an untyped object, so its exact class is checked before the cast; a label
    // without an item entry is highlighted but not chosen.
    if (!PopupLive(listener) || listener->parameter == nullptr ||
        listener->parameter->klass != tressel::ClassOf<UIPopupListItemEntry>())
        return;
    auto* entry = static_cast<UIPopupListItemEntry*>(listener->parameter);
    // The index is stored before the callbacks run, so a listener reading selectedIndex sees the
    // new choice.
    selectedIndex = entry->index;
    selectedItem = PopupAsText(entry->text);
    if (selectedItem != nullptr)
        TriggerCallbacks();
    tressel::ArrayOf<UIPlaySound*>* sounds = get_gameObject()->GetComponents<UIPlaySound>();
    // The item labels are separate objects, so the click sounds on the popup's own object are
    // played from here.
    for (uint32_t i = 0; sounds != nullptr && i < sounds->length; ++i)
    {
        UIPlaySound* sound = sounds->Items()[i];
        if (PopupLive(sound) && sound->trigger == kSoundOnClick)
            XUITools::PlaySound(sound->audioClip, sound->volume, 1.0f);
    }
}

void UIPopupList::OnItemHover(MovraEngine::GameObject* gameObject, bool isOver)
{
    if (isOver && PopupLive(gameObject))
        Highlight(gameObject->GetComponent<UILabel>(), false);
}

void UIPopupList::OnItemPress(MovraEngine::GameObject* gameObject, bool isPressed)
{
    // The choice is made on the press, with the highlight jumping there at once; the click that
    // follows only closes the list.
    if (isPressed && PopupLive(gameObject))
        Select(gameObject->GetComponent<UILabel>(), true);
}

void UIPopupList::OnItemClick(MovraEngine::GameObject*) { Close(); }

UISprite* UIPopupList::AddDropDownSprite(tressel::String* spriteName)
{
    // Open has already checked that the atlas is live, which the lookup below relies on.
    UISprite* sprite = XUITools::AddChildWithComponent<UISprite>(dropDownRoot);
    sprite->get_gameObject()->set_layer(dropDownRoot->get_layer());
    sprite->set_depth(UIWidgetTools::NextWidgetDepth(dropDownRoot));
    sprite->set_atlas(atlas);
    UISpriteEntry* entry = atlas->FindSprite(spriteName);
    // A sprite with a border is sliced so that its corners keep their size when it is stretched
    // over the list; one without is drawn simply.
    sprite->set_type(entry != nullptr && entry->get_hasBorder() ? UISpriteBase::Sliced : UISpriteBase::Simple);
    sprite->set_atlasSpriteName(spriteName);
    return sprite;
}

void UIPopupList::AnimateColor(UIWidget* widget)
{
    const Color full = widget->get_color();
    // Starts fully transparent and returns to the widget's own colour, so the final colour must be
    // set before this is called.
    widget->set_color(Color(full.r, full.g, full.b, 0.0f));
    PopupEaseOut(TweenColor::StartOn(widget->get_gameObject(), kPopupAnimationSeconds, full));
}

void UIPopupList::AnimatePosition(UIWidget* widget, bool placeAbove, float bottom)
{
    MovraEngine::Transform* transform = widget->get_transform();
    // The widget's present position is taken as its destination, so the layout must be finished
    // before the animation starts.
    const Vector3 target = transform->get_localPosition();
    // A list below the control unfolds downwards from its top edge; one above unfolds upwards from
    // its last row.
    transform->set_localPosition(Vector3(target.x, placeAbove ? bottom : 0.0f, target.z));
    PopupEaseOut(TweenPosition::StartOn(widget->get_gameObject(), kPopupAnimationSeconds, target));
}

void UIPopupList::Animate(UIWidget* widget, bool placeAbove, float bottom)
{
    AnimateColor(widget);
    AnimatePosition(widget, placeAbove, bottom);
}

void UIPopupList::AnimateScale(UIWidget* widget, bool placeAbove, float)
{
    MovraEngine::Transform* transform = widget->get_transform();
    const float minHeight = get_activeFontSize() * get_activeFontScale() + backgroundBorder * 2.0f;
    const int32_t height = widget->get_height();
    // The background starts one row high and grows to full size. With a 16 high row, borders of 10
    // and a full height of 84, it starts at 36 / 84, about 0.43.
    transform->set_localScale(Vector3(1.0f, height != 0 ? minHeight / height : 1.0f, 1.0f));
    PopupEaseOut(TweenScale::StartOn(widget->get_gameObject(), kPopupAnimationSeconds, Vector3(1.0f, 1.0f, 1.0f)));
    if (placeAbove)
    {
        const Vector3 kept = transform->get_localPosition();
        // Holds the bottom edge still while the background grows upwards. In the same example a
        // top at 10 starts at 10 - 84 + 36 = -38, and -38 - 36 is -74, the bottom of the finished
        // list.
        transform->set_localPosition(Vector3(kept.x, kept.y - height + minHeight, kept.z));
        PopupEaseOut(TweenPosition::StartOn(widget->get_gameObject(), kPopupAnimationSeconds, kept));
    }
}

void UIPopupList::Open()
{
    // Calling this on an open list closes it. The other refusals take the same path, where Close
    // returns at once if nothing is open.
    if (!get_enabled() || !XUITools::GetActive(get_gameObject()) || get_isOpen() || !PopupLive(atlas) ||
        !get_isValid() || tressel::ListCount(items) == 0)
    {
        Close();
        return;
    }
    tressel::ListClear(labelList);
    MovraEngine::Transform* own = get_transform();
    // The panel is looked up once and kept until it is destroyed; without one there is nothing to
    // draw the list in.
    if (!PopupLive(panel))
    {
        panel = UIPanel::FindAbove(own);
        if (!PopupLive(panel))
            return;
    }
    // Switches key navigation off while the list is open, so that the arrow keys move the
    // highlight.
    set_handleEvents(true);

    MovraEngine::Transform* parent = own->get_parent();
    // Measured relative to the parent because the root becomes a child of that same parent, which
    // lets the bounds serve directly as local positions.
    const MovraEngine::Bounds bounds = UIWidgetMath::RelativeWidgetBounds(parent, own);
    const Vector3 boundsMin = bounds.get_min();
    const Vector3 boundsMax = bounds.get_max();

    dropDownRoot = MovraEngine::GameObject::New(kPopupDropDownName);
    dropDownRoot->set_layer(get_gameObject()->get_layer());
    MovraEngine::Transform* rootTransform = dropDownRoot->get_transform();
    rootTransform->set_parent(parent);
    rootTransform->set_localPosition(boundsMin);
    rootTransform->set_localRotation(MovraEngine::Quaternion::get_identity());
    rootTransform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));

    background = AddDropDownSprite(backgroundSprite);
    background->set_pivot(UIWidget::Pivot::TopLeft);
    // The depth is asked for again over the whole panel, to put the list in front of the panel's
    // other widgets. The highlight comes later and takes its depth from the root that already
    // holds this background.
    background->set_depth(UIWidgetTools::NextWidgetDepth(panel->get_gameObject()));
    background->set_color(backgroundColor);
    const MovraEngine::Vector4 border = background->get_border();
    const float borderLeft = border.x;
    const float borderBottom = border.y;
    backgroundBorder = borderBottom;
    // Raised by the border, so that the frame overlaps the control's edge and the first row starts
    // just below it.
    background->get_transform()->set_localPosition(Vector3(0.0f, borderBottom, 0.0f));

    highlight = AddDropDownSprite(highlightSprite);
    highlight->set_pivot(UIWidget::Pivot::TopLeft);
    highlight->set_color(highlightColor);
    UISpriteEntry* highlightEntry = highlight->ResolveSprite();
    if (highlightEntry == nullptr)
        return;

    const float fontHeight = static_cast<float>(get_activeFontSize());
    const float scale = get_activeFontScale();
    const float labelHeight = fontHeight * scale;
    float x = 0.0f;
    // y runs downwards from the root. With a row height of 16 and padding 4, three items sit at
    // -4, -24 and -44, and y ends at -64.
    float y = -padding.y;
    const int32_t labelSize = PopupLive(bitmapFont) ? bitmapFont->get_defaultSize() : fontSize;
    const int32_t count = tressel::ListCount(items);
    for (int32_t i = 0; i < count; ++i)
    {
        tressel::String* item = tressel::ListAt(items, i);
        UILabel* label = UIWidgetTools::CreateChildWidget<UILabel>(dropDownRoot);
        label->get_gameObject()->set_name(tressel::NewString(std::to_string(i).c_str()));
        label->set_pivot(UIWidget::Pivot::TopLeft);
        label->set_bitmapFont(bitmapFont);
        label->set_engineFont(trueTypeFont);
        label->set_fontSize(labelSize);
        label->set_fontStyle(fontStyle);
        // Only the label shows the translation; the entry made below keeps the untranslated item,
        // which is what the selection stores.
        label->set_text(isLocalized ? Localization::Get(item) : item);
        label->set_textColor(textColor);
        label->get_transform()->set_localPosition(Vector3(borderLeft + padding.x, y, -1.0f));
        // The label first grows to fit its text so that its natural width can be measured; the
        // width is fixed further down.
        label->set_overflowMethod(UILabel::GrowBoth);
        label->set_alignment(alignment);
        label->MakePixelPerfect();
        if (scale != 1.0f)
            label->get_transform()->set_localScale(Vector3(scale, scale, scale));
        x = std::max(x, label->get_printedSize().x);

        UIEventListener* listener = UIEventListener::Get(label->get_gameObject());
        listener->onHover = PopupCallback<UIEventListener::BoolHandler>(this, "OnItemHover", 2);
        listener->onPress = PopupCallback<UIEventListener::BoolHandler>(this, "OnItemPress", 2);
        listener->onClick = PopupCallback<UIEventListener::ObjectHandler>(this, "OnItemClick", 1);
        listener->parameter = UIPopupListItemEntry::New(item, i);

        // Marks the current choice, or the first row when nothing is chosen, and places the
        // highlight there without a tween.
        if (GrowListItemEquals(item, selectedItem) || (i == 0 && !PopupHasText(selectedItem)))
            Highlight(label, true);
        tressel::ListAdd(labelList, label);
        y -= labelHeight + padding.y;
    }

    // The rows are at least as wide as the control. At scale 1, with left border 10 and padding 4,
    // a control 100 wide gives 100 - 28 = 72, which beats a widest text of 60.
    x = std::max(x, bounds.get_size().x * scale - (borderLeft + padding.x) * 2.0f);
    const float cx = x / scale;
    // A second pass, because the common width is known only once every label has been measured.
    for (int32_t i = 0; i < count; ++i)
    {
        UILabel* label = tressel::ListAt(labelList, i);
        UIWidgetTools::AddWidgetCollider(label->get_gameObject());
        label->autoResizeCollider = false;
        Vector3 centre;
        Vector3 boxSize;
        // AddWidgetCollider may leave a 3D or a 2D collider, so the box is written to whichever is
        // there. Sizes are divided by the scale because the label's own transform multiplies them
        // again, and the added padding makes neighbouring rows meet without gaps.
        if (ChoiceColliders::GetBox(label->get_gameObject(), centre, boxSize))
            ChoiceColliders::SetBox(label->get_gameObject(), Vector3(cx * 0.5f, -fontHeight * 0.5f, centre.z),
                                    Vector3(cx, (labelHeight + padding.y) / scale, 1.0f));
        else
            ChoiceColliders::SetBox2D(label->get_gameObject(), MovraEngine::Vector2(cx * 0.5f, -fontHeight * 0.5f),
                                      MovraEngine::Vector2(cx, (labelHeight + padding.y) / scale));
    }

    const int32_t labelWidth = MovraEngine::Mathf::RoundToInt(x);
    x += (borderLeft + padding.x) * 2.0f;
    // Taking off the border gives the list's bottom edge: -64 becomes -74 with a border of 10. The
    // background's top is at 10, so its height is 84.
    y -= borderBottom;
    background->set_width(MovraEngine::Mathf::RoundToInt(x));
    background->set_height(MovraEngine::Mathf::RoundToInt(borderBottom - y));
    for (int32_t i = 0; i < count; ++i)
    {
        UILabel* label = tressel::ListAt(labelList, i);
        // All labels now share one width, and a text that does not fit shrinks instead of widening
        // its row.
        label->set_overflowMethod(UILabel::ShrinkContent);
        label->set_width(labelWidth);
    }

    const float pixels = atlas->get_pixelSize();
    // Row size plus the highlight's own border on both sides: a 72 wide row with a left border of
    // 6 gives 84, which matches the offset in GetHighlightPosition.
    highlight->set_width(MovraEngine::Mathf::RoundToInt(x - (borderLeft + padding.x) * 2.0f +
                                                        pixels * highlightEntry->borderLeft * 2.0f));
    highlight->set_height(MovraEngine::Mathf::RoundToInt(labelHeight + pixels * highlightEntry->borderTop * 2.0f));

    bool placeAbove = position == Above;
    if (position == Auto)
    {
        UICamera* eventCamera = UICamera::FindForLayer(get_gameObject()->get_layer());
        MovraEngine::Camera* camera = PopupLive(eventCamera) ? eventCamera->get_cameraCached() : nullptr;
        // In automatic mode a control in the lower half of the view opens upwards: a viewport
        // height of 0.3 goes above and 0.7 below. Without a camera the list opens below.
        if (PopupLive(camera))
            placeAbove = camera->WorldToViewportPoint(own->get_position()).y < 0.5f;
    }

    if (isAnimated)
    {
        // The top of the last text row, from which the rows of an upward list start moving: -74 +
        // 16 = -58.
        const float bottom = y + labelHeight;
        Animate(highlight, placeAbove, bottom);
        for (int32_t i = 0; i < count; ++i)
            Animate(tressel::ListAt(labelList, i), placeAbove, bottom);
        AnimateColor(background);
        AnimateScale(background, placeAbove, bottom);
    }
    // Lifts the whole root so that the list's bottom border overlaps the control's top edge: with
    // y at -74 and a border of 10 the root goes 64 above it. The tweens work on the children's
    // local positions, so moving the root does not disturb them.
    if (placeAbove)
        rootTransform->set_localPosition(Vector3(boundsMin.x, boundsMax.y - y - borderBottom, boundsMin.z));
}

namespace detail
{
// Refers to each class definition of this source unit, including the helper classes that are
// created only while a list is in use.
void LinkUIPopupList()
{
    (void)s_UIPopupList;
    (void)s_UIPopupListItemEntry;
    (void)s_UIPopupListHighlightRoutine;
    (void)s_PopupSelectionChanged;
}
} // namespace detail
} // namespace XUI
