/*
 * Measures and places the children of horizontal, vertical and grid groups. The horizontal input
 * pass collects the children that take part, and the later passes reuse that list, so it has to
 * run first. An input pass stores the group's minimum, preferred and flexible totals for one axis,
 * and the drive pass of a linear group for that axis reads them back to divide the real size.
 * Width must be settled before the vertical input, because a free grid derives its row count from
 * it. Setters and enable or disable events do no layout themselves but request a rebuild.
 */
#include "scripting-api/UI/Layout/LayoutGroups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<GridCorner> s_GridCorner(kUIImageName, kUINamespace, "GridLayoutGroup/Corner");
ClassDef<GridAxis> s_GridAxis(kUIImageName, kUINamespace, "GridLayoutGroup/Axis");
ClassDef<GridConstraint> s_GridConstraint(kUIImageName, kUINamespace, "GridLayoutGroup/Constraint");

// The base registers as both a size provider and a driver of children: a group reports its own
// size upward and arranges what is below it, which is what lets groups nest.
ClassDef<UILayoutComponent, UIComponentBase> s_UILayoutComponent(kUIImageName, kUINamespace, "LayoutGroup",
                                                                 [](ClassBuilder<UILayoutComponent>& c) {
    c.Implements<LayoutSizeProvider>();
    c.Implements<ChildLayoutDriver>();
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    // State that the layout passes or the rect lookup fill in again, so it is kept out of
    // serialized data.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_Padding", &UILayoutComponent::padding, kPrivate).Attribute<SerializeField>();
    // "m_Alignment" was this field's earlier name.
    c.Field("m_ChildAlignment", &UILayoutComponent::childAlignment, kPrivate).Attribute<SerializeField>().FormerlySerializedAs("m_Alignment");
    c.Field("m_Rect", &UILayoutComponent::cachedRect, kState);
    c.Field("m_TotalMinSize", &UILayoutComponent::totalMinSize, kState);
    c.Field("m_TotalPreferredSize", &UILayoutComponent::totalPreferredSize, kState);
    c.Field("m_TotalFlexibleSize", &UILayoutComponent::totalFlexibleSize, kState);
    c.Field("m_RectChildren", &UILayoutComponent::rectChildren, kState);
    c.Constructor<&UILayoutComponent::Construct>();
    c.Method<&UILayoutComponent::get_padding>("get_padding");
    c.Method<&UILayoutComponent::set_padding>("set_padding");
    c.Method<&UILayoutComponent::get_childAlignment>("get_childAlignment");
    c.Method<&UILayoutComponent::set_childAlignment>("set_childAlignment");
    c.Method<&UILayoutComponent::get_rectChildren>("get_rectChildren");
    c.Method<&UILayoutComponent::get_minWidth>("get_minWidth");
    c.Method<&UILayoutComponent::get_preferredWidth>("get_preferredWidth");
    c.Method<&UILayoutComponent::get_flexibleWidth>("get_flexibleWidth");
    c.Method<&UILayoutComponent::get_minHeight>("get_minHeight");
    c.Method<&UILayoutComponent::get_preferredHeight>("get_preferredHeight");
    c.Method<&UILayoutComponent::get_flexibleHeight>("get_flexibleHeight");
    c.Method<&UILayoutComponent::get_sizePriority>("get_sizePriority");
    // The horizontal input has a body here because collecting the children is common to all
    // groups; the three abstract passes depend on the kind of group.
    c.Virtual<&UILayoutComponent::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Abstract<void()>("ComputeVerticalInput");
    c.Abstract<void()>("DriveHorizontal");
    c.Abstract<void()>("DriveVertical");
    // Several methods are registered under names that differ from the C++ ones, here
    // SetLayoutInputForAxis for SetAxisTotals. A search by script name has to go through this
    // table.
    c.Method<&UILayoutComponent::SetAxisTotals>("SetLayoutInputForAxis");
    c.Method<&UILayoutComponent::StartOffset>("GetStartOffset");
    c.Method<&UILayoutComponent::PlaceChild>("SetChildAlongAxis");
    c.Method<&UILayoutComponent::IsRootGroup>("get_isRootLayoutGroup");
    c.Method<&UILayoutComponent::SetDirty>("SetDirty");
    c.Virtual<&UILayoutComponent::OnEnable>("OnEnable");
    c.Virtual<&UILayoutComponent::OnDisable>("OnDisable");
    c.Virtual<&UILayoutComponent::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
    c.Virtual<&UILayoutComponent::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
    c.Method<&UILayoutComponent::OnTransformChildrenChanged>("OnTransformChildrenChanged");
}, tressel::kTypePublic | tressel::kTypeAbstract);

// Still abstract: it supplies the two axis routines, and the horizontal and vertical groups pick
// the arguments for them.
ClassDef<LinearLayoutGroup, UILayoutComponent> s_LinearLayoutGroup(kUIImageName, kUINamespace,
                                                                   "HorizontalOrVerticalLayoutGroup",
                                                                   [](ClassBuilder<LinearLayoutGroup>& c) {
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_Spacing", &LinearLayoutGroup::spacing, kPrivate).Attribute<SerializeField>();
    c.Field("m_ChildForceExpandWidth", &LinearLayoutGroup::expandChildWidth, kPrivate).Attribute<SerializeField>();
    c.Field("m_ChildForceExpandHeight", &LinearLayoutGroup::expandChildHeight, kPrivate).Attribute<SerializeField>();
    c.Constructor<&LinearLayoutGroup::Construct>();
    c.Method<&LinearLayoutGroup::get_spacing>("get_spacing");
    c.Method<&LinearLayoutGroup::set_spacing>("set_spacing");
    c.Method<&LinearLayoutGroup::get_childForceExpandWidth>("get_childForceExpandWidth");
    c.Method<&LinearLayoutGroup::set_childForceExpandWidth>("set_childForceExpandWidth");
    c.Method<&LinearLayoutGroup::get_childForceExpandHeight>("get_childForceExpandHeight");
    c.Method<&LinearLayoutGroup::set_childForceExpandHeight>("set_childForceExpandHeight");
    c.Method<&LinearLayoutGroup::ComputeAlongAxis>("CalcAlongAxis");
    c.Method<&LinearLayoutGroup::PlaceAlongAxis>("SetChildrenAlongAxis");
}, tressel::kTypePublic | tressel::kTypeAbstract);

ClassDef<HorizontalLayoutGroup, LinearLayoutGroup> s_HorizontalLayoutGroup(kUIImageName, kUINamespace,
                                                                           "HorizontalLayoutGroup",
                                                                           [](ClassBuilder<HorizontalLayoutGroup>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Horizontal Layout Group", 150);
    c.Constructor<&HorizontalLayoutGroup::Construct>();
    c.Virtual<&HorizontalLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Virtual<&HorizontalLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput");
    c.Virtual<&HorizontalLayoutGroup::DriveHorizontal>("DriveHorizontal");
    c.Virtual<&HorizontalLayoutGroup::DriveVertical>("DriveVertical");
});

ClassDef<VerticalLayoutGroup, LinearLayoutGroup> s_VerticalLayoutGroup(kUIImageName, kUINamespace,
                                                                       "VerticalLayoutGroup",
                                                                       [](ClassBuilder<VerticalLayoutGroup>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Vertical Layout Group", 151);
    c.Constructor<&VerticalLayoutGroup::Construct>();
    c.Virtual<&VerticalLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Virtual<&VerticalLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput");
    c.Virtual<&VerticalLayoutGroup::DriveHorizontal>("DriveHorizontal");
    c.Virtual<&VerticalLayoutGroup::DriveVertical>("DriveVertical");
});

ClassDef<GridLayoutGroup, UILayoutComponent> s_GridLayoutGroup(kUIImageName, kUINamespace, "GridLayoutGroup",
                                                               [](ClassBuilder<GridLayoutGroup>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Grid Layout Group", 152);
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_StartCorner", &GridLayoutGroup::startCorner, kPrivate).Attribute<SerializeField>();
    c.Field("m_StartAxis", &GridLayoutGroup::startAxis, kPrivate).Attribute<SerializeField>();
    c.Field("m_CellSize", &GridLayoutGroup::cellSize, kPrivate).Attribute<SerializeField>();
    c.Field("m_Spacing", &GridLayoutGroup::spacing, kPrivate).Attribute<SerializeField>();
    c.Field("m_Constraint", &GridLayoutGroup::constraint, kPrivate).Attribute<SerializeField>();
    c.Field("m_ConstraintCount", &GridLayoutGroup::fixedCount, kPrivate).Attribute<SerializeField>();
    c.Constructor<&GridLayoutGroup::Construct>();
    c.Method<&GridLayoutGroup::get_startCorner>("get_startCorner");
    c.Method<&GridLayoutGroup::set_startCorner>("set_startCorner");
    c.Method<&GridLayoutGroup::get_startAxis>("get_startAxis");
    c.Method<&GridLayoutGroup::set_startAxis>("set_startAxis");
    c.Method<&GridLayoutGroup::get_cellSize>("get_cellSize");
    c.Method<&GridLayoutGroup::set_cellSize>("set_cellSize");
    c.Method<&GridLayoutGroup::get_spacing>("get_spacing");
    c.Method<&GridLayoutGroup::set_spacing>("set_spacing");
    c.Method<&GridLayoutGroup::get_constraint>("get_constraint");
    c.Method<&GridLayoutGroup::set_constraint>("set_constraint");
    c.Method<&GridLayoutGroup::get_fixedCount>("get_fixedCount");
    c.Method<&GridLayoutGroup::set_fixedCount>("set_fixedCount");
    c.Virtual<&GridLayoutGroup::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Virtual<&GridLayoutGroup::ComputeVerticalInput>("ComputeVerticalInput");
    c.Virtual<&GridLayoutGroup::DriveHorizontal>("DriveHorizontal");
    c.Virtual<&GridLayoutGroup::DriveVertical>("DriveVertical");
});

// Gives null both for no transform and for one that is not a rect transform, so a caller needs a
// single check.
RectTransform* ChildRect(Transform* transform)
{
    return transform != nullptr ? AsInstance<RectTransform>(transform) : nullptr;
}

float GridAxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// The small amount taken off keeps a quotient that should be whole from rounding up: 6 over 3
// gives ceil(1.999) = 2, while 7 over 3 gives ceil(2.332) = 3. Zero children give 0. The count
// must be positive.
int32_t CeilWithSlack(int32_t n, int32_t count)
{
    return static_cast<int32_t>(std::ceil(static_cast<float>(n) / static_cast<float>(count) - 0.001f));
}

// ceil(n / count) exactly, for a positive count.
int32_t CeilDivide(int32_t n, int32_t count)
{
    // The sum needs 64 bits because CellsThatFit can return the largest int32_t: with n = 5 the
    // numerator is 2147483651, which no longer fits in 32 bits, and the result is 1.
    return static_cast<int32_t>((static_cast<int64_t>(n) + count - 1) / count);
}
} // namespace

// --- UILayoutComponent ---
void UILayoutComponent::Construct()
{
    // Alignment 0 is the upper left: StartOffset turns it into a fraction of 0 on both axes.
    childAlignment = 0;
    rectChildren = tressel::NewList<RectTransform*>();
    UIComponentBase::Construct();
    // Runs after the base constructor and leaves a padding that is already set alone.
    if (padding == nullptr)
        padding = RectOffset::New(0, 0, 0, 0);
}

// Compares references, not the four numbers. Assigning the same object again after editing it in
// place requests no rebuild.
void UILayoutComponent::set_padding(RectOffset* value)
{
    if ((padding == nullptr && value == nullptr) || padding == value)
        return;
    padding = value;
    SetDirty();
}

void UILayoutComponent::set_childAlignment(int32_t value) { SetProperty(childAlignment, value); }

// A failed lookup leaves the cache null, so the next call tries again. Callers must be ready for
// null or use RequireRectTransform.
RectTransform* UILayoutComponent::get_rectTransform()
{
    if (cachedRect == nullptr)
        cachedRect = AsInstance<RectTransform>(get_transform());
    return cachedRect;
}

RectTransform* UILayoutComponent::RequireRectTransform()
{
    // An object whose rect transform became a plain transform has none: its members fail as a
    // managed member does on a null reference, and the rebuild that called them goes on.
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return rect;
}

// Left plus right, or top plus bottom; a null padding counts as zero, as in PaddingStart.
int32_t UILayoutComponent::PaddingSum(int32_t axis)
{
    if (padding == nullptr)
        return 0;
    return axis == 0 ? padding->get_horizontal() : padding->get_vertical();
}

int32_t UILayoutComponent::PaddingStart(int32_t axis)
{
    if (padding == nullptr)
        return 0;
    return axis == 0 ? padding->get_left() : padding->get_top();
}

// Rebuilds the list of direct children that take part, in sibling order. That order is also the
// order in which the groups place them.
void UILayoutComponent::CollectChildren()
{
    if (rectChildren == nullptr)
        rectChildren = tressel::NewList<RectTransform*>();
    // Emptied before the rect is checked, so a missing rect leaves an empty list and not the
    // children of the last pass.
    tressel::ListClear(rectChildren);
    RectTransform* rect = get_rectTransform();
    if (IsMissing(rect))
        return;
    PooledComponentList exemptions;
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = ChildRect(rect->GetChild(i));
        if (child == nullptr)
            continue;
        GameObject* owner = child->get_gameObject();
        // Inactive children take no room at all, and no spacing is counted for them.
        if (owner == nullptr || !owner->get_activeInHierarchy())
            continue;
        // The first exemption counts, enabled or not.
        ComponentsImplementing(owner, tressel::ClassOf<LayoutExemption>(), exemptions.list);
        if (exemptions.Count() > 0 && LayoutExemption::ExcludeFromLayout(exemptions.At(0)))
            continue;
        tressel::ListAdd(rectChildren, child);
    }
}

void UILayoutComponent::SetAxisTotals(int32_t axis, float totalMin, float totalPreferred, float totalFlexible)
{
    (axis == 0 ? totalMinSize.x : totalMinSize.y) = totalMin;
    (axis == 0 ? totalPreferredSize.x : totalPreferredSize.y) = totalPreferred;
    (axis == 0 ? totalFlexibleSize.x : totalFlexibleSize.y) = totalFlexible;
}

// Turns the alignment into a share of the unused room: the remainder by 3 selects left, centre or
// right, the quotient top, middle or bottom. With width 300, padding 10 on each side and content
// of 180, the surplus is 100; alignment 4 gives 10 + 100 * 0.5 = 60. When the content is too large
// the surplus is negative, and centred or right-aligned content starts before the padding.
float UILayoutComponent::StartOffset(int32_t axis, float requiredWithoutPadding)
{
    const float required = requiredWithoutPadding + static_cast<float>(PaddingSum(axis));
    const Rect r = RequireRectTransform()->get_rect();
    const float available = axis == 0 ? r.get_width() : r.get_height();
    const float surplus = available - required;
    const float fraction = axis == 0 ? static_cast<float>(childAlignment % 3) * 0.5f
                                     : static_cast<float>(childAlignment / 3) * 0.5f;
    return static_cast<float>(PaddingStart(axis)) + surplus * fraction;
}

// Positions are measured from the parent's left or top edge, so vertical positions grow downward.
void UILayoutComponent::PlaceChild(RectTransform* child, int32_t axis, float position, float size)
{
    if (IsMissing(child))
        return;
    child->PlaceAtParentEdge(static_cast<int32_t>(axis == 0 ? RectTransform::ParentEdge::Left
                                                            : RectTransform::ParentEdge::Top),
                             position, size);
}

// A group is a root if its parent has no component that drives children. The list is not filtered
// by enabled state, so a disabled driver on the parent counts too.
bool UILayoutComponent::IsRootGroup()
{
    Transform* parent = get_transform()->get_parent();
    if (parent == nullptr)
        return true;
    PooledComponentList drivers;
    ComponentsImplementing(parent->get_gameObject(), tressel::ClassOf<ChildLayoutDriver>(), drivers.list);
    return drivers.Count() == 0;
}

// Does nothing while inactive. OnDisable therefore calls the rebuilder directly instead of coming
// through here.
void UILayoutComponent::SetDirty()
{
    if (!CallIsActive())
        return;
    LayoutRebuilder::RequestLayoutRebuild(get_rectTransform());
}

void UILayoutComponent::OnEnable()
{
    UIComponentBase::OnEnable();
    SetDirty();
}

void UILayoutComponent::OnDisable()
{
    // Even though inactive now: the former children are laid out again without this group.
    LayoutRebuilder::RequestLayoutRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}

void UILayoutComponent::OnRectTransformDimensionsChange()
{
    UIComponentBase::OnRectTransformDimensionsChange();
    // A nested group is laid out again by its parent's rebuild anyway.
    if (IsRootGroup())
        SetDirty();
}

// --- Linear groups ---
void LinearLayoutGroup::Construct()
{
    spacing = 0.0f;
    expandChildWidth = true;
    expandChildHeight = true;
    UILayoutComponent::Construct();
}

void HorizontalLayoutGroup::Construct()
{
    LinearLayoutGroup::Construct();
    expandChildWidth = true;
    expandChildHeight = true;
}

void VerticalLayoutGroup::Construct()
{
    LinearLayoutGroup::Construct();
    expandChildWidth = true;
    expandChildHeight = true;
}

void HorizontalLayoutGroup::ComputeHorizontalInput()
{
    // The vertical input pass does not collect again, so both axes work on the same children.
    CollectChildren();
    // The flag tells whether children are stacked vertically. Axis 0 with false is the stacking
    // direction; the vertical group passes true and gets the cross direction for its width.
    ComputeAlongAxis(0, false);
}

void VerticalLayoutGroup::ComputeHorizontalInput()
{
    CollectChildren();
    ComputeAlongAxis(0, true);
}

// Along the stacking direction sizes add up; across it the largest child decides. Two children
// with minimums 30 and 50 and preferred sizes 80 and 100, spacing 10 and total padding 20 give 110
// and 210 along the axis, but 70 and 120 across it.
void LinearLayoutGroup::ComputeAlongAxis(int32_t axis, bool vertical)
{
    const float p = static_cast<float>(PaddingSum(axis));
    // The flexible total starts without padding because it is a sum of weights, not a length.
    float totalMin = p, totalPreferred = p, totalFlexible = 0.0f;
    const bool along = (axis == 1) == vertical;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    for (int32_t i = 0; i < rectChildren->size; ++i)
    {
        RectTransform* child = rectChildren->items->Items()[i];
        float childMin, childPreferred, childFlexible;
        LayoutQuery::AxisSizes(child, axis, childMin, childPreferred, childFlexible);
        // Forced expansion gives a child a weight of at least 1 and keeps a larger one.
        // PlaceAlongAxis repeats this step and must stay in agreement, since it divides spare room
        // by the total built here.
        if (expand)
            childFlexible = std::max(childFlexible, 1.0f);
        if (along)
        {
            totalMin += childMin + spacing;
            totalPreferred += childPreferred + spacing;
            totalFlexible += childFlexible;
        }
        else
        {
            totalMin = std::max(childMin + p, totalMin);
            totalPreferred = std::max(childPreferred + p, totalPreferred);
            totalFlexible = std::max(childFlexible, totalFlexible);
        }
    }
    // Each child added one spacing but the last has no neighbour after it. An empty group added
    // none, so its totals stay at the padding.
    if (along && rectChildren->size > 0)
    {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Holds preferred at or above minimum, so the range that PlaceAlongAxis divides by cannot be
    // negative.
    SetAxisTotals(axis, totalMin, std::max(totalMin, totalPreferred), totalFlexible);
}

// Uses the totals that ComputeAlongAxis stored for the same axis, together with the rect's present
// size. Across the stacking direction each child is sized and aligned alone; along it the children
// share one interpolation factor and one flexible factor.
void LinearLayoutGroup::PlaceAlongAxis(int32_t axis, bool vertical)
{
    const Rect r = RequireRectTransform()->get_rect();
    const float size = axis == 0 ? r.get_width() : r.get_height();
    const bool along = (axis == 1) == vertical;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    const float p = static_cast<float>(PaddingSum(axis));
    if (!along)
    {
        const float inner = size - p;
        for (int32_t i = 0; i < rectChildren->size; ++i)
        {
            RectTransform* child = rectChildren->items->Items()[i];
            float childMin, childPreferred, childFlexible;
            LayoutQuery::AxisSizes(child, axis, childMin, childPreferred, childFlexible);
            if (expand)
                childFlexible = std::max(childFlexible, 1.0f);
            // A flexible child may grow to the group's size, so the inner size is its limit in
            // practice; another stops at its preferred size. With size 100 and padding 20, a child
            // preferring 50 gets 80 if flexible and 50 if not.
            const float bound = childFlexible > 0.0f ? size : childPreferred;
            float childSize = inner;
            if (childSize > bound)
                childSize = bound;
            // Applied last so that the minimum wins when room is short: with 30 inside and a
            // minimum of 40 the child is 40 and sticks out.
            if (childSize < childMin)
                childSize = childMin;
            PlaceChild(child, axis, StartOffset(axis, childSize), childSize);
        }
        return;
    }
    float position = static_cast<float>(PaddingStart(axis));
    // Alignment matters along the axis only if nobody takes the spare room. The padding is taken
    // off the total because StartOffset adds it again.
    if (TotalFlexible(axis) == 0.0f && size > TotalPreferred(axis))
        position = StartOffset(axis, TotalPreferred(axis) - p);
    float t = 0.0f;
    // How far the children get from minimum to preferred. With totals 110 and 210 and a size of
    // 160, t is 0.5, so children of 30 to 80 and 50 to 100 become 55 and 75; with spacing 10 and
    // padding 20 that is 160. Below the minimum t stays 0 and the row overflows. Equal totals are
    // left out to avoid dividing by zero.
    if (TotalMin(axis) != TotalPreferred(axis))
        t = std::clamp((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)), 0.0f, 1.0f);
    float f = 0.0f;
    // Room beyond preferred, per unit of weight. At size 250 with two weights of 1, f is (250 -
    // 210) / 2 = 20, and the same children become 100 and 120.
    if (size > TotalPreferred(axis) && TotalFlexible(axis) > 0.0f)
        f = (size - TotalPreferred(axis)) / TotalFlexible(axis);
    for (int32_t i = 0; i < rectChildren->size; ++i)
    {
        RectTransform* child = rectChildren->items->Items()[i];
        float childMin, childPreferred, childFlexible;
        LayoutQuery::AxisSizes(child, axis, childMin, childPreferred, childFlexible);
        if (expand)
            childFlexible = std::max(childFlexible, 1.0f);
        // The two factors do not compete: f is above 0 only once the size exceeds the preferred
        // total, where t has reached 1 or the minimum and preferred totals are equal.
        const float childSize = childMin + (childPreferred - childMin) * t + childFlexible * f;
        PlaceChild(child, axis, position, childSize);
        position += childSize + spacing;
    }
}

// --- Grid ---
void GridLayoutGroup::Construct()
{
    startCorner = GridCorner::UpperLeft;
    startAxis = GridAxis::Horizontal;
    cellSize = Vector2(100.0f, 100.0f);
    spacing = Vector2(0.0f, 0.0f);
    constraint = GridConstraint::Free;
    // Has no effect until the constraint is set to fixed columns or fixed rows.
    fixedCount = 2;
    UILayoutComponent::Construct();
}

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    if (cellSize.x == value.x && cellSize.y == value.y)
        return;
    cellSize = value;
    SetDirty();
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    if (spacing.x == value.x && spacing.y == value.y)
        return;
    spacing = value;
    SetDirty();
}

// Counts the whole cells that fit on an axis at the rect's current size, so the answer holds only
// once that size is settled.
int32_t GridLayoutGroup::CellsThatFit(int32_t axis)
{
    const float pitch = GridAxisOf(cellSize, axis) + GridAxisOf(spacing, axis);
    // With no advance per cell there is no limit and nothing to divide by, so the largest integer
    // stands for "as many as needed". Callers clamp it to the child count.
    if (pitch <= 0.0f)
        return std::numeric_limits<int32_t>::max();
    const Rect r = RequireRectTransform()->get_rect();
    const float available = axis == 0 ? r.get_width() : r.get_height();
    // N cells need only N - 1 gaps, hence the one spacing added to the room. With width 330,
    // padding 20, cells of 100 and spacing 5 this is 315.001 / 105, so 3 cells; the small addition
    // keeps an exact fit from rounding down to 2.
    const float fit = std::floor((available - static_cast<float>(PaddingSum(axis)) + GridAxisOf(spacing, axis) + 0.001f) /
                                 pitch);
    // Clamped before the conversion: a huge rect over a tiny pitch must not overflow.
    if (!(fit < 2147483520.0f))
        return std::numeric_limits<int32_t>::max();
    // A rect too small for one cell still gets 1, which keeps the result usable as a divisor.
    return std::max(1, static_cast<int32_t>(fit));
}

void GridLayoutGroup::ComputeHorizontalInput()
{
    // Comes before the count is read, because this is the pass that refreshes the child list.
    UILayoutComponent::ComputeHorizontalInput();
    const int32_t n = rectChildren->size;
    int32_t minColumns = 1, preferredColumns = 1;
    switch (constraint)
    {
    case GridConstraint::FixedColumns: minColumns = preferredColumns = fixedCount; break;
    case GridConstraint::FixedRows: minColumns = preferredColumns = CeilWithSlack(n, fixedCount); break;
    default:
        minColumns = 1;
        // A free grid can shrink to a single column but prefers a roughly square shape: 10
        // children ask for 4 columns.
        preferredColumns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<float>(n))));
        break;
    }
    const float ph = static_cast<float>(PaddingSum(0));
    const float pitch = cellSize.x + spacing.x;
    // One spacing comes off because the last column has no gap after it: padding 20, cells of 100,
    // spacing 5 and 4 columns give 20 + 420 - 5 = 435. The flexible total of -1 means unspecified,
    // so LayoutQuery skips it.
    SetAxisTotals(0, ph + pitch * static_cast<float>(minColumns) - spacing.x,
                  ph + pitch * static_cast<float>(preferredColumns) - spacing.x, -1.0f);
}

void GridLayoutGroup::ComputeVerticalInput()
{
    const int32_t n = rectChildren->size;
    int32_t rows = 0;
    switch (constraint)
    {
    case GridConstraint::FixedColumns: rows = CeilWithSlack(n, fixedCount); break;
    case GridConstraint::FixedRows: rows = fixedCount; break;
    // Reads the current width, which the horizontal drive must have set by now. Ten children at 3
    // per row need 4 rows.
    default: rows = CeilDivide(n, CellsThatFit(0)); break;
    }
    const float size = static_cast<float>(PaddingSum(1)) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    // Minimum and preferred are equal: once the row count is known the height has no give.
    SetAxisTotals(1, size, size, -1.0f);
}

// The horizontal pass just sizes the cells. Positions on both axes wait for the vertical pass,
// because the number of columns and rows in use can depend on the final width and height.
void GridLayoutGroup::PlaceCells(int32_t axis)
{
    const int32_t n = rectChildren->size;
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = rectChildren->items->Items()[i];
            // Both anchors at the parent's upper left corner make the size delta equal the cell
            // size, whatever the parent measures.
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(cellSize);
        }
        return;
    }
    // Needed for the clamps below: with no children their upper bound would be less than 1, which
    // std::clamp does not allow.
    if (n == 0)
        return;
    int32_t columns = 1, rows = 1;
    switch (constraint)
    {
    case GridConstraint::FixedColumns:
        columns = fixedCount;
        rows = CeilWithSlack(n, fixedCount);
        break;
    case GridConstraint::FixedRows:
        rows = fixedCount;
        columns = CeilWithSlack(n, fixedCount);
        break;
    default:
        columns = CellsThatFit(0);
        rows = CellsThatFit(1);
        break;
    }
    const bool horizontalStart = startAxis == GridAxis::Horizontal;
    // The number of cells filled before moving to the next row or column; at least 1 because the
    // loop divides by it.
    const int32_t perLine = std::max(1, horizontalStart ? columns : rows);
    int32_t usedColumns, usedRows;
    if (horizontalStart)
    {
        // Counts just the cells in use, so that the block is aligned by what it shows: 3 children
        // in a grid with room for 5 columns are centred as 3 columns. It also brings an unlimited
        // count down to the number of children.
        usedColumns = std::clamp(columns, 1, n);
        usedRows = std::clamp(rows, 1, CeilDivide(n, perLine));
    }
    else
    {
        usedRows = std::clamp(rows, 1, n);
        usedColumns = std::clamp(columns, 1, CeilDivide(n, perLine));
    }
    const float requiredX =
        static_cast<float>(usedColumns) * cellSize.x + static_cast<float>(usedColumns - 1) * spacing.x;
    const float requiredY = static_cast<float>(usedRows) * cellSize.y + static_cast<float>(usedRows - 1) * spacing.y;
    const float startX = StartOffset(0, requiredX);
    const float startY = StartOffset(1, requiredY);
    // Read as two flags: an odd value starts from the right, a value of 2 or 3 from the bottom.
    const int32_t corner = static_cast<int32_t>(startCorner);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t column = horizontalStart ? i % perLine : i / perLine;
        int32_t row = horizontalStart ? i / perLine : i % perLine;
        // Mirrors the column within the used block. With 3 columns and 2 rows filled row by row,
        // child 3 sits at column 0, row 1; corner 1 moves it to column 2, and corner 3 to column
        // 2, row 0.
        if (corner % 2 == 1)
            column = usedColumns - 1 - column;
        if (corner / 2 == 1)
            row = usedRows - 1 - row;
        RectTransform* child = rectChildren->items->Items()[i];
        // The offset is a whole number of pitches from the start: with startX 10 and a pitch of
        // 105, column 2 begins at 220.
        PlaceChild(child, 0, startX + (cellSize.x + spacing.x) * static_cast<float>(column), cellSize.x);
        PlaceChild(child, 1, startY + (cellSize.y + spacing.y) * static_cast<float>(row), cellSize.y);
    }
}

namespace detail
{
// Has no body for the same reason as LinkLayoutElement: a reference to it brings in the static
// registrations of the groups.
void LinkLayoutGroups() {}
} // namespace detail
} // namespace MovraEngine::UI
