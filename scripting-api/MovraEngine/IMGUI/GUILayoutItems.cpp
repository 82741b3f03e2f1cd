// Measuring and placing of automatic GUI layout. Two modes decide where the items' outer
// margins go: a styled container (or one whose pad flag is set for that direction) keeps
// them inside, as the larger of its padding and the margins; a styleless one passes them
// up as its own margin, to collapse with its neighbours one level up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;
using LayoutOptions = tressel::ArrayOf<tressel::Object*>;

// Number of leading spaces for the text dump. ContainerToString raises it by 4 around its children
// and lowers it again, so every nesting level reads the same shared value instead of passing a
// depth along.
int32_t GUILayoutItem::indent = 0;
// Marks spacer items by identity: IsSpace compares an item's style pointer with this one. It stays
// null until get_spaceStyle is first called, and until then no item counts as a space.
GUIStyle* GUILayoutUtility::s_SpaceStyle = nullptr;

namespace
{
// The kind number selects the case in ItemTakeOptions and ContainerTakeOptions, and with it the
// type that the boxed value must have: float for 0 to 5, int32_t for 6, 7 and 13.
ClassDef<GUILayoutOption> s_GUILayoutOption(kEngineImageName, "MovraEngine", "GUILayoutOption",
                                            [](ClassBuilder<GUILayoutOption>& c) {
    c.Field("kind", &GUILayoutOption::kind, tressel::kFieldPrivate);
    c.Field("value", &GUILayoutOption::value, tressel::kFieldPrivate);
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<GUILayoutItem> s_GUILayoutItem(kEngineImageName, "MovraEngine", "GUILayoutItem",
                                        [](ClassBuilder<GUILayoutItem>& c) {
    c.Field("minWidth", &GUILayoutItem::minWidth);
    c.Field("maxWidth", &GUILayoutItem::maxWidth);
    c.Field("minHeight", &GUILayoutItem::minHeight);
    c.Field("maxHeight", &GUILayoutItem::maxHeight);
    c.Field("rect", &GUILayoutItem::rect);
    c.Field("stretchWidth", &GUILayoutItem::stretchWidth);
    c.Field("stretchHeight", &GUILayoutItem::stretchHeight);
    c.Field("m_Style", &GUILayoutItem::m_Style, tressel::kFieldPrivate);
    c.StaticField("indent", &GUILayoutItem::indent);
    // Construct is overloaded, so the cast has to name the exact signature; a bare member pointer
    // would be ambiguous as a template argument.
    c.Constructor<static_cast<void (GUILayoutItem::*)(float, float, float, float, GUIStyle*)>(
        &GUILayoutItem::Construct)>();
    c.Constructor<static_cast<void (GUILayoutItem::*)(float, float, float, float, GUIStyle*, LayoutOptions*)>(
        &GUILayoutItem::Construct)>();
    c.Method<&GUILayoutItem::get_style>("get_style");
    c.Method<&GUILayoutItem::set_style>("set_style");
    // The strings are what LayoutSlot searches for, so they must match the names passed by the
    // dispatchers such as GUILayoutItem::MeasureWidth. The Item... functions are the base bodies
    // behind those names.
    c.Virtual<&GUILayoutItem::ItemMargin>("get_margin");
    c.Virtual<&GUILayoutItem::ItemMeasureWidth>("MeasureWidth");
    c.Virtual<&GUILayoutItem::ItemMeasureHeight>("MeasureHeight");
    c.Virtual<&GUILayoutItem::ItemPlaceHorizontally>("PlaceHorizontally");
    c.Virtual<&GUILayoutItem::ItemPlaceVertically>("PlaceVertically");
    c.Virtual<&GUILayoutItem::ItemTakeStyle>("TakeStyle");
    c.Virtual<&GUILayoutItem::ItemTakeOptions>("TakeOptions");
    c.Virtual<&GUILayoutItem::ItemToString>("ToString");
});

// Stands after s_GUILayoutItem because that is its base: static objects in one source file are
// constructed in the order they are written. The same holds for the derived classes below.
ClassDef<GUILayoutContainer, GUILayoutItem> s_GUILayoutContainer(kEngineImageName, "MovraEngine", "GUILayoutContainer",
                                                                 [](ClassBuilder<GUILayoutContainer>& c) {
    c.Field("items", &GUILayoutContainer::items);
    c.Field("isVertical", &GUILayoutContainer::isVertical);
    c.Field("placeFromZero", &GUILayoutContainer::placeFromZero);
    c.Field("spacing", &GUILayoutContainer::spacing);
    c.Field("windowID", &GUILayoutContainer::windowID);
    c.Field("windowGroup", &GUILayoutContainer::windowGroup);
    c.Field("cursor", &GUILayoutContainer::cursor);
    c.Field("stretchSumX", &GUILayoutContainer::stretchSumX);
    c.Field("stretchSumY", &GUILayoutContainer::stretchSumY);
    c.Field("padWidth", &GUILayoutContainer::padWidth);
    c.Field("padHeight", &GUILayoutContainer::padHeight);
    c.Field("innerMinWidth", &GUILayoutContainer::innerMinWidth);
    c.Field("innerMaxWidth", &GUILayoutContainer::innerMaxWidth);
    c.Field("innerMinHeight", &GUILayoutContainer::innerMinHeight);
    c.Field("innerMaxHeight", &GUILayoutContainer::innerMaxHeight);
    c.Field("margin", &GUILayoutContainer::m_Margin);
    c.Constructor<&GUILayoutContainer::Construct>();
    c.Method<&GUILayoutContainer::RewindCursor>("RewindCursor");
    c.Method<&GUILayoutContainer::NextItem>("NextItem");
    c.Method<&GUILayoutContainer::AddItem>("AddItem");
    c.Virtual<&GUILayoutContainer::ContainerMargin>("get_margin");
    c.Virtual<&GUILayoutContainer::ContainerMeasureWidth>("MeasureWidth");
    c.Virtual<&GUILayoutContainer::ContainerMeasureHeight>("MeasureHeight");
    c.Virtual<&GUILayoutContainer::ContainerPlaceHorizontally>("PlaceHorizontally");
    c.Virtual<&GUILayoutContainer::ContainerPlaceVertically>("PlaceVertically");
    c.Virtual<&GUILayoutContainer::ContainerTakeStyle>("TakeStyle");
    c.Virtual<&GUILayoutContainer::ContainerTakeOptions>("TakeOptions");
    c.Virtual<&GUILayoutContainer::ContainerToString>("ToString");
});

// Replaces the two measuring methods only. Margin, placing, style and options stay those of
// GUILayoutItem.
ClassDef<GUIWrappedItem, GUILayoutItem> s_GUIWrappedItem(kEngineImageName, "MovraEngine", "GUIWrappedItem",
                                                         [](ClassBuilder<GUIWrappedItem>& c) {
    c.Field("wrappedContent", &GUIWrappedItem::wrappedContent, tressel::kFieldPrivate);
    c.Field("optionMinHeight", &GUIWrappedItem::optionMinHeight, tressel::kFieldPrivate);
    c.Field("optionMaxHeight", &GUIWrappedItem::optionMaxHeight, tressel::kFieldPrivate);
    c.Constructor<&GUIWrappedItem::Construct>();
    c.Virtual<&GUIWrappedItem::WrappedMeasureWidth>("MeasureWidth");
    c.Virtual<&GUIWrappedItem::WrappedMeasureHeight>("MeasureHeight");
});

ClassDef<GUIScrollContainer, GUILayoutContainer> s_GUIScrollContainer(
    kEngineImageName, "MovraEngine", "GUIScrollContainer", [](ClassBuilder<GUIScrollContainer>& c) {
    c.Field("fitMinWidth", &GUIScrollContainer::fitMinWidth);
    c.Field("fitMaxWidth", &GUIScrollContainer::fitMaxWidth);
    c.Field("fitMinHeight", &GUIScrollContainer::fitMinHeight);
    c.Field("fitMaxHeight", &GUIScrollContainer::fitMaxHeight);
    c.Field("viewWidth", &GUIScrollContainer::viewWidth);
    c.Field("viewHeight", &GUIScrollContainer::viewHeight);
    c.Field("scrollsX", &GUIScrollContainer::scrollsX);
    c.Field("scrollsY", &GUIScrollContainer::scrollsY);
    c.Field("showsBarX", &GUIScrollContainer::showsBarX);
    c.Field("showsBarY", &GUIScrollContainer::showsBarY);
    c.Field("barStyleX", &GUIScrollContainer::barStyleX);
    c.Field("barStyleY", &GUIScrollContainer::barStyleY);
    c.Constructor<&GUIScrollContainer::ConstructScroll>();
    c.Virtual<&GUIScrollContainer::ScrollMeasureWidth>("MeasureWidth");
    c.Virtual<&GUIScrollContainer::ScrollMeasureHeight>("MeasureHeight");
    c.Virtual<&GUIScrollContainer::ScrollPlaceHorizontally>("PlaceHorizontally");
    c.Virtual<&GUIScrollContainer::ScrollPlaceVertically>("PlaceVertically");
});

// The base slot of a layout virtual, found once by name and parameter count.
tressel::Method* LayoutSlot(tressel::Method*& slot, const char* name, int count)
{
    // The search is limited to GUILayoutItem itself, so the cache holds the base declaration and
    // suits items of every class. CallLayoutVirtual picks the override afterwards, for each
    // object.
    if (slot == nullptr)
        slot = tressel::FindMethod(tressel::ClassOf<GUILayoutItem>(), name, count,
                                   tressel::kFindInstanceOnly | tressel::kFindThisClassOnly)
                   .method;
    return slot;
}

// Calls the override that belongs to the object's runtime class. The parameter count for the
// lookup comes from the number of arguments passed, so a dispatcher must pass exactly as many as
// the registered method takes. Void methods use the same path and their callers ignore the result.
template <class... A>
tressel::Object* CallLayoutVirtual(GUILayoutItem* self, tressel::Method*& slot, const char* name, A... arguments)
{
    tressel::Method* base = LayoutSlot(slot, name, static_cast<int>(sizeof...(A)));
    tressel::MethodHandle handle = tressel::VirtualMethodFor(self, tressel::MethodHandle{base, nullptr});
    return tressel::Call(handle.method, self, arguments...);
}

// One cache for each virtual, null until its first call. Two virtuals must not share one, because
// the name is looked up only while the cache is empty.
tressel::Method* s_MarginSlot = nullptr;
tressel::Method* s_MeasureWidthSlot = nullptr;
tressel::Method* s_MeasureHeightSlot = nullptr;
tressel::Method* s_PlaceHorizontallySlot = nullptr;
tressel::Method* s_PlaceVerticallySlot = nullptr;
tressel::Method* s_TakeStyleSlot = nullptr;
tressel::Method* s_TakeOptionsSlot = nullptr;
tressel::Method* s_ToStringSlot = nullptr;

// The type must match exactly: a boxed int32_t raises an invalid cast instead of being converted,
// and so does null. The read below relies on the raise not returning.
float OptionFloat(tressel::Object* value)
{
    if (value == nullptr || tressel::ObjectClass(value) != tressel::ClassOf<float>())
        tressel::RaiseInvalidCast(value == nullptr ? nullptr : tressel::ObjectClass(value), tressel::ClassOf<float>());
    return *static_cast<float*>(tressel::Unbox(value));
}

int32_t OptionInt(tressel::Object* value)
{
    if (value == nullptr || tressel::ObjectClass(value) != tressel::ClassOf<int32_t>())
        tressel::RaiseInvalidCast(value == nullptr ? nullptr : tressel::ObjectClass(value),
                                  tressel::ClassOf<int32_t>());
    return *static_cast<int32_t*>(tressel::Unbox(value));
}

// The index isn't checked here; both callers loop below options->length. A null entry or an object
// of another class raises an invalid cast.
GUILayoutOption* OptionAt(LayoutOptions* options, int32_t index)
{
    tressel::Object* option = options->Items()[index];
    if (option == nullptr || !tressel::IsInstanceOf(option, tressel::ClassOf<GUILayoutOption>()))
        tressel::RaiseInvalidCast(option == nullptr ? nullptr : tressel::ObjectClass(option),
                                  tressel::ClassOf<GUILayoutOption>());
    return static_cast<GUILayoutOption*>(option);
}

// Compares identity, not content: a style with the same values as the none style still counts as a
// style, and its container keeps the margins inside.
bool IsNoneStyle(GUIStyle* style) { return style == GUIStyle::get_none(); }

// One direction of a container: the measure and place steps are written once and read
// their fields through this view (width: left/right, height: top/bottom).
struct LayoutAxis
{
    // True for the horizontal direction, false for the vertical one. Each accessor below chooses
    // its field by it, so one pass never touches the other direction's fields.
    bool width;

    float& Min(GUILayoutItem* item) const { return width ? item->minWidth : item->minHeight; }
    float& Max(GUILayoutItem* item) const { return width ? item->maxWidth : item->maxHeight; }
    int32_t& Stretch(GUILayoutItem* item) const { return width ? item->stretchWidth : item->stretchHeight; }
    int32_t Lead(RectOffset* offset) const { return width ? offset->get_left() : offset->get_top(); }
    int32_t Trail(RectOffset* offset) const { return width ? offset->get_right() : offset->get_bottom(); }
    int32_t Both(RectOffset* offset) const { return width ? offset->get_horizontal() : offset->get_vertical(); }
    void SetLead(RectOffset* offset, int32_t v) const { width ? offset->set_left(v) : offset->set_top(v); }
    void SetTrail(RectOffset* offset, int32_t v) const { width ? offset->set_right(v) : offset->set_bottom(v); }
    float Fixed(GUIStyle* style) const { return width ? style->get_fixedWidth() : style->get_fixedHeight(); }
    bool StyleStretches(GUIStyle* style) const { return width ? style->get_stretchWidth() : style->get_stretchHeight(); }
    void Measure(GUILayoutItem* item) const { width ? item->MeasureWidth() : item->MeasureHeight(); }
    void Place(GUILayoutItem* item, float at, float size) const
    {
        width ? item->PlaceHorizontally(at, size) : item->PlaceVertically(at, size);
    }
    // Whether the container stacks its items along this direction.
    bool Along(GUILayoutContainer* c) const { return width ? !c->isVertical : c->isVertical; }
    bool Pad(GUILayoutContainer* c) const { return width ? c->padWidth : c->padHeight; }
    float& InnerMin(GUILayoutContainer* c) const { return width ? c->innerMinWidth : c->innerMinHeight; }
    float& InnerMax(GUILayoutContainer* c) const { return width ? c->innerMaxWidth : c->innerMaxHeight; }
    int32_t& StretchSum(GUILayoutContainer* c) const { return width ? c->stretchSumX : c->stretchSumY; }
};

// Measures the items first and derives the container's limits from them. On entry the container's
// minimum and maximum hold the limits given by options, with zero for none, and the results are
// merged into them. The inner sums are stored for PlaceContainer, so measuring must precede
// placing in the same direction.
void MeasureContainer(GUILayoutContainer* c, const LayoutAxis& axis)
{
    GUIStyle* style = c->m_Style;
    RectOffset* padding = style->get_padding();
    const int32_t count = c->ItemCount();
    if (count == 0)
    {
        // An empty container is exactly as large as its padding. This replaces limits set earlier,
        // and the early return leaves the inner sums and the stretch as they were.
        axis.Min(c) = axis.Max(c) = static_cast<float>(axis.Both(padding));
        return;
    }
    float innerMin = 0.0f;
    float innerMax = 0.0f;
    int32_t stretchSum = 0;
    int32_t lead = 0;
    int32_t trail = 0;
    bool first = true;
    if (!axis.Along(c))
    {
        for (int32_t k = 0; k < count; ++k)
        {
            GUILayoutItem* item = c->ItemAt(k);
            // Must come before the margin is read: a nested container without a style works out
            // its own margin while it is measured.
            axis.Measure(item);
            // A space doesn't widen the container across its stacking direction and has no say in
            // the shared margin, but its stretch is still counted below.
            if (!item->IsSpace())
            {
                RectOffset* m = item->get_margin();
                const int32_t itemLead = axis.Lead(m);
                const int32_t itemTrail = axis.Trail(m);
                if (first)
                {
                    lead = itemLead;
                    trail = itemTrail;
                    first = false;
                }
                else
                {
                    // The smallest margin is the part that all items have in common, so that much
                    // can be handed outwards without losing any item's own distance.
                    lead = std::min(itemLead, lead);
                    trail = std::min(itemTrail, trail);
                }
                // A column's widths count the items' margins; a row's heights are the heights alone.
                const float itemMargins = axis.width ? static_cast<float>(axis.Both(m)) : 0.0f;
                // In a column, an item of 50 with margins 4 and 4 needs 58, and one of 60 with
                // margins 10 and 2 needs 72. The larger, 72, counts.
                innerMin = std::max(innerMin, axis.Min(item) + itemMargins);
                innerMax = std::max(innerMax, axis.Max(item) + itemMargins);
            }
            stretchSum += axis.Stretch(item);
        }
        if (axis.width)
        {
            // The common margins are reported separately, as padding or as the container's own
            // margin, and would otherwise count twice. In the example they are 4 and 2, so the
            // inner width is 72 - 6 = 66.
            innerMin -= static_cast<float>(lead + trail);
            innerMax -= static_cast<float>(lead + trail);
        }
    }
    else
    {
        int32_t last = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            GUILayoutItem* item = c->ItemAt(k);
            axis.Measure(item);
            if (!item->IsSpace())
            {
                RectOffset* m = item->get_margin();
                // Neighbouring margins collapse: a trailing margin of 6 followed by a leading one
                // of 4 gives a gap of 6, not 10. The first item adds no gap, since its leading
                // margin goes into lead after the loop.
                const int32_t gap = first ? 0 : std::max(axis.Lead(m), last);
                innerMin = innerMin + static_cast<float>(gap) + (axis.Min(item) + c->spacing);
                innerMax = innerMax + static_cast<float>(gap) + (axis.Max(item) + c->spacing);
                last = axis.Trail(m);
                first = false;
            }
            else
            {
                // A space adds its bare size. It leaves last alone, so the margins of the items on
                // either side of it still collapse with each other.
                innerMin += axis.Min(item);
                innerMax += axis.Max(item);
            }
            stretchSum += axis.Stretch(item);
        }
        // The loop added the spacing after each item that isn't a space, but it belongs only
        // between items: three items have two gaps.
        innerMin -= c->spacing;
        innerMax -= c->spacing;
        // The lead is that of the very first item, even if it is a space, while the trail is that
        // of the last item that isn't one.
        lead = axis.Lead(c->ItemAt(0)->get_margin());
        trail = last;
    }
    axis.InnerMin(c) = innerMin;
    axis.InnerMax(c) = innerMax;
    axis.StretchSum(c) = stretchSum;

    int32_t padLead = 0;
    int32_t padTrail = 0;
    if (!IsNoneStyle(style) || axis.Pad(c))
    {
        padLead = std::max(axis.Lead(padding), lead);
        padTrail = std::max(axis.Trail(padding), trail);
    }
    else
    {
        // Overwrites the margins that ContainerTakeStyle copied, for this direction only. Across
        // the stacking direction PlaceContainer reads them back to find the outer edges of the
        // items' margins.
        axis.SetLead(c->m_Margin, lead);
        axis.SetTrail(c->m_Margin, trail);
    }
    float& minSize = axis.Min(c);
    float& maxSize = axis.Max(c);
    // An explicit minimum survives if it is larger: with a limit of 100, padding of 4 on both
    // sides and an inner minimum of 66, the result is 100 and not 74. Measuring again without a
    // reset can keep or raise the minimum here, but not lower it.
    minSize = std::max(minSize, (static_cast<float>(padLead) + innerMin) + static_cast<float>(padTrail));
    // A maximum of zero means that no limit was given. The items' stretch is then added to what
    // the container already has from its style and options; with a limit it doesn't stretch at
    // all. As this fills in the maximum, a later measure takes it for a limit unless it is reset
    // to zero first.
    if (maxSize == 0.0f)
    {
        axis.Stretch(c) += stretchSum + (axis.StyleStretches(style) ? 1 : 0);
        maxSize = (static_cast<float>(padLead) + innerMax) + static_cast<float>(padTrail);
    }
    else
    {
        axis.Stretch(c) = 0;
    }
    // If the limits cross, the minimum wins: a maximum of 50 under a minimum of 66 becomes 66.
    maxSize = std::max(maxSize, minSize);
    const float fixed = axis.Fixed(style);
    // Comes last so that a fixed size in the style beats both the content and the option limits.
    // Zero means that the style fixes nothing.
    if (fixed != 0.0f)
    {
        minSize = maxSize = fixed;
        axis.Stretch(c) = 0;
    }
}

// Limits that cross (minimum above maximum) give the minimum below it and the maximum from it up.
float ClampSize(float v, float lo, float hi)
{
    // The order of the tests decides crossed limits. With lo 80 and hi 50, a value of 60 gives 80
    // and a value of 90 gives 50; std::clamp would be undefined there.
    if (v < lo)
        return lo;
    return v > hi ? hi : v;
}

// Hands the given room on to the items. Across the stacking direction each item is offered the
// whole room; along it the room is divided using the inner sums and stretch total from
// MeasureContainer. The container's own rect is set by the callers.
void PlaceContainer(GUILayoutContainer* c, const LayoutAxis& axis, float at, float size)
{
    const int32_t count = c->ItemCount();
    GUIStyle* style = c->m_Style;
    // With placeFromZero the items get positions relative to the container, while its own rect
    // still holds the position it was given.
    float origin = c->placeFromZero ? 0.0f : at;
    if (!axis.Along(c))
    {
        if (IsNoneStyle(style))
        {
            // The width measure put the items' smallest margins into the container's own.
            const float base = origin - static_cast<float>(axis.Lead(c->m_Margin));
            // Undoes the subtraction made while measuring. A container at 100 with size 66 and own
            // margins 4 and 2 gives base 96 and room 72. The item with margins 10 and 2 then
            // starts at 106 and is 60 wide.
            const float room = size + static_cast<float>(axis.Both(c->m_Margin));
            for (int32_t k = 0; k < count; ++k)
            {
                GUILayoutItem* item = c->ItemAt(k);
                RectOffset* m = item->get_margin();
                const float w = room - static_cast<float>(axis.Both(m));
                // An item that stretches takes the whole room, even beyond its maximum; the others
                // are held within their limits.
                axis.Place(item, base + static_cast<float>(axis.Lead(m)),
                           axis.Stretch(item) != 0 ? w : ClampSize(w, axis.Min(item), axis.Max(item)));
            }
        }
        else
        {
            RectOffset* padding = style->get_padding();
            for (int32_t k = 0; k < count; ++k)
            {
                GUILayoutItem* item = c->ItemAt(k);
                RectOffset* m = item->get_margin();
                // Margin and padding overlap instead of adding up: a margin of 3 inside a padding
                // of 8 puts the item 8 from the edge. It is decided for each item, so one with a
                // larger margin sits further in.
                const int32_t leadRoom = std::max(axis.Lead(m), axis.Lead(padding));
                const float w = size - static_cast<float>(std::max(axis.Trail(m), axis.Trail(padding))) -
                                static_cast<float>(leadRoom);
                axis.Place(item, origin + static_cast<float>(leadRoom),
                           axis.Stretch(item) != 0 ? w : ClampSize(w, axis.Min(item), axis.Max(item)));
            }
        }
        return;
    }

    // Only a styled container gives up room at its ends. For a styleless one the outer margins
    // already lie outside the size it was given.
    if (!IsNoneStyle(style))
    {
        RectOffset* padding = style->get_padding();
        int32_t padLead = axis.Lead(padding);
        int32_t padTrail = axis.Trail(padding);
        // An empty container gets here in the horizontal pass, so the end items may be read only
        // after this test.
        if (count > 0)
        {
            padLead = std::max(padLead, axis.Lead(c->ItemAt(0)->get_margin()));
            padTrail = std::max(padTrail, axis.Trail(c->ItemAt(count - 1)->get_margin()));
        }
        origin += static_cast<float>(padLead);
        size -= static_cast<float>(padTrail + padLead);
    }
    const float total = size - c->spacing * static_cast<float>(count - 1);
    const float innerMin = axis.InnerMin(c);
    const float innerMax = axis.InnerMax(c);
    float frac = 0.0f;
    // When all limits coincide there is nothing to interpolate, and the division would be by zero;
    // each item then gets its minimum. Otherwise inner limits of 100 and 200 with a total of 150
    // give 0.5, and an item of 40 to 80 becomes 60.
    if (innerMin != innerMax)
    {
        const float t = (total - innerMin) / (innerMax - innerMin);
        frac = t < 0.0f ? 0.0f : std::min(t, 1.0f);
    }
    const int32_t stretchSum = axis.StretchSum(c);
    // Room beyond the inner maximum is shared by stretch weight. With a total of 260, an inner
    // maximum of 200 and a stretch sum of 3, each unit is worth 20, so an item with weight 2 grows
    // by 40. Without stretching items the rest stays empty.
    const float perStretch =
        (total > innerMax && stretchSum > 0) ? (total - innerMax) / static_cast<float>(stretchSum) : 0.0f;
    int32_t last = 0;
    bool first = true;
    for (int32_t k = 0; k < count; ++k)
    {
        GUILayoutItem* item = c->ItemAt(k);
        // If the room is below the inner minimum, frac is 0 and the items keep their minimum, so
        // they run past the container's end instead of shrinking further.
        const float w = axis.Min(item) + frac * (axis.Max(item) - axis.Min(item)) +
                        perStretch * static_cast<float>(axis.Stretch(item));
        if (!item->IsSpace())
        {
            RectOffset* m = item->get_margin();
            // Must follow the same collapsing rule as MeasureContainer, or the items would no
            // longer fit the measured size. The first item adds nothing, as its margin was dealt
            // with at the container's edge.
            origin += static_cast<float>(std::max(first ? 0 : axis.Lead(m), last));
            last = axis.Trail(m);
            first = false;
        }
        // Position and size are rounded separately. An item at 10.4 with size 5.4 is placed at 10
        // with size 5, and without gaps the next one, at 15.8, lands on 16.
        axis.Place(item, RoundLayoutPixel(origin), RoundLayoutPixel(w));
        // The unrounded size moves on, so rounding errors don't add up along the row.
        origin += w + c->spacing;
    }
}

// Prints at most six significant digits and drops trailing zeros, so 32 characters are enough:
// 12.50 gives 12.5 and 1234567 gives 1.23457e+06.
std::string FormatNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

void AppendRange(std::string& text, const char* label, float from, float to)
{
    text.append(label);
    text.append(FormatNumber(from));
    text.append("..");
    text.append(FormatNumber(to));
}
} // namespace

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
float RoundLayoutPixel(float value)
{
    // The nearest whole number, halves to even; the default rounding mode does exactly that.
    return std::nearbyint(value);
}

// Doesn't check that the boxed value suits the kind. A mismatch only shows as an invalid cast when
// an item takes the option.
GUILayoutOption* GUILayoutOption::New(int32_t kind, tressel::Object* value)
{
    auto* option = static_cast<GUILayoutOption*>(tressel::NewObject(tressel::ClassOf<GUILayoutOption>()));
    option->kind = kind;
    option->value = value;
    return option;
}

GUILayoutOption* GUILayoutOption::NewFloat(int32_t kind, float value)
{
    return New(kind, tressel::Box(tressel::ClassOf<float>(), &value));
}

GUILayoutOption* GUILayoutOption::NewInt(int32_t kind, int32_t value)
{
    return New(kind, tressel::Box(tressel::ClassOf<int32_t>(), &value));
}

GUIStyle* GUILayoutUtility::get_spaceStyle()
{
    if (s_SpaceStyle == nullptr)
        s_SpaceStyle = GUIStyle::New();
    // Done on every call because all spaces share this object: a stretch flag set on it elsewhere
    // lasts no longer than the next call.
    s_SpaceStyle->set_stretchWidth(false);
    return s_SpaceStyle;
}

// --- GUILayoutItem ---

void GUILayoutItem::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style)
{
    rect = Rect();
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    // A null style is replaced by the none style here, because ItemTakeStyle and ItemMargin read
    // through the style. set_style also runs the TakeStyle override of the object's class, so
    // whatever that override uses must already exist.
    set_style(style == nullptr ? GUIStyle::get_none() : style);
}

void GUILayoutItem::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                              LayoutOptions* options)
{
    rect = Rect();
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    // The style goes first, since it sets the stretch flags that the options may then override.
    // This form passes the style on as given, with no replacement for null.
    set_style(style);
    TakeOptions(options);
}

GUILayoutItem* GUILayoutItem::New(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                                  LayoutOptions* options)
{
    auto* item = static_cast<GUILayoutItem*>(tressel::NewObject(tressel::ClassOf<GUILayoutItem>()));
    if (options == nullptr)
        item->Construct(minW, maxW, minH, maxH, style);
    else
        item->Construct(minW, maxW, minH, maxH, style, options);
    return item;
}

// Goes through the virtual TakeStyle, so a container also copies the style's margins. Setting a
// style again recomputes the stretch flags and drops those that came from options.
void GUILayoutItem::set_style(GUIStyle* value)
{
    m_Style = value;
    TakeStyle(value);
}

bool GUILayoutItem::IsSpace() const
{
    // The null test matters before the space style exists: without it an item with no style would
    // equal the null s_SpaceStyle and be taken for a space.
    return m_Style != nullptr && m_Style == GUILayoutUtility::s_SpaceStyle;
}

RectOffset* GUILayoutItem::get_margin()
{
    return static_cast<RectOffset*>(CallLayoutVirtual(this, s_MarginSlot, "get_margin"));
}
void GUILayoutItem::MeasureWidth() { CallLayoutVirtual(this, s_MeasureWidthSlot, "MeasureWidth"); }
void GUILayoutItem::MeasureHeight() { CallLayoutVirtual(this, s_MeasureHeightSlot, "MeasureHeight"); }
void GUILayoutItem::PlaceHorizontally(float x, float width)
{
    CallLayoutVirtual(this, s_PlaceHorizontallySlot, "PlaceHorizontally", x, width);
}
void GUILayoutItem::PlaceVertically(float y, float height)
{
    CallLayoutVirtual(this, s_PlaceVerticallySlot, "PlaceVertically", y, height);
}
void GUILayoutItem::TakeStyle(GUIStyle* style) { CallLayoutVirtual(this, s_TakeStyleSlot, "TakeStyle", style); }
void GUILayoutItem::TakeOptions(LayoutOptions* options)
{
    CallLayoutVirtual(this, s_TakeOptionsSlot, "TakeOptions", options);
}
String* GUILayoutItem::ToString() { return static_cast<String*>(CallLayoutVirtual(this, s_ToStringSlot, "ToString")); }

RectOffset* GUILayoutItem::ItemMargin() { return m_Style->get_margin(); }

void GUILayoutItem::ItemPlaceHorizontally(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutItem::ItemPlaceVertically(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

void GUILayoutItem::ItemTakeStyle(GUIStyle* style)
{
    // A fixed size rules out stretching, whatever the style's flag says. The size itself isn't
    // applied to the limits here.
    stretchWidth = (style->get_fixedWidth() == 0.0f && style->get_stretchWidth()) ? 1 : 0;
    stretchHeight = (style->get_fixedHeight() == 0.0f && style->get_stretchHeight()) ? 1 : 0;
    m_Style = style;
}

// Options apply in array order and a later one wins. Minimum 100 followed by maximum 50 ends as
// 50..50; the other way round it ends as 100..100. Fixed sizes and maximums also clear the
// stretch, while minimums leave it alone.
void GUILayoutItem::ItemTakeOptions(LayoutOptions* options)
{
    if (options == nullptr)
        return;
    for (int32_t k = 0; k < static_cast<int32_t>(options->length); ++k)
    {
        GUILayoutOption* option = OptionAt(options, k);
        switch (option->kind)
        {
        case 0:
            minWidth = maxWidth = OptionFloat(option->value);
            stretchWidth = 0;
            break;
        case 1:
            minHeight = maxHeight = OptionFloat(option->value);
            stretchHeight = 0;
            break;
        case 2:
            minWidth = OptionFloat(option->value);
            // An unset maximum is zero, so a minimum given alone raises the maximum with it: a
            // minimum of 40 yields 40..40.
            if (minWidth > maxWidth)
                maxWidth = minWidth;
            break;
        case 3:
            maxWidth = OptionFloat(option->value);
            if (maxWidth < minWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case 4:
            minHeight = OptionFloat(option->value);
            if (minHeight > maxHeight)
                maxHeight = minHeight;
            break;
        case 5:
            maxHeight = OptionFloat(option->value);
            if (maxHeight < minHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case 6:
            // The number is a weight, not a flag: PlaceContainer gives an item with 2 twice the
            // extra room of an item with 1. Zero turns stretching off.
            stretchWidth = OptionInt(option->value);
            break;
        case 7:
            stretchHeight = OptionInt(option->value);
            break;
        // Other kinds are passed over without an error, because the same array also carries
        // options that only containers read, such as kind 13.
        default:
            break;
        }
    }
    // Catches crossed limits that came from the constructor: 80 and 50 become 80..80. A maximum of
    // zero is left alone because it means unset.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

String* GUILayoutItem::ItemToString()
{
    std::string text(static_cast<size_t>(std::max(indent, 0)), ' ');
    if (m_Style == nullptr)
    {
        text.append("(no style)");
    }
    else
    {
        text.push_back('\'');
        text.append(tressel::StringToUtf8(m_Style->get_name()));
        text.push_back('\'');
    }
    text.push_back(' ');
    text.append(tressel::ClassName(tressel::ObjectClass(this)));
    // Positions are printed as start and end, not as start and size: x 10 with width 50 reads
    // 10..60. The w and h ranges are the limits.
    AppendRange(text, " x ", rect.m_XMin, rect.m_XMin + rect.m_Width);
    AppendRange(text, " y ", rect.m_YMin, rect.m_YMin + rect.m_Height);
    AppendRange(text, " w ", minWidth, maxWidth);
    if (stretchWidth != 0)
        text.append(" (stretch)");
    AppendRange(text, " h ", minHeight, maxHeight);
    if (stretchHeight != 0)
        text.append(" (stretch)");
    return tressel::NewString(text.c_str());
}

// --- GUILayoutContainer ---

void GUILayoutContainer::Construct()
{
    items = tressel::NewList<GUILayoutItem*>();
    isVertical = true;
    placeFromZero = false;
    spacing = 0.0f;
    windowID = -1;
    windowGroup = false;
    cursor = 0;
    stretchSumX = stretchSumY = 100;
    padWidth = padHeight = false;
    innerMinWidth = innerMaxWidth = innerMinHeight = innerMaxHeight = 100.0f;
    // Must exist before the base Construct below, which sets the style and so reaches
    // ContainerTakeStyle, and that writes into m_Margin.
    m_Margin = RectOffset::New(0, 0, 0, 0);
    GUILayoutItem::Construct(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
}

GUILayoutContainer* GUILayoutContainer::New()
{
    auto* container = static_cast<GUILayoutContainer*>(tressel::NewObject(tressel::ClassOf<GUILayoutContainer>()));
    container->Construct();
    return container;
}

// Hands the items out in the order they were added, so later events must ask for them in the same
// sequence as the layout event. Asking for more raises an exception and leaves the cursor where it
// was. The event type in the message is -1 if there is no current event.
GUILayoutItem* GUILayoutContainer::NextItem()
{
    const int32_t count = ItemCount();
    if (cursor >= count)
    {
        const int32_t rawType = Event::s_Current != nullptr ? Event::s_Current->get_rawType() : -1;
        tressel::RaiseArgumentException(
            "GUI layout: item %d asked for, but the layout event recorded only %d here (event type %d)", cursor, count,
            rawType);
    }
    return ItemAt(cursor++);
}

void GUILayoutContainer::AddItem(GUILayoutItem* item) { tressel::ListAdd(items, item); }

void GUILayoutContainer::ContainerMeasureWidth() { MeasureContainer(this, LayoutAxis{true}); }
void GUILayoutContainer::ContainerMeasureHeight() { MeasureContainer(this, LayoutAxis{false}); }

void GUILayoutContainer::ContainerPlaceHorizontally(float x, float width)
{
    // The rect is set here and not in PlaceContainer, so it keeps the given position even when the
    // items are placed from zero.
    rect.m_XMin = x;
    rect.m_Width = width;
    PlaceContainer(this, LayoutAxis{true}, x, width);
}

void GUILayoutContainer::ContainerPlaceVertically(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
    if (ItemCount() == 0)
        return;
    PlaceContainer(this, LayoutAxis{false}, y, height);
}

void GUILayoutContainer::ContainerTakeStyle(GUIStyle* style)
{
    ItemTakeStyle(style);
    // The numbers are copied instead of keeping the style's RectOffset, because MeasureContainer
    // writes to m_Margin. Sharing the object would change the margins of the style for everything
    // that uses it.
    RectOffset* source = style->get_margin();
    m_Margin->set_left(source->get_left());
    m_Margin->set_right(source->get_right());
    m_Margin->set_top(source->get_top());
    m_Margin->set_bottom(source->get_bottom());
}

void GUILayoutContainer::ContainerTakeOptions(LayoutOptions* options)
{
    if (options == nullptr)
        return;
    // The base handles the size and stretch kinds first; the second pass below adds only what
    // concerns containers.
    ItemTakeOptions(options);
    for (int32_t k = 0; k < static_cast<int32_t>(options->length); ++k)
    {
        GUILayoutOption* option = OptionAt(options, k);
        switch (option->kind)
        {
        case 0:
        case 2:
        case 3:
            // Crossed on purpose: a fixed or limited width keeps the height measure padded.
            padHeight = true;
            break;
        case 1:
        case 4:
        case 5:
            // The counterpart of the case above: a fixed or limited height makes the width measure
            // keep its margins inside.
            padWidth = true;
            break;
        case 13:
            spacing = static_cast<float>(OptionInt(option->value));
            break;
        default:
            break;
        }
    }
}

String* GUILayoutContainer::ContainerToString()
{
    // Calls the base body directly for the container's own line. The children go through the
    // virtual ToString, so nested containers print their own blocks.
    std::string text = tressel::StringToUtf8(ItemToString());
    text.append(" inner height ");
    text.append(FormatNumber(innerMinHeight));
    text.append(" {\n");
    indent += 4;
    for (int32_t k = 0; k < ItemCount(); ++k)
    {
        text.append(tressel::StringToUtf8(ItemAt(k)->ToString()));
        text.push_back('\n');
    }
    indent -= 4;
    // The indent is back at this container's level here, which lines the closing brace up with its
    // header line.
    text.append(static_cast<size_t>(std::max(indent, 0)), ' ');
    text.push_back('}');
    return tressel::NewString(text.c_str());
}

// --- GUIScrollContainer ---

namespace
{
// The room a scroll bar takes across the client: a vertical bar its fixed width and left
// margin, a horizontal bar its fixed height and top margin.
float BarRoom(GUIStyle* bar, bool verticalBar)
{
    // Bar styles are read only once a bar is shown, so a missing one stays unnoticed until then
    // and raises a null reference here.
    if (bar == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return verticalBar ? bar->get_fixedWidth() + static_cast<float>(bar->get_margin()->get_left())
                       : bar->get_fixedHeight() + static_cast<float>(bar->get_margin()->get_top());
}

// A scroll container's own minimum after measuring: an explicit limit wins, otherwise it may
// shrink to 32 but no further than it measured.
void ShrinkScrolledLimits(float& least, float& most, int32_t& stretch, float explicitLeast, float explicitMost)
{
    // Content measured at 300 without limits may shrink to 32, content measured at 20 stays at 20,
    // and an explicit minimum of 100 gives 100 in both cases. Zero stands for no explicit limit.
    if (explicitLeast != 0.0f)
        least = explicitLeast;
    else if (least > 32.0f)
        least = 32.0f;
    // An explicit maximum also ends stretching, which the measure may have switched on because it
    // saw the limit cleared.
    if (explicitMost != 0.0f)
    {
        most = explicitMost;
        stretch = 0;
    }
}
} // namespace

void GUIScrollContainer::ConstructScroll()
{
    scrollsX = scrollsY = true;
    GUILayoutContainer::Construct();
}

GUIScrollContainer* GUIScrollContainer::New()
{
    auto* container = static_cast<GUIScrollContainer*>(tressel::NewObject(tressel::ClassOf<GUIScrollContainer>()));
    container->ConstructScroll();
    return container;
}

void GUIScrollContainer::ScrollMeasureWidth()
{
    // The limits are set aside and cleared so that the measure reports what the content wants.
    // Content of 300 under an explicit maximum of 200 gives a fit width of 300 and limits of
    // 32..200. In a direction that doesn't scroll the limits stay in force.
    const float w0 = minWidth;
    const float w1 = maxWidth;
    if (scrollsX)
        minWidth = maxWidth = 0.0f;
    ContainerMeasureWidth();
    fitMinWidth = minWidth;
    fitMaxWidth = maxWidth;
    if (scrollsX)
        ShrinkScrolledLimits(minWidth, maxWidth, stretchWidth, w0, w1);
}

void GUIScrollContainer::ScrollPlaceHorizontally(float x, float width)
{
    // A visible vertical bar takes its room from the width first. With width 200 and a bar of 16
    // the client is 184, so content needing 190 overflows although it would fit without the bar.
    const float clientWidth = showsBarY ? width - BarRoom(barStyleY, true) : width;
    if (scrollsX && clientWidth < fitMinWidth)
    {
        showsBarX = true;
        minWidth = fitMinWidth;
        maxWidth = fitMaxWidth;
        ContainerPlaceHorizontally(x, fitMinWidth);
        // The items were spread over the full content width, but the rect must hold the visible
        // width, which ScrollPlaceVertically reads later. viewWidth keeps the content width.
        rect.m_Width = width;
        viewWidth = fitMinWidth;
        return;
    }
    showsBarX = false;
    if (scrollsX)
    {
        minWidth = fitMinWidth;
        maxWidth = fitMaxWidth;
    }
    ContainerPlaceHorizontally(x, clientWidth);
    rect.m_Width = width;
    viewWidth = clientWidth;
}

void GUIScrollContainer::ScrollMeasureHeight()
{
    const float h0 = minHeight;
    const float h1 = maxHeight;
    if (scrollsY)
        minHeight = maxHeight = 0.0f;
    ContainerMeasureHeight();
    fitMinHeight = minHeight;
    fitMaxHeight = maxHeight;
    // Depends on showsBarX, which the horizontal placing sets, so that has to run first. The bar's
    // height is added after the fit values are stored, so those describe the content alone.
    if (showsBarX)
    {
        const float bar = BarRoom(barStyleX, false);
        minHeight += bar;
        maxHeight += bar;
    }
    if (scrollsY)
        ShrinkScrolledLimits(minHeight, maxHeight, stretchHeight, h0, h1);
}

void GUIScrollContainer::ScrollPlaceVertically(float y, float height)
{
    const float clientHeight = showsBarX ? height - BarRoom(barStyleX, false) : height;
    if (scrollsY && clientHeight < fitMinHeight)
    {
        // If the vertical bar is already shown, the client was narrowed in the horizontal pass.
        // With a horizontal bar the items already lie at their minimum width, which a narrower
        // client wouldn't change.
        if (!showsBarX && !showsBarY)
        {
            // A vertical bar is about to appear: the client narrows, so the widths are placed
            // again and the heights that depend on them measured again.
            viewWidth = std::max(rect.m_Width - BarRoom(barStyleY, true), fitMinWidth);
            const float keep = rect.m_Width;
            // showsBarY is false here and viewWidth is never below fitMinWidth, so this call can't
            // switch the horizontal bar on. With a rect of 200, a bar of 16 and a fit minimum of
            // 150, the items are placed in 184.
            PlaceHorizontally(rect.m_XMin, viewWidth);
            // Refreshes fitMinHeight, which the code below uses, so it has to follow the new
            // widths: text wrapped in a narrower client can be taller.
            MeasureHeight();
            rect.m_Width = keep;
        }
        // Saved only now, so that the limits put back after placing are those of the repeated
        // measure.
        const float savedMin = minHeight;
        const float savedMax = maxHeight;
        minHeight = fitMinHeight;
        maxHeight = fitMaxHeight;
        ContainerPlaceVertically(y, fitMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        // As in the horizontal pass, the rect holds the visible height and viewHeight the height
        // of the content.
        rect.m_Height = height;
        viewHeight = fitMinHeight;
        return;
    }
    if (scrollsY)
    {
        minHeight = fitMinHeight;
        maxHeight = fitMaxHeight;
    }
    ContainerPlaceVertically(y, clientHeight);
    rect.m_Height = height;
    viewHeight = clientHeight;
}

// --- GUIWrappedItem ---

void GUIWrappedItem::Construct(GUIStyle* style, GUIContent* content, LayoutOptions* options)
{
    rect = Rect();
    minWidth = maxWidth = minHeight = maxHeight = 0.0f;
    set_style(style);
    wrappedContent = static_cast<GUIContent*>(tressel::NewObject(tressel::ClassOf<GUIContent>()));
    wrappedContent->Construct(content);
    TakeOptions(options);
    // Kept apart because WrappedMeasureHeight overwrites minHeight and maxHeight. Without these
    // copies a computed height would pass for an explicit limit at the next measure. They must be
    // taken after the options and before the first measure.
    optionMinHeight = minHeight;
    optionMaxHeight = maxHeight;
}

GUIWrappedItem* GUIWrappedItem::New(GUIStyle* style, GUIContent* content, LayoutOptions* options)
{
    auto* item = static_cast<GUIWrappedItem*>(tressel::NewObject(tressel::ClassOf<GUIWrappedItem>()));
    item->Construct(style, content, options);
    return item;
}

void GUIWrappedItem::WrappedMeasureWidth()
{
    // Zero means not yet known. Once both widths are filled in, by options or by an earlier
    // measure, the content isn't measured again.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float least = 0.0f;
    float most = 0.0f;
    m_Style->CalcMinMaxWidth(wrappedContent, least, most);
    if (minWidth == 0.0f)
        minWidth = least;
    if (maxWidth == 0.0f)
        maxWidth = most;
}

// Needs the width from PlaceHorizontally, so the widths must be measured and placed before the
// heights. Unlike the width, the height is worked out again at each call, which lets a scroll
// container repeat it after narrowing its client.
void GUIWrappedItem::WrappedMeasureHeight()
{
    if (optionMinHeight != 0.0f && optionMaxHeight != 0.0f)
        return;
    const float height = m_Style->CalcHeight(wrappedContent, rect.m_Width);
    // Only the missing limit is filled in: a maximum of 80 and a computed height of 55 give
    // 55..80. A minimum given alone has already set both limits in ItemTakeOptions and returns
    // above.
    minHeight = optionMinHeight == 0.0f ? height : optionMinHeight;
    maxHeight = optionMaxHeight == 0.0f ? height : optionMaxHeight;
}

namespace detail
{
// Does nothing when called. A reference to it from another source file makes a linker take this
// object file out of a static library, and with it the registration objects above.
void LinkIMGUILayout() {}
} // namespace detail
} // namespace MovraEngine
