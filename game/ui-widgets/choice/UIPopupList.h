#pragma once
// A button that opens a drop-down list of text items below or above itself and keeps the
// chosen item as its value. The drop-down (background, highlight and one label per item,
// each wired back through an event listener) is built on every opening and destroyed on
// closing; the arrow keys move the choice while it is open.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
struct UIPanel;
struct UIPopupList;

// What an item label's listener carries: the item's text and its place in the list.
struct UIPopupListItemEntry : tressel::Object
{
    tressel::Object* text;
    int32_t index;

    static UIPopupListItemEntry* New(tressel::Object* text, int32_t index);
};

// Moves the highlight's tween end along with the highlighted label while the tween runs.
struct UIPopupListHighlightRoutine : tressel::Object
{
    UIPopupList* owner;
    int32_t step;
    MovraEngine::MovraBehaviour* tween;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    void Reset();
};

struct UIPopupList : MovraEngine::MovraBehaviour
{
    enum Position : int32_t
    {
        Auto = 0,
        Above = 1,
        Below = 2,
    };
    // The old selection callback, taking the selected text.
    struct SelectionChanged : tressel::MulticastDelegate
    {
    };

    UIAtlas* atlas;
    UIFont* bitmapFont;
    MovraEngine::Font* trueTypeFont;
    int32_t fontSize;
    int32_t fontStyle;
    tressel::String* backgroundSprite;
    tressel::String* highlightSprite;
    int32_t position;
    int32_t alignment;
    tressel::List<tressel::String*>* items;
    MovraEngine::Vector2 padding;
    MovraEngine::Color textColor;
    MovraEngine::Color backgroundColor;
    MovraEngine::Color highlightColor;
    bool isAnimated;
    bool isLocalized;
    EventDelegate::List* onChange;
    tressel::String* selectedItem;
    int32_t selectedIndex;
    UIPanel* panel;
    MovraEngine::GameObject* dropDownRoot;
    UISprite* background;
    UISprite* highlight;
    UILabel* highlightedLabel;
    tressel::List<UILabel*>* labelList;
    float backgroundBorder;
    MovraEngine::GameObject* eventReceiver;
    tressel::String* functionName;
    float legacyTextScale;
    UIFont* legacyFont;
    UILabel* legacyTextLabel;
    SelectionChanged* legacySelectionCallback;
    bool useDynamicFont;
    bool tweening;

    static UIPopupList* current;

    void Ctor();

    tressel::String* get_value() { return selectedItem; }
    void set_value(tressel::String* value);
    int32_t get_selectedIndex() { return selectedIndex; }
    void set_selectedIndex(int32_t value) { selectedIndex = value; }
    bool get_isOpen();
    bool get_isValid();
    tressel::Object* get_font();
    void set_font(tressel::Object* value);
    SelectionChanged* get_onSelectionChange() { return legacySelectionCallback; }
    void set_onSelectionChange(SelectionChanged* value) { legacySelectionCallback = value; }
    int32_t get_activeFontSize();
    float get_activeFontScale();
    bool get_handleEvents();
    void set_handleEvents(bool value);

    void TriggerCallbacks();
    void Close();
    void Highlight(UILabel* label, bool instant);
    void Select(UILabel* label, bool instant);
    // Where the highlight sits over the highlighted label (zero when either is missing).
    MovraEngine::Vector3 GetHighlightPosition();
    // Builds the drop-down (the click message).
    void Open();

    // Engine and input messages.
    void OnEnable();
    void OnValidate();
    void Start();
    void OnLocalize();
    void OnClick() { Open(); }
    void OnKey(int32_t key);
    void OnSelect(bool isSelected);

    // The item labels' listener callbacks.
    void OnItemHover(MovraEngine::GameObject* gameObject, bool isOver);
    void OnItemPress(MovraEngine::GameObject* gameObject, bool isPressed);
    void OnItemClick(MovraEngine::GameObject* gameObject);

private:
    void AnimateColor(UIWidget* widget);
    void AnimatePosition(UIWidget* widget, bool placeAbove, float bottom);
    void AnimateScale(UIWidget* widget, bool placeAbove, float bottom);
    void Animate(UIWidget* widget, bool placeAbove, float bottom);
    UISprite* AddDropDownSprite(tressel::String* spriteName);
};

// Texts of the popup list.
inline constexpr const char* kPopupFunctionName = "OnSelectionChange";
inline constexpr const char* kPopupDropDownName = "Drop-down List";

namespace detail
{
void LinkUIPopupList();
}
} // namespace XUI
