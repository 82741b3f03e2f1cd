#pragma once
// Items and containers of automatic GUI layout. A layout runs over the tree in four steps:
// measure widths bottom-up, place horizontally top-down, measure heights (which may depend
// on the widths just placed), place vertically. The measure and place operations are
// managed virtuals: the public members here dispatch through the object's class, so
// derived containers take part without C++ virtual tables.
#include <cstdint>

#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"

namespace MovraEngine
{
// A caller's size wish: kinds 0..5 carry a boxed float, 6 and 7 a boxed int, 13 an int.
struct GUILayoutOption : tressel::Object
{
    int32_t kind;
    tressel::Object* value;

    static GUILayoutOption* New(int32_t kind, tressel::Object* value);
    static GUILayoutOption* NewFloat(int32_t kind, float value);
    static GUILayoutOption* NewInt(int32_t kind, int32_t value);
};

// Whole pixels: the nearest whole number, an exact half to the even neighbour.
float RoundLayoutPixel(float value);

struct GUILayoutItem : tressel::Object
{
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* m_Style;

    // Indentation of the debug text.
    static int32_t indent;

    void Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style);
    void Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                   tressel::ArrayOf<tressel::Object*>* options);
    static GUILayoutItem* New(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                              tressel::ArrayOf<tressel::Object*>* options = nullptr);

    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* value);

    // Dispatch to the override of the object's class.
    RectOffset* get_margin();
    void MeasureWidth();
    void MeasureHeight();
    void PlaceHorizontally(float x, float width);
    void PlaceVertically(float y, float height);
    void TakeStyle(GUIStyle* style);
    void TakeOptions(tressel::ArrayOf<tressel::Object*>* options);
    tressel::String* ToString();

    // The item's own bodies.
    RectOffset* ItemMargin();
    void ItemMeasureWidth() {}
    void ItemMeasureHeight() {}
    void ItemPlaceHorizontally(float x, float width);
    void ItemPlaceVertically(float y, float height);
    void ItemTakeStyle(GUIStyle* style);
    void ItemTakeOptions(tressel::ArrayOf<tressel::Object*>* options);
    tressel::String* ItemToString();

    // A space is an item whose style is the layout's space style (by reference).
    bool IsSpace() const;
};

struct GUILayoutContainer : GUILayoutItem
{
    tressel::List<GUILayoutItem*>* items;
    bool isVertical;
    bool placeFromZero;
    float spacing;
    int32_t windowID;
    bool windowGroup;
    int32_t cursor;
    int32_t stretchSumX;
    int32_t stretchSumY;
    bool padWidth;
    bool padHeight;
    float innerMinWidth;
    float innerMaxWidth;
    float innerMinHeight;
    float innerMaxHeight;
    RectOffset* m_Margin;

    void Construct();
    static GUILayoutContainer* New();

    void RewindCursor() { cursor = 0; }
    // The item at the cursor, then the cursor moves on; past the last item ArgumentException.
    GUILayoutItem* NextItem();
    void AddItem(GUILayoutItem* item);
    int32_t ItemCount() const { return items == nullptr ? 0 : items->size; }
    GUILayoutItem* ItemAt(int32_t index) const { return items->items->Items()[index]; }

    RectOffset* ContainerMargin() { return m_Margin; }
    void ContainerMeasureWidth();
    void ContainerMeasureHeight();
    void ContainerPlaceHorizontally(float x, float width);
    void ContainerPlaceVertically(float y, float height);
    void ContainerTakeStyle(GUIStyle* style);
    void ContainerTakeOptions(tressel::ArrayOf<tressel::Object*>* options);
    tressel::String* ContainerToString();
};
// The item of a control whose text wraps: its width range comes from its content, its height
// only after the horizontal placement, from the width it was given.
struct GUIWrappedItem : GUILayoutItem
{
    // A private copy: the shared temporary content is refilled by later controls.
    GUIContent* wrappedContent;
    float optionMinHeight;
    float optionMaxHeight;

    void Construct(GUIStyle* style, GUIContent* content, tressel::ArrayOf<tressel::Object*>* options);
    static GUIWrappedItem* New(GUIStyle* style, GUIContent* content, tressel::ArrayOf<tressel::Object*>* options);

    void WrappedMeasureWidth();
    void WrappedMeasureHeight();
};
// A container that may be smaller than its items: it keeps their measured extent as its
// client size and, per direction it scrolls in, lets its own size shrink, leaving room for a
// scroll bar when the client does not fit. Only callers that pass its class make one.
struct GUIScrollContainer : GUILayoutContainer
{
    float fitMinWidth;
    float fitMaxWidth;
    float fitMinHeight;
    float fitMaxHeight;
    float viewWidth;
    float viewHeight;
    bool scrollsX;
    bool scrollsY;
    bool showsBarX;
    bool showsBarY;
    GUIStyle* barStyleX;
    GUIStyle* barStyleY;

    void ConstructScroll();
    static GUIScrollContainer* New();

    void ScrollMeasureWidth();
    void ScrollMeasureHeight();
    void ScrollPlaceHorizontally(float x, float width);
    void ScrollPlaceVertically(float y, float height);
};
} // namespace MovraEngine

namespace MovraEngine
{
// Controls without rectangles: in the layout event each only reserves room; in later events
// of the sequence the same calls in the same order receive the rectangles laid out for them.
struct GUILayout : tressel::Object
{
    static void Label(tressel::String* text, tressel::ArrayOf<tressel::Object*>* options);
    static void Label(Texture* image, tressel::ArrayOf<tressel::Object*>* options);
    static void Label(GUIContent* content, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static bool Button(tressel::String* text, tressel::ArrayOf<tressel::Object*>* options);
    static void Space(float pixels);
    static void FillSpace();
    static void BeginHorizontal(tressel::ArrayOf<tressel::Object*>* options);
    static void BeginHorizontal(GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static void EndHorizontal();
    static void BeginVertical(tressel::ArrayOf<tressel::Object*>* options);
    static void BeginVertical(GUIContent* content, GUIStyle* style, tressel::ArrayOf<tressel::Object*>* options);
    static void EndVertical();
    static GUILayoutOption* FixedWidth(float width);
    static GUILayoutOption* FixedHeight(float height);
    static GUILayoutOption* StretchWidth(bool stretch);
    static GUILayoutOption* StretchHeight(bool stretch);
};
} // namespace MovraEngine
