/*
 * Lays out the children of a transform, either in cells of one fixed size (UIGrid) or in rows and
 * columns sized by measured content (UITable), and registers both classes with the run time. A
 * full layout collects, filters and sorts the children, writes their local positions, then may
 * constrain the result to the panel and fires onReposition. Requests set mReposition and enable
 * the component; its next update does the work and disables it again, so an idle container costs
 * no updates. While playing, Reposition on an active container is put off until Init has run,
 * which Start sees to.
 */
#include "game/ui-widgets/interaction/UIGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/springs/Springs.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace XUI
{
namespace
{
using MovraEngine::Bounds;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using interaction::Alive;

// t is not clamped: 0 gives a, 1 gives b and 0.5 the middle.
float GridLerp(float a, float b, float t) { return a + (b - a) * t; }

// The slash marks a nested type, which keeps the grid's OnReposition apart from the table's
// delegate of the same name below.
tressel::ClassDef<UIGrid::OnReposition, tressel::MulticastDelegate> s_GridReposition(kToolkitImage, kToolkitNamespace,
                                                                                    "UIGrid/OnReposition");
tressel::ClassDef<UIGrid::CustomSort, tressel::MulticastDelegate> s_GridCustomSort(kToolkitImage, kToolkitNamespace,
                                                                                  "UIGrid/CustomSort");
tressel::ClassDef<UITable::OnReposition, tressel::MulticastDelegate> s_TableReposition(kToolkitImage, kToolkitNamespace,
                                                                                      "UITable/OnReposition");

tressel::ClassDef<UIGrid, UIWidgetContainer> s_UIGrid(
    kToolkitImage, kToolkitNamespace, "UIGrid",
    [](tressel::ClassBuilder<UIGrid>& c)
    {
        // Working state stays out of saved data, so a loaded grid starts uninitialised and looks
        // its panel up again.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        // The child list's type is described before the members that answer it.
        GrowList<Transform*>::ListClass();
        c.Constructor<&UIGrid::Ctor>();
        c.Field("arrangement", &UIGrid::arrangement);
        c.Field("sorting", &UIGrid::sorting);
        c.Field("pivot", &UIGrid::pivot);
        c.Field("maxPerLine", &UIGrid::maxPerLine);
        c.Field("cellWidth", &UIGrid::cellWidth);
        c.Field("cellHeight", &UIGrid::cellHeight);
        c.Field("animateSmoothly", &UIGrid::animateSmoothly);
        c.Field("hideInactive", &UIGrid::hideInactive);
        c.Field("keepWithinPanel", &UIGrid::keepWithinPanel);
        c.Field("onReposition", &UIGrid::onReposition);
        c.Field("onCustomSort", &UIGrid::onCustomSort);
        // Private yet marked for saving, because Reposition has to read the flag from stored data
        // and turn it into a sorting value.
        c.Field("sorted", &UIGrid::sorted, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mReposition", &UIGrid::mReposition, kRunTime);
        c.Field("mPanel", &UIGrid::mPanel, kRunTime);
        c.Field("mInitDone", &UIGrid::mInitDone, kRunTime);
        c.Method<&UIGrid::set_repositionNow>("set_repositionNow");
        c.Method<&UIGrid::GetChildList>("GetChildList");
        c.Method<&UIGrid::GetVisibleChildCount>("GetVisibleChildCount");
        c.Method<&UIGrid::GetChild>("GetChild");
        c.Method<&UIGrid::GetIndex>("GetIndex");
        c.Method<static_cast<void (UIGrid::*)(Transform*)>(&UIGrid::AddChild)>("AddChild");
        c.Method<static_cast<void (UIGrid::*)(Transform*, bool)>(&UIGrid::AddChild)>("AddChild");
        c.Method<&UIGrid::RemoveChild>("RemoveChild");
        c.Method<&UIGrid::ScrollChildIntoView>("ScrollChildIntoView");
        c.Method<&UIGrid::Init>("Init", MovraEngine::kPrivateMethod);
        c.Method<&UIGrid::Reposition>("Reposition");
        c.Method<&UIGrid::ConstrainWithinPanel>("ConstrainWithinPanel");
        c.Method<&UIGrid::CompareByName>("CompareByName");
        c.Method<&UIGrid::CompareByX>("CompareByX");
        c.Method<&UIGrid::CompareByY>("CompareByY");
        c.Method<&UIGrid::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIGrid::Update>("Update", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UITable, UIWidgetContainer> s_UITable(
    kToolkitImage, kToolkitNamespace, "UITable",
    [](tressel::ClassBuilder<UITable>& c)
    {
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        c.Constructor<&UITable::Ctor>();
        c.Field("columns", &UITable::columns);
        c.Field("direction", &UITable::direction);
        c.Field("sorting", &UITable::sorting);
        c.Field("hideInactive", &UITable::hideInactive);
        c.Field("keepWithinPanel", &UITable::keepWithinPanel);
        c.Field("cellPadding", &UITable::cellPadding);
        c.Field("alignCentres", &UITable::alignCentres);
        c.Field("onReposition", &UITable::onReposition);
        c.Field("mPanel", &UITable::mPanel, kRunTime);
        c.Field("mInitDone", &UITable::mInitDone, kRunTime);
        c.Field("mReposition", &UITable::mReposition, kRunTime);
        c.Field("mChildren", &UITable::mChildren, kRunTime);
        c.Field("legacySorted", &UITable::legacySorted, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("measureChildren", &UITable::measureChildren);
        c.Field("contentBounds", &UITable::contentBounds, kRunTime);
        c.Field("hasContentBounds", &UITable::hasContentBounds, kRunTime);
        c.Method<&UITable::set_repositionNow>("set_repositionNow");
        c.Method<&UITable::get_children>("get_children");
        // The virtual flag gives these methods the slots that CallVirtualSlot looks up by name and
        // argument count. If a name here and the text passed there drift apart, the lookup fails,
        // the native member is called directly and a managed subclass's override no longer runs.
        constexpr uint16_t kPrivateVirtual = MovraEngine::kPrivateMethod | tressel::kMethodVirtual;
        c.Method<&UITable::Reposition>("Reposition", tressel::kMethodPublic | tressel::kMethodVirtual);
        c.Method<&UITable::Sort>("Sort", kPrivateVirtual);
        c.Method<&UITable::Init>("Init", kPrivateVirtual);
        c.Method<&UITable::get_contentBounds>("get_contentBounds");
        c.Method<&UITable::get_hasContentBounds>("get_hasContentBounds");
        c.Method<&UITable::Start>("Start", kPrivateVirtual);
        c.Method<&UITable::LateUpdate>("LateUpdate", kPrivateVirtual);
    });

// The container table stores plain functions taking the base type. The downcast holds because each
// Ctor installs the table of its own class.
void GridReposition(UIWidgetContainer* self, bool value) { static_cast<UIGrid*>(self)->set_repositionNow(value); }
void TableReposition(UIWidgetContainer* self, bool value) { static_cast<UITable*>(self)->set_repositionNow(value); }

int32_t CompareFloats(float a, float b) { return a < b ? -1 : (a > b ? 1 : 0); }
} // namespace

const ContainerVirtuals UIGrid::kGridContainerVirtuals = {&GridReposition};
const ContainerVirtuals UITable::kTableContainerVirtuals = {&TableReposition};

namespace interaction
{
// Returns -1, 0 or 1. A null name sorts before any string and two nulls are equal. The first
// folded difference decides, so "item10" comes before "Item2": the digits 1 and 2 differ before
// length is looked at.
int32_t CompareNames(tressel::String* a, tressel::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const char16_t* x = a->Chars();
    const char16_t* y = b->Chars();
    const int32_t n = std::min(a->length, b->length);
    // Folds A to Z alone; letters outside ASCII are compared by their code units as they stand.
    auto fold = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; };
    for (int32_t i = 0; i < n; ++i)
        if (fold(x[i]) != fold(y[i]))
            return fold(x[i]) < fold(y[i]) ? -1 : 1;
    // With an equal common part the shorter name goes first: "row" before "row1".
    if (a->length != b->length)
        return a->length < b->length ? -1 : 1;
    // Reached when the names differ in case at most. The test is reversed because lower case has
    // the higher code units: "item" against "Item" compares 105 with 73 and returns -1, so "item"
    // goes first.
    for (int32_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] > y[i] ? -1 : 1; // lower case first, as the default order has it
    return 0;
}
} // namespace interaction

// --- grid ---

void UIGrid::Ctor()
{
    // The base part is built first, so the table and defaults set after it are the ones that stay.
    ContainerCtor();
    cvt = &kGridContainerVirtuals;
    cellWidth = 200.0f;
    cellHeight = 200.0f;
    hideInactive = true;
}

// False is ignored, so a pending request cannot be withdrawn this way. True must also enable the
// component, since Update does the work and the component is normally disabled; several requests
// before that update end in one layout.
void UIGrid::set_repositionNow(bool value)
{
    if (!value)
        return;
    mReposition = true;
    set_enabled(true);
}

namespace
{
// Scripts may pass nil: the comparison raises as a managed member call on null would.
void RequireBoth(Transform* a, Transform* b)
{
    if (a == nullptr || b == nullptr)
        tressel::RaiseNullReferenceEmpty();
}
} // namespace

int32_t UIGrid::CompareByName(Transform* a, Transform* b)
{
    RequireBoth(a, b);
    return interaction::CompareNames(a->get_name(), b->get_name());
}

int32_t UIGrid::CompareByX(Transform* a, Transform* b)
{
    RequireBoth(a, b);
    return CompareFloats(a->get_localPosition().x, b->get_localPosition().x);
}

// The arguments are swapped so that higher children come first, giving top to bottom order: for y
// of 0 and -200 it compares -200 with 0 and returns -1, which puts the child at 0 first.
int32_t UIGrid::CompareByY(Transform* a, Transform* b)
{
    RequireBoth(a, b);
    return CompareFloats(b->get_localPosition().y, a->get_localPosition().y);
}

// Builds a new list on each call, so callers may change it without touching the transform. With
// hideInactive set, dead and inactive children are left out. The result's order is the layout
// order and the order that the indices of GetChild and ScrollChildIntoView refer to.
GrowList<Transform*>* UIGrid::GetChildList()
{
    Transform* self = get_transform();
    GrowList<Transform*>* list = GrowList<Transform*>::New();
    const int32_t count = self->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = self->GetChild(i);
        if (!hideInactive || (Alive(child) && XUITools::GetActive(child->get_gameObject())))
            list->Add(child);
    }
    switch (sorting)
    {
    case None:
        break;
    case Alphabetic:
        list->Sort(&UIGrid::CompareByName);
        break;
    case ByHorizontal:
        list->Sort(&UIGrid::CompareByX);
        break;
    case ByVertical:
        list->Sort(&UIGrid::CompareByY);
        break;
    default:
        // Sorting values not handled above end here: the script's delegate decides if there is
        // one, otherwise the grid's own Sort.
        if (onCustomSort != nullptr)
        {
            CustomSort* comparison = onCustomSort;
            list->Sort(
                [comparison](Transform* const& a, Transform* const& b)
                {
                    // The delegate is invoked with object arguments and answers with a boxed
                    // integer. A null result counts as 0, so the two children rank as equal.
                    void* arguments[] = {a, b};
                    tressel::Object* result = tressel::InvokeDelegate(comparison, arguments);
                    return result != nullptr ? *static_cast<int32_t*>(tressel::Unbox(result)) : 0;
                });
        }
        else
            Sort(list);
        break;
    }
    return list;
}

// The two ends differ: with three children, index 3 returns null while -1 raises an exception.
Transform* UIGrid::GetChild(int32_t index)
{
    GrowList<Transform*>* list = GetChildList();
    if (index < 0)
        tressel::RaiseException("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return index < list->count ? list->items->Items()[index] : nullptr;
}

// Lays out through ResetPosition and not Reposition, so the panel constraint is not applied and
// onReposition does not fire.
void UIGrid::AddChild(Transform* transform, bool)
{
    if (!Alive(transform))
        return;
    transform->set_parent(get_transform());
    ResetPosition(GetChildList());
}

// Takes the transform out of the temporary list and closes the gap; it is not reparented. The next
// GetChildList collects it again unless the caller has moved it elsewhere or, with hideInactive
// set, deactivated it. Returns false, with no layout done, when the transform is not in the list.
bool UIGrid::RemoveChild(Transform* transform)
{
    GrowList<Transform*>* list = GetChildList();
    if (!list->Remove(transform))
        return false;
    ResetPosition(list);
    return true;
}

// Depends on the panel that Init found, so before Init, or without a scroll view on the panel's
// own object, the call does nothing. An index out of range is ignored here and raises nothing.
void UIGrid::ScrollChildIntoView(int32_t index, float strength)
{
    if (!Alive(mPanel))
        return;
    UIScrollView* view = mPanel->get_gameObject()->GetComponent<UIScrollView>();
    if (!Alive(view))
        return;
    GrowList<Transform*>* list = GetChildList();
    if (index < 0 || index >= list->count)
        return;
    view->ScrollIntoView(list->items->Items()[index], strength);
}

void UIGrid::Init()
{
    mInitDone = true;
    mPanel = FindComponentUpward<UIPanel>(get_gameObject());
}

void UIGrid::Reposition()
{
    // Before Init has run in a playing, active grid the request is just noted; Start initialises
    // and lays out. Outside play mode, or on an inactive object, no such wait applies and Init is
    // called below when needed.
    if (MovraEngine::Application::get_isPlaying() && !mInitDone && XUITools::GetActive(this))
    {
        mReposition = true;
        return;
    }
    // Turns the saved flag into a sorting value once. An explicit sorting choice wins; just None
    // becomes Alphabetic.
    if (sorted)
    {
        sorted = false;
        if (sorting == None)
            sorting = Alphabetic;
    }
    if (!mInitDone)
        Init();
    ResetPosition(GetChildList());
    if (keepWithinPanel)
        ConstrainWithinPanel();
    if (onReposition != nullptr)
        tressel::InvokeDelegate(onReposition, nullptr);
}

void UIGrid::ConstrainWithinPanel()
{
    if (Alive(mPanel))
        mPanel->ConstrainTarget(get_transform(), true);
}

// Places the listed children cell by cell, then shifts them so that the pivot falls on the
// transform's origin. x counts along a line and y counts lines; arrangement decides which of them
// runs across. With maxPerLine 3, the fourth child has x 0 and y 1: it starts the second row when
// Horizontal, otherwise the second column.
void UIGrid::ResetPosition(GrowList<Transform*>* list)
{
    // Cleared here so that layouts started by AddChild or RemoveChild also settle a pending
    // request.
    mReposition = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
    const bool smooth = animateSmoothly && MovraEngine::Application::get_isPlaying();
    for (int32_t i = 0; i < list->count; ++i)
    {
        Transform* t = list->items->Items()[i];
        if (!Alive(t))
            continue;
        // The grid sets x and y alone; each child keeps its own depth.
        const float z = t->get_localPosition().z;
        const Vector3 position = arrangement == Horizontal
                                     ? Vector3(cellWidth * static_cast<float>(x), -cellHeight * static_cast<float>(y), z)
                                     : Vector3(cellWidth * static_cast<float>(y), -cellHeight * static_cast<float>(x), z);
        if (smooth)
        {
            if (SpringPosition* spring = SpringPosition::StartOn(t->get_gameObject(), position, 15.0f))
                spring->updateScrollView = true;
        }
        else
            t->set_localPosition(position);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // A maxPerLine of 0 or less never wraps, so the children form a single line.
        if (++x >= maxPerLine && maxPerLine > 0)
        {
            x = 0;
            ++y;
        }
    }
    if (pivot == 0)
        return;
    // The extent is measured between cell origins, hence maxX and not the number of cells. With
    // three columns 200 wide and an offset of 0.5, fx is 200, and cells at 0, 200 and 400 move to
    // -200, 0 and 200. When not Horizontal, the line count gives the width.
    const Vector2 po = UIMath::PivotOffset(pivot);
    float fx, fy;
    if (arrangement == Horizontal)
    {
        fx = GridLerp(0.0f, static_cast<float>(maxX) * cellWidth, po.x);
        fy = GridLerp(-static_cast<float>(maxY) * cellHeight, 0.0f, po.y);
    }
    else
    {
        fx = GridLerp(0.0f, static_cast<float>(maxY) * cellWidth, po.x);
        fy = GridLerp(-static_cast<float>(maxX) * cellHeight, 0.0f, po.y);
    }
    Transform* self = get_transform();
    const int32_t count = self->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* t = self->GetChild(i);
        SpringPosition* spring = t->get_gameObject()->GetComponent<SpringPosition>();
        // A child with a spring has its target shifted instead of its position, since the spring
        // would pull a shifted position back to the old target.
        if (Alive(spring))
        {
            spring->target.x -= fx;
            spring->target.y -= fy;
        }
        else
        {
            Vector3 p = t->get_localPosition();
            p.x -= fx;
            p.y -= fy;
            t->set_localPosition(p);
        }
    }
}

void UIGrid::Start()
{
    if (!mInitDone)
        Init();
    // The first layout snaps into place: smoothing is switched off around it and the saved setting
    // put back, so later layouts animate as configured.
    const bool smooth = animateSmoothly;
    animateSmoothly = false;
    Reposition();
    animateSmoothly = smooth;
    set_enabled(false);
}

// Runs while enabled, serves a pending request and then switches the component off until
// set_repositionNow enables it again.
void UIGrid::Update()
{
    if (mReposition)
        Reposition();
    set_enabled(false);
}

// --- table ---

void UITable::Ctor()
{
    ContainerCtor();
    cvt = &kTableContainerVirtuals;
    hideInactive = true;
    measureChildren = true;
    mChildren = tressel::NewList<Transform*>();
}

void UITable::set_repositionNow(bool value)
{
    if (!value)
        return;
    mReposition = true;
    set_enabled(true);
}

// The fallback order, by name, which a managed subclass can override through its slot. The sort is
// stable, so children with equal names keep their order in the list.
void UITable::Sort(tressel::List<Transform*>* list)
{
    if (list == nullptr || list->size < 2)
        return;
    Transform** items = list->items->Items();
    std::stable_sort(items, items + list->size, [](Transform* a, Transform* b) { return UIGrid::CompareByName(a, b) < 0; });
}

// Hands out the cached list itself, not a copy. A filled list is returned as it is, so added,
// removed or toggled children show up only after the list has been cleared, as Reposition does; an
// empty one is collected again on each call.
tressel::List<Transform*>* UITable::get_children()
{
    if (mChildren == nullptr)
        mChildren = tressel::NewList<Transform*>();
    if (mChildren->size > 0)
        return mChildren;
    Transform* self = get_transform();
    const int32_t count = self->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = self->GetChild(i);
        if (!Alive(child) || !Alive(child->get_gameObject()))
            continue;
        if (hideInactive && !XUITools::GetActive(child->get_gameObject()))
            continue;
        tressel::ListAdd(mChildren, child);
    }
    auto sortWith = [this](int32_t (*compare)(Transform*, Transform*))
    {
        Transform** items = mChildren->items->Items();
        std::stable_sort(items, items + mChildren->size, [compare](Transform* a, Transform* b) { return compare(a, b) < 0; });
    };
    if (mChildren->size < 2)
        return mChildren;
    // 0 keeps the transform's child order unless legacySorted is set; that case and values outside
    // 0 to 3 go to the virtual Sort.
    if (sorting == 1)
        sortWith(&UIGrid::CompareByName);
    else if (sorting == 2)
        sortWith(&UIGrid::CompareByX);
    else if (sorting == 3)
        sortWith(&UIGrid::CompareByY);
    else if (sorting != 0 || legacySorted)
        interaction::CallVirtualSlot<&UITable::Sort>(this, "Sort", mChildren);
    return mChildren;
}

void UITable::Init()
{
    mInitDone = true;
    mPanel = FindComponentUpward<UIPanel>(get_gameObject());
}

// Init and the work order matter: a playing, active table waits until mInitDone is set, so an Init
// override that never sets it leaves the table putting off its layout.
void UITable::Reposition()
{
    if (MovraEngine::Application::get_isPlaying() && !mInitDone && XUITools::GetActive(this))
    {
        mReposition = true;
        return;
    }
    if (!mInitDone)
        interaction::CallVirtualSlot<&UITable::Init>(this, "Init");
    mReposition = false;
    // Has to come before get_children, which would otherwise return the old list. It is emptied in
    // place, so whoever holds it sees the new contents.
    if (mChildren != nullptr)
        tressel::ListClear(mChildren);
    tressel::List<Transform*>* children = get_children();
    if (children->size > 0)
        RepositionVariableSize(children);
    if (keepWithinPanel && Alive(mPanel))
    {
        // The table is constrained first and the scroll bars refreshed after, so that they reflect
        // its final place.
        mPanel->ConstrainTarget(get_transform(), true);
        UIScrollView* view = mPanel->get_gameObject()->GetComponent<UIScrollView>();
        if (Alive(view))
            view->UpdateScrollbars(true);
    }
    if (onReposition != nullptr)
        tressel::InvokeDelegate(onReposition, nullptr);
}

// Works in two passes because a column's width and a row's height are known only when all their
// children are measured: the first pass gathers the bounds, the second places the children.
void UITable::RepositionVariableSize(tressel::List<Transform*>* children)
{
    const int32_t n = children->size;
    // The extra row holds a partly filled last line: 7 children in 3 columns need 7 / 3 + 1 = 3
    // rows. When the division is exact, one row stays unused. Without a column limit everything
    // goes into one row of n cells.
    const int32_t rows = columns > 0 ? n / columns + 1 : 1;
    const int32_t cols = columns > 0 ? columns : n;
    std::vector<Bounds> cells(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    std::vector<Bounds> colBounds(static_cast<size_t>(cols));
    std::vector<Bounds> rowBounds(static_cast<size_t>(rows));
    auto cell = [&](int32_t r, int32_t c) -> Bounds& { return cells[static_cast<size_t>(r * cols + c)]; };
    const int32_t mode = hideInactive ? 2 : 0;

    int32_t r = 0;
    int32_t c = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = children->items->Items()[i];
        if (alignCentres)
            t->set_localPosition(Vector3(1.0f, 1.0f, 1.0f));
        // The bounds are taken relative to the child itself, so its own scale must be multiplied
        // in to get sizes in the table's units: -50 to 50 at scale 2 becomes -100 to 100.
        Bounds b = UIWidgetMath::RelativeWidgetBounds(t, t, mode, measureChildren);
        const Vector3 s = t->get_localScale();
        b.SetMinMax(Vector3::Scale(b.get_min(), s), Vector3::Scale(b.get_max(), s));
        cell(r, c) = b;
        colBounds[static_cast<size_t>(c)].Encapsulate(b);
        rowBounds[static_cast<size_t>(r)].Encapsulate(b);
        if (++c >= columns && columns > 0)
        {
            c = 0;
            ++r;
        }
    }

    float xOffset = 0.0f;
    float yOffset = 0.0f;
    r = 0;
    c = 0;
    hasContentBounds = false;
    Bounds layout;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* t = children->items->Items()[i];
        Bounds b = cell(r, c);
        const Bounds& col = colBounds[static_cast<size_t>(c)];
        const Bounds& row = rowBounds[static_cast<size_t>(r)];
        const float z = t->get_localPosition().z;
        float x;
        // In the second branch the child's own terms cancel out, leaving xOffset - col.min.x +
        // cellPadding.x, so children of a column share one x and keep their offsets from each
        // other. For a column from -50 to 50 with padding 10, x is 60 and the column's left edge
        // lands at 10.
        if (alignCentres)
            x = xOffset - b.get_center().x;
        else
            x = xOffset + b.get_extents().x - b.get_center().x + (b.get_min().x - col.get_min().x + cellPadding.x);
        // Centres the child in its row. For a row 100 high, a child 40 high and padding 5, h is
        // -35: going Down, the child spans 35 to 75 below yOffset, the middle of the row's 5 to
        // 105.
        const float h = (b.get_max().y - b.get_min().y - row.get_max().y + row.get_min().y) * 0.5f - cellPadding.y;
        const float y = direction == Down ? -yOffset - b.get_extents().y - b.get_center().y + h
                                          : yOffset + b.get_extents().y - b.get_center().y - h;
        const Vector3 position(x, y, z);
        t->set_localPosition(position);
        // Adding the position moves the bounds from the child's place into the table's space,
        // where they can be merged.
        b.set_center(b.get_center() + position);
        layout.Encapsulate(b);
        hasContentBounds = true;
        // Padding counts on both sides of a cell: a column 100 wide with padding 10 moves the next
        // one by 120.
        xOffset += col.get_max().x - col.get_min().x + cellPadding.x * 2.0f;
        if (++c >= columns && columns > 0)
        {
            c = 0;
            ++r;
            xOffset = 0.0f;
            yOffset += row.get_size().y + cellPadding.y * 2.0f;
        }
    }
    if (hasContentBounds)
    {
        const MovraEngine::Matrix4x4 toWorld = get_transform()->get_localToWorldMatrix();
        // Starts as a zero-size box on one world corner and grows to the other, so the world
        // origin is not drawn into the bounds.
        contentBounds = Bounds(toWorld.MultiplyPoint3x4(layout.get_min()), Vector3(0.0f, 0.0f, 0.0f));
        contentBounds.Encapsulate(toWorld.MultiplyPoint3x4(layout.get_max()));
    }
}

// Init is called whether or not it has run before, so the panel is looked up afresh, and it must
// precede Reposition, which would otherwise put the layout off.
void UITable::Start()
{
    interaction::CallVirtualSlot<&UITable::Init>(this, "Init");
    interaction::CallVirtualSlot<&UITable::Reposition>(this, "Reposition");
    set_enabled(false);
}

void UITable::LateUpdate()
{
    if (mReposition)
        interaction::CallVirtualSlot<&UITable::Reposition>(this, "Reposition");
    set_enabled(false);
}

// A linker may drop a library unit that nothing refers to, and its static class definitions with
// it. Calling this function gives the unit a reference; the casts merely name the definitions
// without warnings about unused values.
void detail::LinkLayoutContainers()
{
    (void)s_UIGrid;
    (void)s_UITable;
    (void)s_GridReposition;
    (void)s_GridCustomSort;
    (void)s_TableReposition;
}
} // namespace XUI
