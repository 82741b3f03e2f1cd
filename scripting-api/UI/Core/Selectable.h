#pragma once
// Selectable: the base of the interactive widgets. It follows whether the pointer is over it,
// pressed on it or whether it holds the selection, shows the resulting visual state by tinting a
// graphic, swapping a sprite or firing an animator trigger, and finds its neighbour for key and
// controller navigation. ColorBlock and AnimatorTriggerNames are the per-state colours and
// trigger names it is configured with.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/UI/Core/UIComponentBase.h"

namespace MovraEngine
{
struct Animator;
struct CanvasGroup;
struct RectTransform;
struct Sprite;
} // namespace MovraEngine

namespace MovraEngine::UI
{
struct BaseEventInfo;
struct Graphic;
struct ImageGraphic;
struct MoveEventInfo;
struct PointerEventInfo;
struct Selectable;

// The tint of each visual state, a multiplier over all of them and the fade between them.
struct ColorBlock
{
    Color normalColor;
    Color highlightedColor;
    Color pressedColor;
    Color disabledColor;
    float colorMultiplier;
    float fadeDuration;

    Color get_normalColor() const { return normalColor; }
    void set_normalColor(Color value) { normalColor = value; }
    Color get_highlightedColor() const { return highlightedColor; }
    void set_highlightedColor(Color value) { highlightedColor = value; }
    Color get_pressedColor() const { return pressedColor; }
    void set_pressedColor(Color value) { pressedColor = value; }
    Color get_disabledColor() const { return disabledColor; }
    void set_disabledColor(Color value) { disabledColor = value; }
    float get_colorMultiplier() const { return colorMultiplier; }
    void set_colorMultiplier(float value) { colorMultiplier = value; }
    float get_fadeDuration() const { return fadeDuration; }
    void set_fadeDuration(float value) { fadeDuration = value; }

    static ColorBlock get_defaultColorBlock();
};
bool operator==(const ColorBlock& a, const ColorBlock& b);

// The animator trigger fired for each visual state.
struct AnimatorTriggerNames : tressel::Object
{
    tressel::String* normalTrigger;
    tressel::String* highlightedTrigger;
    tressel::String* pressedTrigger;
    tressel::String* disabledTrigger;

    void Construct();
    static AnimatorTriggerNames* New();
    tressel::String* get_normalTrigger() { return normalTrigger; }
    void set_normalTrigger(tressel::String* value) { normalTrigger = value; }
    tressel::String* get_highlightedTrigger() { return highlightedTrigger; }
    void set_highlightedTrigger(tressel::String* value) { highlightedTrigger = value; }
    tressel::String* get_pressedTrigger() { return pressedTrigger; }
    void set_pressedTrigger(tressel::String* value) { pressedTrigger = value; }
    tressel::String* get_disabledTrigger() { return disabledTrigger; }
    void set_disabledTrigger(tressel::String* value) { disabledTrigger = value; }
};

enum class VisualState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class Transition : int32_t
{
    None = 0,
    Tint = 1,
    Sprites = 2,
    Animation = 3,
};

// Bit flags: Automatic has both direction bits.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

struct SelectableNavigation
{
    NavigationMode mode;
    Selectable* selectOnUp;
    Selectable* selectOnDown;
    Selectable* selectOnLeft;
    Selectable* selectOnRight;

    NavigationMode get_mode() const { return mode; }
    void set_mode(NavigationMode value) { mode = value; }
    Selectable* get_selectOnUp() const { return selectOnUp; }
    void set_selectOnUp(Selectable* value) { selectOnUp = value; }
    Selectable* get_selectOnDown() const { return selectOnDown; }
    void set_selectOnDown(Selectable* value) { selectOnDown = value; }
    Selectable* get_selectOnLeft() const { return selectOnLeft; }
    void set_selectOnLeft(Selectable* value) { selectOnLeft = value; }
    Selectable* get_selectOnRight() const { return selectOnRight; }
    void set_selectOnRight(Selectable* value) { selectOnRight = value; }

    // Automatic, no explicit neighbours.
    static SelectableNavigation get_defaultNavigation();
};
bool operator==(const SelectableNavigation& a, const SelectableNavigation& b);

struct SpriteState
{
    Sprite* highlightedSprite;
    Sprite* pressedSprite;
    Sprite* disabledSprite;

    Sprite* get_highlightedSprite() const { return highlightedSprite; }
    void set_highlightedSprite(Sprite* value) { highlightedSprite = value; }
    Sprite* get_pressedSprite() const { return pressedSprite; }
    void set_pressedSprite(Sprite* value) { pressedSprite = value; }
    Sprite* get_disabledSprite() const { return disabledSprite; }
    void set_disabledSprite(Sprite* value) { disabledSprite = value; }
};
bool operator==(const SpriteState& a, const SpriteState& b);

using CanvasGroupList = tressel::List<CanvasGroup*>;
using SelectableList = tressel::List<Selectable*>;

struct Selectable : UIComponentBase
{
    SelectableNavigation navigation;
    Transition transition;
    ColorBlock colors;
    SpriteState spriteState;
    AnimatorTriggerNames* animationTriggers;
    bool interactable;
    Graphic* highlightGraphic;
    bool groupsAllowInteraction;
    VisualState currentState;
    CanvasGroupList* canvasGroupCache;
    bool pointerInside;
    bool pointerDown;
    bool selected;

    // Every enabled selectable, in the order they were enabled.
    static SelectableList* s_LiveSelectables;
    static SelectableList* get_liveSelectables();

    void Construct();

    SelectableNavigation get_navigation() { return navigation; }
    void set_navigation(SelectableNavigation value);
    Transition get_transition() { return transition; }
    void set_transition(Transition value);
    ColorBlock get_colors() { return colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() { return spriteState; }
    void set_spriteState(SpriteState value);
    AnimatorTriggerNames* get_animationTriggers() { return animationTriggers; }
    void set_animationTriggers(AnimatorTriggerNames* value);
    Graphic* get_highlightGraphic() { return highlightGraphic; }
    void set_highlightGraphic(Graphic* value);
    bool get_interactable() { return interactable; }
    void set_interactable(bool value);
    bool get_pointerInside() { return pointerInside; }
    void set_pointerInside(bool value) { pointerInside = value; }
    bool get_pointerDown() { return pointerDown; }
    void set_pointerDown(bool value) { pointerDown = value; }
    bool get_selected() { return selected; }
    void set_selected(bool value) { selected = value; }
    VisualState get_currentState() { return currentState; }

    // The highlight graphic when it is an image; the setter stores without a refresh.
    ImageGraphic* get_image();
    void set_image(ImageGraphic* value);
    // The animator on this object, looked up on every use.
    Animator* get_animator();

    // Virtual members, in slot order; callers go through the Call forms.
    bool IsInteractable();
    void ResetStateInstantly();
    void ApplyStateTransition(VisualState state, bool instant);
    Selectable* NeighbourOnLeft();
    Selectable* NeighbourOnRight();
    Selectable* NeighbourOnUp();
    Selectable* NeighbourOnDown();
    void OnMove(MoveEventInfo* data);
    void OnPointerDown(PointerEventInfo* data);
    void OnPointerUp(PointerEventInfo* data);
    void OnPointerEnter(PointerEventInfo* data);
    void OnPointerExit(PointerEventInfo* data);
    void OnSelect(BaseEventInfo* data);
    void OnDeselect(BaseEventInfo* data);
    void Select();

    bool IsPressed();
    // Obsolete form: the event data is not needed.
    bool IsPressed(BaseEventInfo* data) { return (void)data, IsPressed(); }
    static constexpr const char* kIsPressedObsoleteText = "Is Pressed no longer requires eventData";
    bool IsHighlightedBy(BaseEventInfo* data);
    Selectable* NeighbourInDirection(Vector3 direction);

    // Hooks of the component base.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnCanvasGroupChanged();
    void OnDidApplyAnimationProperties();

    // State refresh: the stored state, shown as Disabled while not interactable.
    void RefreshTransition(bool instant);
    void UpdateState(BaseEventInfo* data);
    void EvaluateAndRefresh(BaseEventInfo* data);
    void TintTo(Color color, bool instant);
    void SwapSprite(Sprite* sprite);
    void FireTrigger(tressel::String* name);
    void MoveSelectionTo(BaseEventInfo* data, Selectable* target);

    // Dispatch through the managed slots, for this object's class.
    bool CallIsInteractable();
    void CallResetStateInstantly();
    void CallApplyStateTransition(VisualState state, bool instant);
    Selectable* CallNeighbourOnLeft();
    Selectable* CallNeighbourOnRight();
    Selectable* CallNeighbourOnUp();
    Selectable* CallNeighbourOnDown();

    // The point on the rect's edge in direction d (d scaled so its larger component is 1).
    static Vector3 PointOnRectEdge(RectTransform* rect, Vector2 d);
};

namespace detail
{
void LinkSelectable();
}
} // namespace MovraEngine::UI
