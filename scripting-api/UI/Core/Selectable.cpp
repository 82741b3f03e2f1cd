/*
 * Registers the selectable control and its value types with the script runtime, then runs the
 * control's visual state and directional navigation. Pointer and selection events set flags;
 * EvaluateAndRefresh derives a state from them, RefreshTransition puts Disabled in its place when
 * interaction is off, and ApplyStateTransition turns the result into a tint, a sprite or an
 * animator trigger. Enabled controls join one shared list, which NeighbourInDirection searches
 * when a move event asks for the next control. Overridable steps on these paths go through the
 * Call wrappers at the end, so a script's override runs instead of the body here.
 */
#include "scripting-api/UI/Core/Selectable.h"

#include <cmath>
#include <limits>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
// Holds the controls between their OnEnable and OnDisable. It stays null until get_liveSelectables
// first creates the list, so code here reaches it through that getter.
SelectableList* Selectable::s_LiveSelectables = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

constexpr uint32_t kSerializableRecord = tressel::kTypePublic | tressel::kTypeSerializable;

// Registers a field that scripts see as private but that is still stored with the component,
// because of the SerializeField attribute. formerName is an older stored name for the same field;
// most callers leave it null.
template <class C, class F>
void StoredSelectableField(ClassBuilder<C>& c, const char* name, F C::*field, const char* formerName = nullptr)
{
    // The template keyword is required: c depends on C, so without it the compiler would read the
    // < after Attribute as a comparison.
    c.Field(name, field, tressel::kFieldPrivate).template Attribute<SerializeField>().FormerlySerializedAs(formerName);
}

ClassDef<ColorBlock> s_ColorBlock(kUIImageName, kUINamespace, "ColorBlock", [](ClassBuilder<ColorBlock>& c) {
    // The stored names are the ones older data used, so that data still loads.
    StoredSelectableField(c, "normalColor", &ColorBlock::normalColor);
    // Data saved under the former name m_SelectedColor is read into this field. Dropping the last
    // argument would lose the colour stored in such data.
    StoredSelectableField(c, "highlightedColor", &ColorBlock::highlightedColor, "m_SelectedColor");
    StoredSelectableField(c, "pressedColor", &ColorBlock::pressedColor);
    StoredSelectableField(c, "disabledColor", &ColorBlock::disabledColor);
    StoredSelectableField(c, "colorMultiplier", &ColorBlock::colorMultiplier);
    StoredSelectableField(c, "fadeDuration", &ColorBlock::fadeDuration);
    c.Method<&ColorBlock::get_normalColor>("get_normalColor");
    c.Method<&ColorBlock::set_normalColor>("set_normalColor");
    c.Method<&ColorBlock::get_highlightedColor>("get_highlightedColor");
    c.Method<&ColorBlock::set_highlightedColor>("set_highlightedColor");
    c.Method<&ColorBlock::get_pressedColor>("get_pressedColor");
    c.Method<&ColorBlock::set_pressedColor>("set_pressedColor");
    c.Method<&ColorBlock::get_disabledColor>("get_disabledColor");
    c.Method<&ColorBlock::set_disabledColor>("set_disabledColor");
    c.Method<&ColorBlock::get_colorMultiplier>("get_colorMultiplier");
    c.Method<&ColorBlock::set_colorMultiplier>("set_colorMultiplier");
    c.Method<&ColorBlock::get_fadeDuration>("get_fadeDuration");
    c.Method<&ColorBlock::set_fadeDuration>("set_fadeDuration");
    c.Method<&ColorBlock::get_defaultColorBlock>("get_defaultColorBlock");
}, kSerializableRecord);

ClassDef<AnimatorTriggerNames> s_AnimatorTriggerNames(
    kUIImageName, kUINamespace, "AnimatorTriggerNames", [](ClassBuilder<AnimatorTriggerNames>& c) {
        StoredSelectableField(c, "normalTrigger", &AnimatorTriggerNames::normalTrigger);
        StoredSelectableField(c, "highlightedTrigger", &AnimatorTriggerNames::highlightedTrigger, "m_SelectedTrigger");
        StoredSelectableField(c, "pressedTrigger", &AnimatorTriggerNames::pressedTrigger);
        StoredSelectableField(c, "disabledTrigger", &AnimatorTriggerNames::disabledTrigger);
        c.Constructor<&AnimatorTriggerNames::Construct>();
        c.Method<&AnimatorTriggerNames::get_normalTrigger>("get_normalTrigger");
        c.Method<&AnimatorTriggerNames::set_normalTrigger>("set_normalTrigger");
        c.Method<&AnimatorTriggerNames::get_highlightedTrigger>("get_highlightedTrigger");
        c.Method<&AnimatorTriggerNames::set_highlightedTrigger>("set_highlightedTrigger");
        c.Method<&AnimatorTriggerNames::get_pressedTrigger>("get_pressedTrigger");
        c.Method<&AnimatorTriggerNames::set_pressedTrigger>("set_pressedTrigger");
        c.Method<&AnimatorTriggerNames::get_disabledTrigger>("get_disabledTrigger");
        c.Method<&AnimatorTriggerNames::set_disabledTrigger>("set_disabledTrigger");
    }, kSerializableRecord);

// The enums are registered by name only, without a builder. The slash marks a nested type, so
// VisualState belongs to Selectable and NavigationMode to SelectableNavigation.
ClassDef<VisualState> s_VisualState(kUIImageName, kUINamespace, "Selectable/VisualState");
ClassDef<Transition> s_Transition(kUIImageName, kUINamespace, "Selectable/Transition");
ClassDef<NavigationMode> s_NavigationMode(kUIImageName, kUINamespace, "SelectableNavigation/NavigationMode");

ClassDef<SelectableNavigation> s_SelectableNavigation(
    kUIImageName, kUINamespace, "SelectableNavigation", [](ClassBuilder<SelectableNavigation>& c) {
        StoredSelectableField(c, "mode", &SelectableNavigation::mode);
        StoredSelectableField(c, "selectOnUp", &SelectableNavigation::selectOnUp);
        StoredSelectableField(c, "selectOnDown", &SelectableNavigation::selectOnDown);
        StoredSelectableField(c, "selectOnLeft", &SelectableNavigation::selectOnLeft);
        StoredSelectableField(c, "selectOnRight", &SelectableNavigation::selectOnRight);
        c.Method<&SelectableNavigation::get_mode>("get_mode");
        c.Method<&SelectableNavigation::set_mode>("set_mode");
        c.Method<&SelectableNavigation::get_selectOnUp>("get_selectOnUp");
        c.Method<&SelectableNavigation::set_selectOnUp>("set_selectOnUp");
        c.Method<&SelectableNavigation::get_selectOnDown>("get_selectOnDown");
        c.Method<&SelectableNavigation::set_selectOnDown>("set_selectOnDown");
        c.Method<&SelectableNavigation::get_selectOnLeft>("get_selectOnLeft");
        c.Method<&SelectableNavigation::set_selectOnLeft>("set_selectOnLeft");
        c.Method<&SelectableNavigation::get_selectOnRight>("get_selectOnRight");
        c.Method<&SelectableNavigation::set_selectOnRight>("set_selectOnRight");
        c.Method<&SelectableNavigation::get_defaultNavigation>("get_defaultNavigation");
    }, kSerializableRecord);

ClassDef<SpriteState> s_SpriteState(kUIImageName, kUINamespace, "SpriteState", [](ClassBuilder<SpriteState>& c) {
    StoredSelectableField(c, "highlightedSprite", &SpriteState::highlightedSprite, "m_SelectedSprite");
    StoredSelectableField(c, "pressedSprite", &SpriteState::pressedSprite);
    StoredSelectableField(c, "disabledSprite", &SpriteState::disabledSprite);
    c.Method<&SpriteState::get_highlightedSprite>("get_highlightedSprite");
    c.Method<&SpriteState::set_highlightedSprite>("set_highlightedSprite");
    c.Method<&SpriteState::get_pressedSprite>("get_pressedSprite");
    c.Method<&SpriteState::set_pressedSprite>("set_pressedSprite");
    c.Method<&SpriteState::get_disabledSprite>("get_disabledSprite");
    c.Method<&SpriteState::set_disabledSprite>("set_disabledSprite");
}, kSerializableRecord);

// The second template argument names the base class, so the hooks registered below, such as Awake
// and OnEnable, override those of UIComponentBase.
ClassDef<Selectable, UIComponentBase> s_Selectable(kUIImageName, kUINamespace, "Selectable",
                                                   [](ClassBuilder<Selectable>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Selectable", 70);
    // Each interface pairs with a handler registered as a virtual member below, for example
    // MoveHandler with OnMove and DeselectHandler with OnDeselect. Keep the two sets in step when
    // adding an event.
    c.Implements<MoveHandler>();
    c.Implements<PointerDownHandler>();
    c.Implements<PointerUpHandler>();
    c.Implements<PointerEnterHandler>();
    c.Implements<PointerExitHandler>();
    c.Implements<SelectHandler>();
    c.Implements<DeselectHandler>();
    StoredSelectableField(c, "navigation", &Selectable::navigation);
    StoredSelectableField(c, "transition", &Selectable::transition);
    StoredSelectableField(c, "colors", &Selectable::colors);
    StoredSelectableField(c, "spriteState", &Selectable::spriteState);
    StoredSelectableField(c, "animationTriggers", &Selectable::animationTriggers);
    StoredSelectableField(c, "interactable", &Selectable::interactable);
    StoredSelectableField(c, "highlightGraphic", &Selectable::highlightGraphic, "m_HighlightGraphic");
    // Run-time state is kept out of the stored data. Construct gives these fields their starting
    // values, and OnEnable works out currentState again.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("groupsAllowInteraction", &Selectable::groupsAllowInteraction, kState);
    c.Field("currentState", &Selectable::currentState, kState);
    c.Field("canvasGroupCache", &Selectable::canvasGroupCache, kState);
    c.Field("pointerInside", &Selectable::pointerInside, kState);
    c.Field("pointerDown", &Selectable::pointerDown, kState);
    c.Field("selected", &Selectable::selected, kState);
    c.StaticField("liveSelectables", &Selectable::s_LiveSelectables, tressel::kFieldPrivate);
    c.Constructor<&Selectable::Construct>();
    // Virtual members in slot order.
    c.Virtual<&Selectable::IsInteractable>("IsInteractable");
    c.Virtual<&Selectable::ResetStateInstantly>("ResetStateInstantly");
    c.Virtual<&Selectable::ApplyStateTransition>("ApplyStateTransition");
    c.Virtual<&Selectable::NeighbourOnLeft>("NeighbourOnLeft");
    c.Virtual<&Selectable::NeighbourOnRight>("NeighbourOnRight");
    c.Virtual<&Selectable::NeighbourOnUp>("NeighbourOnUp");
    c.Virtual<&Selectable::NeighbourOnDown>("NeighbourOnDown");
    c.Virtual<&Selectable::OnMove>("OnMove");
    c.Virtual<&Selectable::OnPointerDown>("OnPointerDown");
    c.Virtual<&Selectable::OnPointerUp>("OnPointerUp");
    c.Virtual<&Selectable::OnPointerEnter>("OnPointerEnter");
    c.Virtual<&Selectable::OnPointerExit>("OnPointerExit");
    c.Virtual<&Selectable::OnSelect>("OnSelect");
    c.Virtual<&Selectable::OnDeselect>("OnDeselect");
    c.Virtual<&Selectable::Select>("Select");
    // Hooks of the component base.
    c.Virtual<&Selectable::Awake>("Awake");
    c.Virtual<&Selectable::OnEnable>("OnEnable");
    c.Virtual<&Selectable::OnDisable>("OnDisable");
    c.Virtual<&Selectable::OnCanvasGroupChanged>("OnCanvasGroupChanged");
    c.Virtual<&Selectable::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
    c.Method<&Selectable::get_liveSelectables>("get_liveSelectables");
    c.Method<&Selectable::get_navigation>("get_navigation");
    c.Method<&Selectable::set_navigation>("set_navigation");
    c.Method<&Selectable::get_transition>("get_transition");
    c.Method<&Selectable::set_transition>("set_transition");
    c.Method<&Selectable::get_colors>("get_colors");
    c.Method<&Selectable::set_colors>("set_colors");
    c.Method<&Selectable::get_spriteState>("get_spriteState");
    c.Method<&Selectable::set_spriteState>("set_spriteState");
    c.Method<&Selectable::get_animationTriggers>("get_animationTriggers");
    c.Method<&Selectable::set_animationTriggers>("set_animationTriggers");
    c.Method<&Selectable::get_highlightGraphic>("get_highlightGraphic");
    c.Method<&Selectable::set_highlightGraphic>("set_highlightGraphic");
    c.Method<&Selectable::get_interactable>("get_interactable");
    c.Method<&Selectable::set_interactable>("set_interactable");
    c.Method<&Selectable::get_pointerInside>("get_pointerInside");
    c.Method<&Selectable::set_pointerInside>("set_pointerInside");
    c.Method<&Selectable::get_pointerDown>("get_pointerDown");
    c.Method<&Selectable::set_pointerDown>("set_pointerDown");
    c.Method<&Selectable::get_selected>("get_selected");
    c.Method<&Selectable::set_selected>("set_selected");
    c.Method<&Selectable::get_currentState>("get_currentState");
    c.Method<&Selectable::get_image>("get_image");
    c.Method<&Selectable::set_image>("set_image");
    c.Method<&Selectable::get_animator>("get_animator");
    // IsPressed has two overloads, so the casts are needed to pick one member pointer for each
    // registration.
    c.Method<static_cast<bool (Selectable::*)()>(&Selectable::IsPressed)>("IsPressed");
    c.Method<static_cast<bool (Selectable::*)(BaseEventInfo*)>(&Selectable::IsPressed)>("IsPressed");
    c.Method<&Selectable::IsHighlightedBy>("IsHighlightedBy");
    c.Method<&Selectable::NeighbourInDirection>("NeighbourInDirection");
});

// Lets the default colours be written as bytes from 0 to 255 and converted to the float channels
// that Color uses.
Color ColorFromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color32::ToColor(Color32(r, g, b, a)); }

// Compares exactly, with no tolerance. A NaN channel makes a colour unequal even to itself, so a
// setter relying on this would refresh every time.
bool SameChannels(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Engine objects compare with the engine's equality: a destroyed object counts as empty.
bool SameEngineObject(MovraEngine::Object* a, MovraEngine::Object* b) { return MovraEngine::Object::op_Equality(a, b); }

// Compares plain pointers, not engine equality, so it finds exactly this entry even if the engine
// already counts the object as empty. Returns the first match, or -1 when the item is not listed.
int32_t LiveIndexOf(SelectableList* list, Selectable* item)
{
    for (int32_t i = 0; i < list->size; ++i)
        if (list->items->Items()[i] == item)
            return i;
    return -1;
}

// Closes the gap by shifting later entries down, which keeps the order that settles ties in
// NeighbourInDirection. Removing index 1 from A, B, C gives A, C and a size of 2. The index must
// lie in [0, size), as nothing is checked here.
void LiveRemoveAt(SelectableList* list, int32_t index)
{
    Selectable** items = list->items->Items();
    for (int32_t i = index; i + 1 < list->size; ++i)
        items[i] = items[i + 1];
    // Clearing the vacated slot stops the backing array from keeping a reference to a control that
    // is no longer listed.
    items[--list->size] = nullptr;
}

// Looks up the base declaration of a virtual member, which the Call wrappers use as their slot.
// The name and parameter count must match a Virtual registration above, so rename both together.
tressel::Method* SelectableSlot(const char* name, int parameters)
{
    return Reflection::BaseVirtual(tressel::ClassOf<Selectable>(), name, parameters);
}

// Returns null both when there is no transform and when the transform is not a RectTransform.
// Callers treat that as a control without a rectangle.
RectTransform* SelectableRect(Component* component)
{
    Transform* transform = component->get_transform();
    return transform != nullptr ? AsInstance<RectTransform>(transform) : nullptr;
}

// Static storage is a root of the collector.
tressel::String* s_DefaultTriggers[4] = {};
} // namespace

// Pressed and disabled share the same grey and differ in alpha alone, 255 against 128. The
// multiplier of 1 leaves the colours as written, and fades take 0.1 seconds.
ColorBlock ColorBlock::get_defaultColorBlock()
{
    ColorBlock block;
    block.normalColor = ColorFromBytes(255, 255, 255, 255);
    block.highlightedColor = ColorFromBytes(245, 245, 245, 255);
    block.pressedColor = ColorFromBytes(200, 200, 200, 255);
    block.disabledColor = ColorFromBytes(200, 200, 200, 128);
    block.colorMultiplier = 1.0f;
    block.fadeDuration = 0.1f;
    return block;
}

// Every field takes part, so set_colors skips its refresh only when nothing at all would change. A
// new field must be added here too, or changes to it alone would be ignored.
bool operator==(const ColorBlock& a, const ColorBlock& b)
{
    return SameChannels(a.normalColor, b.normalColor) && SameChannels(a.highlightedColor, b.highlightedColor) &&
           SameChannels(a.pressedColor, b.pressedColor) && SameChannels(a.disabledColor, b.disabledColor) &&
           a.colorMultiplier == b.colorMultiplier && a.fadeDuration == b.fadeDuration;
}

// The four default strings are created once and shared by all instances. The first slot serves as
// the flag for the whole set.
void AnimatorTriggerNames::Construct()
{
    if (s_DefaultTriggers[0] == nullptr)
    {
        s_DefaultTriggers[0] = tressel::NewString("Normal");
        s_DefaultTriggers[1] = tressel::NewString("Highlighted");
        s_DefaultTriggers[2] = tressel::NewString("Pressed");
        s_DefaultTriggers[3] = tressel::NewString("Disabled");
    }
    normalTrigger = s_DefaultTriggers[0];
    highlightedTrigger = s_DefaultTriggers[1];
    pressedTrigger = s_DefaultTriggers[2];
    disabledTrigger = s_DefaultTriggers[3];
}

// Allocation and construction are separate steps: without the Construct call the object would lack
// its default trigger names.
AnimatorTriggerNames* AnimatorTriggerNames::New()
{
    auto* names = static_cast<AnimatorTriggerNames*>(tressel::NewObject(tressel::ClassOf<AnimatorTriggerNames>()));
    names->Construct();
    return names;
}

// The braces zero the struct first, so the four explicit links start out null and only the mode
// needs setting.
SelectableNavigation SelectableNavigation::get_defaultNavigation()
{
    SelectableNavigation navigation{};
    navigation.mode = NavigationMode::Automatic;
    return navigation;
}

// The links are compared as pointers. Two explicit setups are equal only when all four directions
// lead to the same objects and the modes match, even if the mode makes no use of the links.
bool operator==(const SelectableNavigation& a, const SelectableNavigation& b)
{
    return a.mode == b.mode && a.selectOnUp == b.selectOnUp && a.selectOnDown == b.selectOnDown &&
           a.selectOnLeft == b.selectOnLeft && a.selectOnRight == b.selectOnRight;
}

bool operator==(const SpriteState& a, const SpriteState& b)
{
    return a.highlightedSprite == b.highlightedSprite && a.pressedSprite == b.pressedSprite &&
           a.disabledSprite == b.disabledSprite;
}

// Creates the list on first use, so no caller depends on the order in which static objects are
// initialised or on a control having been enabled before.
SelectableList* Selectable::get_liveSelectables()
{
    if (s_LiveSelectables == nullptr)
        s_LiveSelectables = tressel::NewList<Selectable*>();
    return s_LiveSelectables;
}

// Sets the defaults for a new component: tint transition, automatic navigation, interactable.
// Groups count as permitting interaction until OnCanvasGroupChanged finds otherwise.
void Selectable::Construct()
{
    navigation = SelectableNavigation::get_defaultNavigation();
    transition = Transition::Tint;
    colors = ColorBlock::get_defaultColorBlock();
    spriteState = SpriteState{};
    animationTriggers = AnimatorTriggerNames::New();
    interactable = true;
    highlightGraphic = nullptr;
    groupsAllowInteraction = true;
    currentState = VisualState::Normal;
    canvasGroupCache = tressel::NewList<CanvasGroup*>();
    pointerInside = false;
    pointerDown = false;
    selected = false;
    UIComponentBase::Construct();
}

// This setter and those below follow one pattern: an equal value returns early, otherwise the
// value is stored and the current state is shown again with a normal fade. The early return avoids
// restarting a fade or trigger for nothing.
void Selectable::set_navigation(SelectableNavigation value)
{
    if (navigation == value)
        return;
    navigation = value;
    RefreshTransition(false);
}

void Selectable::set_transition(Transition value)
{
    if (transition == value)
        return;
    transition = value;
    RefreshTransition(false);
}

void Selectable::set_colors(ColorBlock value)
{
    if (colors == value)
        return;
    colors = value;
    RefreshTransition(false);
}

void Selectable::set_spriteState(SpriteState value)
{
    if (spriteState == value)
        return;
    spriteState = value;
    RefreshTransition(false);
}

// The comparison is by reference. Editing the names inside the object already assigned does not
// pass through here and causes no refresh; the new names are read the next time a state is
// applied.
void Selectable::set_animationTriggers(AnimatorTriggerNames* value)
{
    if ((animationTriggers == nullptr && value == nullptr) || animationTriggers == value)
        return;
    animationTriggers = value;
    RefreshTransition(false);
}

// Engine equality decides whether the graphic has changed, so two references the engine considers
// equal do not trigger a refresh.
void Selectable::set_highlightGraphic(Graphic* value)
{
    if ((highlightGraphic == nullptr && value == nullptr) || SameEngineObject(highlightGraphic, value))
        return;
    highlightGraphic = value;
    RefreshTransition(false);
}

// currentState is left alone. Switching interaction off shows Disabled through RefreshTransition,
// and switching it on again brings back the state that was current underneath.
void Selectable::set_interactable(bool value)
{
    if (interactable == value)
        return;
    interactable = value;
    RefreshTransition(false);
}

// Gives null when no graphic is set and also when the graphic is of another kind, such as text.
// Sprite swapping then has no target and does nothing.
ImageGraphic* Selectable::get_image()
{
    return highlightGraphic != nullptr ? AsInstance<ImageGraphic>(highlightGraphic) : nullptr;
}

// Writes the field directly, without the comparison and refresh of set_highlightGraphic, so the
// new image takes on the state's look at the next refresh.
void Selectable::set_image(ImageGraphic* value) { highlightGraphic = value; }

// Looked up on each call and not cached, so an animator added or removed later is noticed.
Animator* Selectable::get_animator() { return GetComponent<Animator>(); }

// Two independent switches: the control's own setting and the verdict of the canvas groups above
// it. Both must be on.
bool Selectable::IsInteractable() { return interactable && groupsAllowInteraction; }

// A press counts only while the pointer is still over the control. Dragging off ends the pressed
// look, and coming back with the button held restores it, since pointerDown stays set.
bool Selectable::IsPressed()
{
    if (!CallIsActive())
        return false;
    return pointerInside && pointerDown;
}

// Pressed wins, so this is false while IsPressed holds. A selected control is otherwise
// highlighted whatever the pointer does; without selection the answer depends on the kind of
// event.
bool Selectable::IsHighlightedBy(BaseEventInfo* data)
{
    if (!CallIsActive() || IsPressed())
        return false;
    bool result = selected;
    if (auto* pointer = data != nullptr ? AsInstance<PointerEventInfo>(data) : nullptr)
    {
        GameObject* self = get_gameObject();
        GameObject* pressTarget = pointer->get_pressTarget();
        const bool pressedHere = SameEngineObject(pressTarget, self);
        // Three pointer cases highlight: a press that began here and moved off, a hover with the
        // press target still this object, and a hover with no press target. Hovering while another
        // object holds the press does not, so dragging a slider across a button leaves the button
        // plain.
        result |= (pointerDown && !pointerInside && pressedHere) || (!pointerDown && pointerInside && pressedHere) ||
                  (!pointerDown && pointerInside && !MovraEngine::Object::op_Implicit(pressTarget));
    }
    else
        result |= pointerInside;
    return result;
}

// Disabled is chosen here on the way out and never written to currentState. A control that was
// Highlighted when it was switched off therefore returns to Highlighted once interaction is
// allowed again.
void Selectable::RefreshTransition(bool instant)
{
    VisualState state = currentState;
    if (CallIsActive() && !CallIsInteractable())
        state = VisualState::Disabled;
    CallApplyStateTransition(state, instant);
}

// The order matters: pressed is tested first, then highlighted, and Normal is what remains.
// Disabled never comes from here.
void Selectable::UpdateState(BaseEventInfo* data)
{
    if (IsPressed())
        currentState = VisualState::Pressed;
    else if (IsHighlightedBy(data))
        currentState = VisualState::Highlighted;
    else
        currentState = VisualState::Normal;
}

// The common tail of the pointer and selection handlers. They must update their flag before
// calling it, as the state is derived from the flags at this moment. An inactive control keeps its
// old state.
void Selectable::EvaluateAndRefresh(BaseEventInfo* data)
{
    if (!CallIsActive())
        return;
    UpdateState(data);
    RefreshTransition(false);
}

// Picks the colour, sprite and trigger for the state together, then uses only the one that the
// transition mode needs. Normal has no sprite of its own, so sprite mode passes null as the
// override for it.
void Selectable::ApplyStateTransition(VisualState state, bool instant)
{
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    Sprite* sprite = nullptr;
    tressel::String* trigger = nullptr;
    AnimatorTriggerNames* names = animationTriggers;
    switch (state)
    {
    case VisualState::Normal:
        color = colors.normalColor;
        trigger = names != nullptr ? names->normalTrigger : nullptr;
        break;
    case VisualState::Highlighted:
        color = colors.highlightedColor;
        sprite = spriteState.highlightedSprite;
        trigger = names != nullptr ? names->highlightedTrigger : nullptr;
        break;
    case VisualState::Pressed:
        color = colors.pressedColor;
        sprite = spriteState.pressedSprite;
        trigger = names != nullptr ? names->pressedTrigger : nullptr;
        break;
    case VisualState::Disabled:
        color = colors.disabledColor;
        sprite = spriteState.disabledSprite;
        trigger = names != nullptr ? names->disabledTrigger : nullptr;
        break;
    default:
        trigger = tressel::NewString("");
        break;
    }
    // The check sits after the selection and before any effect, so nothing is faded, swapped or
    // triggered on an object that is inactive in the hierarchy.
    GameObject* owner = get_gameObject();
    if (owner == nullptr || !owner->get_activeInHierarchy())
        return;
    switch (transition)
    {
    case Transition::Tint:
        TintTo(color * colors.colorMultiplier, instant);
        break;
    case Transition::Sprites:
        SwapSprite(sprite);
        break;
    case Transition::Animation:
        FireTrigger(trigger);
        break;
    default:
        break;
    }
}

// An instant change is a fade of zero length. OnEnable asks for that, so a control appears in its
// proper colour at once instead of fading into it.
void Selectable::TintTo(Color color, bool instant)
{
    if (!MovraEngine::Object::op_Implicit(highlightGraphic))
        return;
    highlightGraphic->CrossFadeColor(color, instant ? 0.0f : colors.fadeDuration, true, true, true);
}

void Selectable::SwapSprite(Sprite* sprite)
{
    ImageGraphic* target = get_image();
    if (!MovraEngine::Object::op_Implicit(target))
        return;
    target->set_overrideSprite(sprite);
}

// Does nothing unless the animator exists, is enabled and active, and has a controller. The name
// is checked before any reset, so a null or empty trigger leaves pending triggers as they are.
void Selectable::FireTrigger(tressel::String* name)
{
    Animator* target = get_animator();
    if (!MovraEngine::Object::op_Implicit(target) || !target->get_enabled() || !target->get_isActiveAndEnabled())
        return;
    if (!MovraEngine::Object::op_Implicit(target->get_runtimeAnimatorController()))
        return;
    if (name == nullptr || name->length == 0)
        return;
    // An animator trigger stays set until a transition consumes it. Without the resets, a quick
    // Normal, Highlighted, Normal sequence could leave an old trigger waiting and move the
    // animator to a stale state later.
    AnimatorTriggerNames* names = animationTriggers;
    if (names != nullptr)
    {
        // Reset order: normal, pressed, highlighted, disabled; then the one that is due.
        for (tressel::String* reset : {names->normalTrigger, names->pressedTrigger, names->highlightedTrigger,
                                       names->disabledTrigger})
            if (reset != nullptr)
                target->ResetTriggerString(reset);
    }
    target->SetTriggerString(name);
}

// Clears the flags and undoes the visible effect: white tint, no sprite override or the normal
// trigger. It calls the effect methods directly because ApplyStateTransition returns early once
// the object is inactive in the hierarchy, which can be so during OnDisable.
void Selectable::ResetStateInstantly()
{
    pointerInside = false;
    pointerDown = false;
    selected = false;
    switch (transition)
    {
    case Transition::Tint:
        TintTo(Color(1.0f, 1.0f, 1.0f, 1.0f), true);
        break;
    case Transition::Sprites:
        SwapSprite(nullptr);
        break;
    case Transition::Animation:
        FireTrigger(animationTriggers != nullptr ? animationTriggers->normalTrigger : nullptr);
        break;
    default:
        break;
    }
}

// The graphic on the same object becomes the highlight graphic when none is set. The lookup
// runs at the first enable rather than at wake-up: the data tool wakes scripts without the
// engine's bodies, and a wake that fails stores the component switched off.
void Selectable::Awake() {}

void Selectable::OnEnable()
{
    // Only an empty field is filled, so a graphic assigned by the user or loaded from data is
    // kept.
    if (highlightGraphic == nullptr)
        highlightGraphic = GetComponent<Graphic>();
    tressel::ListAdd(get_liveSelectables(), this);
    // The state must be set before the refresh, which reads it. The pointer flags play no part, so
    // a control enabled under a resting pointer starts as Normal until an event arrives.
    currentState = selected ? VisualState::Highlighted : VisualState::Normal;
    RefreshTransition(true);
}

// Leaves the list first, so navigation no longer offers this control, then resets its look through
// the virtual slot. A control that is not in the list is tolerated.
void Selectable::OnDisable()
{
    SelectableList* live = get_liveSelectables();
    if (const int32_t index = LiveIndexOf(live, this); index >= 0)
        LiveRemoveAt(live, index);
    CallResetStateInstantly();
}

// An animation writes fields directly and bypasses the setters, so the refresh they would have
// made happens here.
void Selectable::OnDidApplyAnimationProperties() { RefreshTransition(false); }

// Walks from this object up to the root and stops at the first group that forbids interaction or
// ignores its parents. With an interactable group here that ignores parents, a blocking group
// further up is never reached and interaction stays allowed.
void Selectable::OnCanvasGroupChanged()
{
    bool allowed = true;
    for (Transform* level = get_transform(); level != nullptr; level = level->get_parent())
    {
        // The same list is reused for each level to avoid allocating during the walk. It holds
        // only the groups of the current level.
        level->GetComponents<CanvasGroup>(canvasGroupCache);
        bool stop = false;
        for (int32_t i = 0; i < canvasGroupCache->size; ++i)
        {
            CanvasGroup* group = canvasGroupCache->items->Items()[i];
            if (group == nullptr)
                continue;
            // Setting stop does not leave the inner loop, so all groups on one object are read. A
            // blocking group still counts when another group on the same object ignores its
            // parents.
            if (!group->get_interactable())
            {
                allowed = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    // Refreshing only on a real change keeps group events that do not affect this control from
    // restarting its fade or trigger.
    if (allowed != groupsAllowInteraction)
    {
        groupsAllowInteraction = allowed;
        RefreshTransition(false);
    }
}

// Explicit mode returns the stored link as it is, even null, and never searches. Other modes are
// tested as bits: without the Horizontal bit there is no neighbour on this side.
Selectable* Selectable::NeighbourOnLeft()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnLeft;
    if ((static_cast<int32_t>(navigation.mode) & static_cast<int32_t>(NavigationMode::Horizontal)) == 0)
        return nullptr;
    // Left means the control's own left. With a half turn about the z axis, the search goes
    // towards world right.
    return NeighbourInDirection(get_transform()->get_rotation() * Vector3(-1.0f, 0.0f, 0.0f));
}

Selectable* Selectable::NeighbourOnRight()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnRight;
    if ((static_cast<int32_t>(navigation.mode) & static_cast<int32_t>(NavigationMode::Horizontal)) == 0)
        return nullptr;
    return NeighbourInDirection(get_transform()->get_rotation() * Vector3(1.0f, 0.0f, 0.0f));
}

// Same scheme as the horizontal pair, but gated by the Vertical bit, so a control can allow
// movement along one axis and refuse it along the other.
Selectable* Selectable::NeighbourOnUp()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnUp;
    if ((static_cast<int32_t>(navigation.mode) & static_cast<int32_t>(NavigationMode::Vertical)) == 0)
        return nullptr;
    return NeighbourInDirection(get_transform()->get_rotation() * Vector3(0.0f, 1.0f, 0.0f));
}

Selectable* Selectable::NeighbourOnDown()
{
    if (navigation.mode == NavigationMode::Explicit)
        return navigation.selectOnDown;
    if ((static_cast<int32_t>(navigation.mode) & static_cast<int32_t>(NavigationMode::Vertical)) == 0)
        return nullptr;
    return NeighbourInDirection(get_transform()->get_rotation() * Vector3(0.0f, -1.0f, 0.0f));
}

// Finds where a direction meets the rectangle's border, in local space. For a 100 by 40 rectangle
// centred on the origin, d = (0.6, 0.3) is scaled to (1, 0.5) and gives (50, 10). A zero direction
// gives the centre, a missing rectangle the origin.
Vector3 Selectable::PointOnRectEdge(RectTransform* rect, Vector2 d)
{
    if (rect == nullptr)
        return Vector3(0.0f, 0.0f, 0.0f);
    if (d.x != 0.0f || d.y != 0.0f)
    {
        // Dividing by the larger component puts that axis at exactly 1 or -1, which places the
        // point on the edge instead of inside it. The outer test prevents a division by zero.
        const float largest = std::fmax(std::fabs(d.x), std::fabs(d.y));
        d = Vector2(d.x / largest, d.y / largest);
    }
    const Rect r = rect->get_rect();
    const Vector2 centre = r.get_center();
    return Vector3(centre.x + r.get_width() * d.x * 0.5f, centre.y + r.get_height() * d.y * 0.5f, 0.0f);
}

// Scans the live controls for the best one ahead of the edge point. Returns null when no candidate
// lies in front; distance is not limited.
Selectable* Selectable::NeighbourInDirection(Vector3 direction)
{
    direction = Vector3::Normalize(direction);
    Transform* self = get_transform();
    // The edge point is computed in local space, so the world direction is first turned back by
    // this control's rotation. TransformPoint then brings the point to world space, where
    // candidates are compared.
    const Vector3 local = Quaternion::Inverse(self->get_rotation()) * direction;
    const Vector3 start = self->TransformPoint(PointOnRectEdge(SelectableRect(this), Vector2(local.x, local.y)));
    float bestScore = -std::numeric_limits<float>::infinity();
    Selectable* best = nullptr;
    SelectableList* live = get_liveSelectables();
    for (int32_t i = 0; i < live->size; ++i)
    {
        Selectable* candidate = live->items->Items()[i];
        if (candidate == this || !MovraEngine::Object::op_Implicit(candidate))
            continue;
        // Controls that cannot be used or have navigation switched off are passed over, so a move
        // jumps across them to the next one behind.
        if (!candidate->CallIsInteractable() || candidate->navigation.mode == NavigationMode::None)
            continue;
        RectTransform* rect = SelectableRect(candidate);
        Vector3 centre(0.0f, 0.0f, 0.0f);
        if (rect != nullptr)
        {
            const Vector2 c = rect->get_rect().get_center();
            centre = Vector3(c.x, c.y, 0.0f);
        }
        // The distance is measured to the centre of the rectangle, not to the transform's
        // position, so an off-centre pivot does not distort the choice.
        centre = candidate->get_transform()->TransformPoint(centre);
        const Vector3 v(centre.x - start.x, centre.y - start.y, centre.z - start.z);
        const float dot = Vector3::Dot(direction, v);
        // Drops everything beside or behind the start point. Written as a negated comparison it
        // also drops NaN, and it guarantees that v is not zero in the division below.
        if (!(dot > 0.0f))
            continue;
        // This is the cosine of the angle divided by the distance, so near and well-aligned
        // controls win. Moving right, a centre at (10, 0) scores 10 / 100 = 0.1, while (20, 0) and
        // (10, 10) both score 0.05.
        const float score = dot / Vector3::Dot(v, v);
        // The strict comparison keeps the earlier entry on a tie, so among equal scores the
        // control listed first is chosen.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// Asks for the neighbour through the virtual slots, so a derived control can redirect or suppress
// movement in one direction by overriding that one method.
void Selectable::OnMove(MoveEventInfo* data)
{
    if (data == nullptr)
        return;
    switch (data->get_moveDir())
    {
    case NavigationDirection::Left:
        MoveSelectionTo(data, CallNeighbourOnLeft());
        break;
    case NavigationDirection::Up:
        MoveSelectionTo(data, CallNeighbourOnUp());
        break;
    case NavigationDirection::Right:
        MoveSelectionTo(data, CallNeighbourOnRight());
        break;
    case NavigationDirection::Down:
        MoveSelectionTo(data, CallNeighbourOnDown());
        break;
    default:
        break;
    }
}

// Without a live, active target the selection stays where it is. This matters for explicit links,
// which come back unfiltered. The data must not be null; OnMove has checked it.
void Selectable::MoveSelectionTo(BaseEventInfo* data, Selectable* target)
{
    if (!MovraEngine::Object::op_Implicit(target) || !target->CallIsActive())
        return;
    data->set_selectedObject(target->get_gameObject());
}

// Only the left button counts. The press is recorded even when the control is not interactable;
// RefreshTransition then still shows Disabled.
void Selectable::OnPointerDown(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left)
        return;
    // Selection comes before pointerDown is set, and the evaluation at the end runs after both, so
    // the final state takes the selection and the press into account.
    if (CallIsInteractable() && navigation.mode != NavigationMode::None)
        if (EventSystem* system = EventSystem::get_current(); MovraEngine::Object::op_Implicit(system))
            system->SetSelectedGameObject(get_gameObject(), data);
    pointerDown = true;
    EvaluateAndRefresh(data);
}

void Selectable::OnPointerUp(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left)
        return;
    // The flag is cleared before evaluating, so the control falls back to highlighted or normal
    // depending on selection and the pointer's position.
    pointerDown = false;
    EvaluateAndRefresh(data);
}

// Enter and exit have no button test, as hovering needs none. A null event is fine here:
// IsHighlightedBy then decides from pointerInside alone.
void Selectable::OnPointerEnter(PointerEventInfo* data)
{
    pointerInside = true;
    EvaluateAndRefresh(data);
}

void Selectable::OnPointerExit(PointerEventInfo* data)
{
    pointerInside = false;
    EvaluateAndRefresh(data);
}

void Selectable::OnSelect(BaseEventInfo* data)
{
    selected = true;
    EvaluateAndRefresh(data);
}

void Selectable::OnDeselect(BaseEventInfo* data)
{
    selected = false;
    EvaluateAndRefresh(data);
}

// Does nothing when there is no event system or when a selection change is already under way,
// which prevents starting a second change from inside a selection callback.
void Selectable::Select()
{
    EventSystem* system = EventSystem::get_current();
    if (!MovraEngine::Object::op_Implicit(system) || system->get_alreadySelecting())
        return;
    system->SetSelectedGameObject(get_gameObject());
}

// The slot is looked up once, at the first call, and kept for all instances. The direct path
// matters because NeighbourInDirection asks this of the listed candidates on every search.
bool Selectable::CallIsInteractable()
{
    static tressel::Method* const slot = SelectableSlot("IsInteractable", 0);
    // Not overridden: answered here, without the boxed result of a managed call.
    if (tressel::VirtualMethodFor(this, tressel::MethodHandle{slot, nullptr}).method == slot)
        return IsInteractable();
    return Reflection::CallVirtual<bool>(this, slot);
}
void Selectable::CallResetStateInstantly()
{
    static tressel::Method* const slot = SelectableSlot("ResetStateInstantly", 0);
    Reflection::CallVirtual<void>(this, slot);
}
// Arguments are passed on in the order of the registered method, and the count of 2 given to
// SelectableSlot must match its parameters.
void Selectable::CallApplyStateTransition(VisualState state, bool instant)
{
    static tressel::Method* const slot = SelectableSlot("ApplyStateTransition", 2);
    Reflection::CallVirtual<void>(this, slot, state, instant);
}
// The four neighbour wrappers differ only in the slot name. OnMove uses them because a plain C++
// call would reach the body above and miss a script's override.
Selectable* Selectable::CallNeighbourOnLeft()
{
    static tressel::Method* const slot = SelectableSlot("NeighbourOnLeft", 0);
    return Reflection::CallVirtual<Selectable*>(this, slot);
}
Selectable* Selectable::CallNeighbourOnRight()
{
    static tressel::Method* const slot = SelectableSlot("NeighbourOnRight", 0);
    return Reflection::CallVirtual<Selectable*>(this, slot);
}
Selectable* Selectable::CallNeighbourOnUp()
{
    static tressel::Method* const slot = SelectableSlot("NeighbourOnUp", 0);
    return Reflection::CallVirtual<Selectable*>(this, slot);
}
Selectable* Selectable::CallNeighbourOnDown()
{
    static tressel::Method* const slot = SelectableSlot("NeighbourOnDown", 0);
    return Reflection::CallVirtual<Selectable*>(this, slot);
}

namespace detail
{
// The body is empty on purpose: a reference to this function makes the linker keep this unit when
// it comes from a static library, and with it the static ClassDef objects that register the types.
void LinkSelectable() {}
} // namespace detail
} // namespace MovraEngine::UI
