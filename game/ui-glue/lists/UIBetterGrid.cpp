/*
 * Lays out transforms in one row or column inside a scroll view and, when cullContent is set,
 * switches off the ones outside the panel's view. The items list holds the order; Reposition finds
 * the panel and scroll view, places the items, measures them and culls, in that order because
 * culling reads the positions and sizes. Start binds OnPanelMoved to the panel so that scrolling
 * culls again without a new layout. Removals change the list and end in Reposition, while
 * ScrollToEnd works across two frames through a coroutine object.
 */
#include "game/ui-glue/lists/UIBetterGrid.h"

#include <algorithm>

#include "game/lua/LuaBinderLists.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
using MovraEngine::Transform;
using MovraEngine::Vector3;

bool GridAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// An item's size comes from the widget on its own object; an item without one is a fault of
// the caller's data and raises the null-reference error.
UIWidget* ItemWidget(Transform* item)
{
    UIWidget* widget = GridAlive(item) ? item->GetComponent<UIWidget>() : nullptr;
    if (!GridAlive(widget))
        tressel::RaiseNullReferenceEmpty();
    return widget;
}

Transform* CheckedItem(Transform* item)
{
    if (!GridAlive(item))
        tressel::RaiseNullReferenceEmpty();
    return item;
}

// ScrollToEnd's routine: end of this frame, then end of the next.
struct BetterGridScrollRoutine : tressel::Object
{
    UIBetterGrid* owner;
    tressel::Object* current;
    int32_t step;

    bool MoveNext()
    {
        // step moves on before the case runs, so each MoveNext resumes at the next stage: 0 waits,
        // 1 resets the view and waits, 2 resets it again and ends. Later calls land in default and
        // return false.
        switch (step++)
        {
        case 0:
            current = tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForEndOfFrame>());
            return true;
        case 1:
            if (GridAlive(owner))
                owner->ScrollToEndStep(true);
            current = tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForEndOfFrame>());
            return true;
        case 2:
            if (GridAlive(owner))
                owner->ScrollToEndStep(false);
            [[fallthrough]];
        default:
            current = nullptr;
            return false;
        }
    }
    tressel::Object* get_Current() { return current; }
    void Reset() { tressel::RaiseException("System", "NotSupportedException", "%s", "Specified method is not supported."); }
};

struct ClipMovedCallback : tressel::MulticastDelegate
{
};

tressel::ClassDef<ClipMovedCallback, tressel::MulticastDelegate> s_BetterGridClipMoved("Game.dll", "",
                                                                                       "UIBetterGrid/ClipMoved");

tressel::ClassDef<BetterGridScrollRoutine> s_BetterGridRoutine(
    "Game.dll", "", "UIBetterGrid/ScrollToEndRoutine",
    [](tressel::ClassBuilder<BetterGridScrollRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Field("owner", &BetterGridScrollRoutine::owner, tressel::kFieldPrivate);
        c.Field("current", &BetterGridScrollRoutine::current, tressel::kFieldPrivate);
        c.Field("step", &BetterGridScrollRoutine::step, tressel::kFieldPrivate);
        c.Virtual<&BetterGridScrollRoutine::MoveNext>("MoveNext");
        c.Virtual<&BetterGridScrollRoutine::get_Current>("get_Current");
        c.Virtual<&BetterGridScrollRoutine::Reset>("Reset");
    });

tressel::ClassDef<UIBetterGrid, MovraEngine::MovraBehaviour> s_UIBetterGrid(
    "Game.dll", "", "UIBetterGrid",
    [](tressel::ClassBuilder<UIBetterGrid>& c)
    {
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<Transform*>::ListClass();
        c.Constructor<&UIBetterGrid::Ctor>();
        c.Field("cullContent", &UIBetterGrid::cullContent);
        c.Field("cachedTransform", &UIBetterGrid::cachedTransform, kRunTime);
        c.Field("panel", &UIBetterGrid::panel, kRunTime);
        c.Field("scrollView", &UIBetterGrid::scrollView, kRunTime);
        c.Field("horizontal", &UIBetterGrid::horizontal, kRunTime);
        c.Field("firstLayout", &UIBetterGrid::firstLayout, kRunTime);
        c.Field("items", &UIBetterGrid::items, kRunTime);
        c.Field("totalHeight", &UIBetterGrid::totalHeight, kRunTime);
        c.Field("maxItemHeight", &UIBetterGrid::maxItemHeight, kRunTime);
        c.Field("minItemHeight", &UIBetterGrid::minItemHeight, kRunTime);
        c.Field("totalWidth", &UIBetterGrid::totalWidth, kRunTime);
        c.Field("maxItemWidth", &UIBetterGrid::maxItemWidth, kRunTime);
        c.Field("minItemWidth", &UIBetterGrid::minItemWidth, kRunTime);
        c.Field("scrollRoutine", &UIBetterGrid::scrollRoutine, kRunTime);
        c.Method<&UIBetterGrid::AddItem>("AddItem");
        c.Method<&UIBetterGrid::InsertItem>("InsertItem");
        c.Method<&UIBetterGrid::RemoveItem>("RemoveItem");
        c.Method<&UIBetterGrid::RemoveItemAt>("RemoveItemAt");
        c.Method<&UIBetterGrid::ClearItems>("ClearItems");
        c.Method<&UIBetterGrid::GetItem>("GetItem");
        c.Method<&UIBetterGrid::GetItemCount>("GetItemCount");
        c.Method<&UIBetterGrid::IndexOfItem>("IndexOfItem");
        c.Method<&UIBetterGrid::ShowItem>("ShowItem");
        c.Method<&UIBetterGrid::Reposition>("Reposition");
        c.Method<&UIBetterGrid::ScrollToEnd>("ScrollToEnd");
        c.Method<&UIBetterGrid::ReleaseItems>("ReleaseItems");
        // Start finds this by its registered name with one parameter, so name and signature must
        // change together with that lookup.
        c.Virtual<&UIBetterGrid::OnPanelMoved>("OnPanelMoved");
        // CullItems calls it by this name through the virtual slot, so an override in a subclass
        // takes effect.
        c.Method<&UIBetterGrid::UpdateItem>("UpdateItem", MovraEngine::kPrivateMethod | tressel::kMethodVirtual);
        c.Method<&UIBetterGrid::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIBetterGrid::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

// AddItems(strip, {t1, t2, ...}): the array part of the table, in order; other entries are
// not transforms and raise the invalid-object error.
int LuaAddItems(lua_State* L)
{
    tressel::Object* value = Game::LuaMarshal::ReadValue(L, 1);
    auto* grid = MovraEngine::AsInstance<UIBetterGrid>(value);
    if (!GridAlive(grid))
        Game::LuaMarshal::RaiseWithTraceback(L, Game::LuaMarshal::kInvalidObjectText);
    if (::lua_type(L, 2) != LUA_TTABLE)
        Game::LuaMarshal::RaiseWithTraceback(L, "UIBetterGrid.AddItems: argument 2 is not an array of transforms");
    const int32_t n = static_cast<int32_t>(::lua_objlen(L, 2));
    // The whole table goes into a managed array first, so an entry that raises while being read
    // leaves the grid unchanged.
    auto* list = static_cast<tressel::ArrayOf<Transform*>*>(
        tressel::NewArrayOfClass(tressel::ArrayClass(tressel::ClassOf<Transform>(), 1), n));
    for (int32_t i = 0; i < n; ++i)
    {
        ::lua_rawgeti(L, 2, i + 1);
        list->Items()[i] = Game::LuaBind::Arg<Transform*>::Read(L, -1);
        ::lua_pop(L, 1);
    }
    grid->AddItems(list);
    return 0;
}
} // namespace

// The 36 defaults stand as the culling margins until a Reposition with cullContent set measures
// the items.
void UIBetterGrid::Ctor()
{
    firstLayout = true;
    items = GrowList<Transform*>::New();
    maxItemHeight = 36;
    minItemHeight = 36;
    maxItemWidth = 36;
    minItemWidth = 36;
}

// Refreshes the cached panel, scroll view and direction. Returns false when the panel or view is
// missing or the movement is neither Horizontal nor Vertical; the direction then keeps its old
// value. In the last case scrollView stays set, so ScrollToEnd and ShowItem can still use it.
bool UIBetterGrid::CacheScrollView()
{
    cachedTransform = get_transform();
    panel = FindComponentUpward<UIPanel>(get_gameObject());
    if (!GridAlive(panel))
        return false;
    scrollView = panel->GetComponent<UIScrollView>();
    if (!GridAlive(scrollView))
        return false;
    if (scrollView->movement == UIScrollView::Horizontal)
        horizontal = true;
    else if (scrollView->movement == UIScrollView::Vertical)
        horizontal = false;
    else
        return false;
    return true;
}

void UIBetterGrid::Reposition()
{
    if (!CacheScrollView())
        return;
    LayoutItems();
    if (cullContent)
    {
        // Only the sizes along the scroll direction are measured; CullItems uses them as margins,
        // so they have to be current before it runs.
        if (horizontal)
            MeasureItemWidths();
        else
            MeasureItemHeights();
    }
    CullItems();
}

// Puts the first item at the origin and each later one right after its predecessor, whose position
// was set one turn of the loop earlier. Heights of 40, 60 and 50 give y values of 0, -40 and -100.
// Hidden items are placed too, so culling doesn't change the layout.
void UIBetterGrid::LayoutItems()
{
    for (int32_t i = 0; i < items->count; ++i)
    {
        Transform* item = items->items->Items()[i];
        if (i == 0)
        {
            CheckedItem(item)->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
            continue;
        }
        Transform* previous = items->items->Items()[i - 1];
        const Vector3 q = CheckedItem(previous)->get_localPosition();
        UIWidget* widget = ItemWidget(previous);
        if (horizontal)
            CheckedItem(item)->set_localPosition(Vector3(q.x + static_cast<float>(widget->get_width()), 0.0f, 0.0f));
        else
            CheckedItem(item)->set_localPosition(Vector3(0.0f, q.y - static_cast<float>(widget->get_height()), 0.0f));
    }
}

// Widths of 100, 60 and 80 give a total of 240 and a maximum of 100; the minimum is 60, or
// kMinItemSizeCap if that is lower. An empty list leaves the minimum at the cap and the others at
// 0.
void UIBetterGrid::MeasureItemWidths()
{
    minItemWidth = kMinItemSizeCap;
    totalWidth = 0;
    maxItemWidth = 0;
    for (int32_t i = 0; i < items->count; ++i)
    {
        const int32_t w = ItemWidget(items->items->Items()[i])->get_width();
        totalWidth += w;
        maxItemWidth = std::max(maxItemWidth, w);
        minItemWidth = std::min(minItemWidth, w);
    }
}

void UIBetterGrid::MeasureItemHeights()
{
    minItemHeight = kMinItemSizeCap;
    totalHeight = 0;
    maxItemHeight = 0;
    for (int32_t i = 0; i < items->count; ++i)
    {
        const int32_t h = ItemWidget(items->items->Items()[i])->get_height();
        totalHeight += h;
        maxItemHeight = std::max(maxItemHeight, h);
        minItemHeight = std::min(minItemHeight, h);
    }
}

// Shows the items whose position falls inside the panel's view plus a margin and hides the rest.
// It moves nothing, so it can run on each panel move.
void UIBetterGrid::CullItems()
{
    if (!GridAlive(panel) || !cullContent)
        return;
    if (!GridAlive(cachedTransform))
        cachedTransform = get_transform();
    tressel::ArrayOf<Vector3>* corners = panel->get_worldCorners();
    Vector3 c0 = cachedTransform->InverseTransformPoint(corners->Items()[0]);
    Vector3 c2 = cachedTransform->InverseTransformPoint(corners->Items()[2]);
    const Vector3 centre((c0.x + c2.x) * 0.5f, (c0.y + c2.y) * 0.5f, (c0.z + c2.z) * 0.5f);
    // The window is widened by the smallest size at the low end and by the largest at the high
    // end. With corners at y -500 and 100 and sizes of 36, it runs from -536 to 136.
    const float lower = horizontal ? c0.x - static_cast<float>(minItemWidth) : c0.y - static_cast<float>(minItemHeight);
    const float upper = horizontal ? c2.x + static_cast<float>(maxItemWidth) : c2.y + static_cast<float>(maxItemHeight);
    const MovraEngine::Vector2 clipOffset = panel->get_clipRegionOffset();
    const Vector3 own = cachedTransform->get_localPosition();
    for (int32_t j = 0; j < items->count; ++j)
    {
        Transform* item = CheckedItem(items->items->Items()[j]);
        const Vector3 p = item->get_localPosition();
        // While firstLayout is set, each item is handed to UpdateItem with its index before its
        // visibility is decided; later culls skip this.
        if (firstLayout)
            interaction::CallVirtualSlot<&UIBetterGrid::UpdateItem>(this, "UpdateItem", item, j);
        MovraEngine::GameObject* object = item->get_gameObject();
        // A pressed item stays as it is, since switching it off in mid-drag could cut off the
        // gesture it is receiving. cullContent is read again because UpdateItem may have changed
        // it.
        if (!cullContent || UICamera::IsPressed(object))
            continue;
        // Continuing the numbers above: centre -200, clip offset -200 and the grid at 0 put an
        // item at y -520 at (-520 + 200) + (-200 - 0) = -520, which is shown; one at -540 is
        // hidden. The limits themselves count as outside.
        const float distance =
            horizontal ? (p.x - centre.x) + (clipOffset.x - own.x) : (p.y - centre.y) + (clipOffset.y - own.y);
        XUITools::SetActiveTree(object, lower < distance && distance < upper, false);
    }
}

void UIBetterGrid::OnPanelMoved(UIPanel*) { CullItems(); }

// Reparents the item, places it after the current last one and appends it. Reparenting comes first
// because the local position is relative to the parent. The first item of an empty grid keeps its
// position until a Reposition puts it at the origin.
void UIBetterGrid::AddItem(Transform* item, bool reposition)
{
    CheckedItem(item);
    const int32_t n = items->count;
    item->set_parent(get_transform());
    if (n > 0)
    {
        Transform* last = items->items->Items()[n - 1];
        const Vector3 q = CheckedItem(last)->get_localPosition();
        UIWidget* widget = ItemWidget(last);
        if (horizontal)
            item->set_localPosition(Vector3(q.x + static_cast<float>(widget->get_width()), q.y, 0.0f));
        else
            item->set_localPosition(Vector3(q.x, q.y - static_cast<float>(widget->get_height()), 0.0f));
    }
    items->Add(item);
    if (reposition)
        Reposition();
}

// Puts the item just before the current first one, using its own size, whatever index says: with
// the first at y 0 and a height of 40 it lands at 40. No layout runs here, so the list order shows
// on screen after the next Reposition.
void UIBetterGrid::InsertItem(Transform* item, int32_t index)
{
    CheckedItem(item);
    item->set_parent(get_transform());
    if (items->count > 0)
    {
        const Vector3 q = CheckedItem(items->items->Items()[0])->get_localPosition();
        UIWidget* widget = ItemWidget(item);
        if (horizontal)
            item->set_localPosition(Vector3(q.x - static_cast<float>(widget->get_width()), q.y, 0.0f));
        else
            item->set_localPosition(Vector3(q.x, q.y + static_cast<float>(widget->get_height()), 0.0f));
    }
    items->Insert(index, item);
}

void UIBetterGrid::AddItems(tressel::ArrayOf<Transform*>* list)
{
    if (list == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // Adds without a layout per item; a single one runs at the end.
    for (uint32_t i = 0; i < list->length; ++i)
        AddItem(list->Items()[i], false);
    Reposition();
}

void UIBetterGrid::RemoveItem(Transform* item)
{
    if (!GridAlive(item) || !items->Contains(item))
        return;
    // Taken out of the list before the layout below, which raises on a dead item.
    items->Remove(item);
    MovraEngine::Object::Destroy(item->get_gameObject());
    Reposition();
}

// An index out of range or a dead entry leaves the list untouched.
void UIBetterGrid::RemoveItemAt(int32_t index)
{
    if (index < 0 || index >= items->count)
        return;
    Transform* item = items->items->Items()[index];
    if (!GridAlive(item) || !GridAlive(item->get_gameObject()))
        return;
    items->RemoveAt(index);
    MovraEngine::Object::Destroy(item->get_gameObject());
    Reposition();
}

void UIBetterGrid::ClearItems()
{
    for (int32_t i = 0; i < items->count; ++i)
        if (Transform* item = items->items->Items()[i]; GridAlive(item))
            MovraEngine::Object::Destroy(item->get_gameObject());
    items->Clear();
    Reposition();
}

Transform* UIBetterGrid::GetItem(int32_t index)
{
    if (index < 0 || index >= items->count)
        return nullptr;
    return items->items->Items()[index];
}

int32_t UIBetterGrid::IndexOfItem(Transform* item) { return items->IndexOf(item); }

void UIBetterGrid::ShowItem(int32_t index, float strength)
{
    if (!GridAlive(scrollView) || index < 0 || index >= items->count)
        return;
    scrollView->ScrollIntoView(items->items->Items()[index], strength);
}

void UIBetterGrid::ScrollToEnd()
{
    // The scroll runs as a coroutine on this component, so a disabled or hidden grid ignores the
    // call.
    if (!GridAlive(scrollView) || !get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return;
    if (scrollRoutine != nullptr)
        StopCoroutine(scrollRoutine);
    auto* routine =
        static_cast<BetterGridScrollRoutine*>(tressel::NewObject(tressel::ClassOf<BetterGridScrollRoutine>()));
    routine->owner = this;
    scrollRoutine = StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(routine));
}

// Both steps reset the view's position; the first also sets contentPivot, which stays set for
// later resets. The second clears scrollRoutine, so that ScrollToEnd doesn't try to stop a
// finished coroutine.
void UIBetterGrid::ScrollToEndStep(bool first)
{
    if (!GridAlive(scrollView))
        return;
    if (first)
        scrollView->contentPivot = 6;
    scrollView->ResetPosition();
    if (!first)
        scrollRoutine = nullptr;
}

void UIBetterGrid::Start()
{
    Reposition();
    // Runs even if Reposition gave up for lack of a usable scroll view. firstLayout is still set
    // during both passes, so UpdateItem can reach the same item twice.
    CullItems();
    if (GridAlive(scrollView))
    {
        // Bound through the slot, so a subclass's override is the one the panel calls.
        if (UIPanel* viewPanel = scrollView->GetComponent<UIPanel>(); GridAlive(viewPanel))
            viewPanel->clipMoved = tressel::CreateDelegate(
                tressel::ClassOf<ClipMovedCallback>(), this,
                tressel::VirtualMethodFor(this, tressel::FindMethod(tressel::ClassOf<UIBetterGrid>(), "OnPanelMoved", 1))
                    .method);
        scrollView->restrictWithinPanel = true;
    }
    // Cleared last, so that culls after the start no longer call UpdateItem.
    firstLayout = false;
}

void detail::AddUIBetterGridLua()
{
    // AddItems is bound as a raw Lua function because it takes a table, while the C++ method wants
    // a managed array.
    Game::LuaClass<UIBetterGrid>("UIBetterGrid")
        .Base("Component")
        .Method<&UIBetterGrid::AddItem>("AddItem")
        .Method<&UIBetterGrid::InsertItem>("InsertItem")
        .Function("AddItems", &LuaAddItems)
        .Method<&UIBetterGrid::RemoveItem>("RemoveItem")
        .Method<&UIBetterGrid::RemoveItemAt>("RemoveItemAt")
        .Method<&UIBetterGrid::ClearItems>("ClearItems")
        .Method<&UIBetterGrid::GetItem>("GetItem")
        .Method<&UIBetterGrid::GetItemCount>("GetItemCount")
        .Method<&UIBetterGrid::IndexOfItem>("IndexOfItem")
        .Method<&UIBetterGrid::GetItems>("GetItems")
        .Method<&UIBetterGrid::ShowItem>("ShowItem")
        .Method<&UIBetterGrid::Reposition>("Reposition")
        .Method<&UIBetterGrid::ScrollToEnd>("ScrollToEnd")
        .Commit();
}

void detail::LinkUIBetterGrid()
{
    (void)s_UIBetterGrid;
    (void)s_BetterGridRoutine;
    (void)s_BetterGridClipMoved;
}
} // namespace XUI
