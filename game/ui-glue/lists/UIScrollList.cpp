/*
 * Shows any number of items with a small pool of rows, one more than fit in the view. SetItemCount
 * builds the pool on first use, fills the rows with clones of the template and limits firstRow.
 * When the panel's clip moves, RecycleRows works out the first row from the panel's position,
 * hands the rows that left to the data rows that entered and raises onItemUpdate for their cells.
 * rowPool holds the rows in display order, so slot i shows data row firstRow + i, and
 * rowPoolPrevious is the copy a rotation reads from.
 */
#include "game/ui-glue/lists/UIScrollList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/ui-glue/lists/UIFixedList.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr const char* kContentName = "Scroll List Content";

tressel::ClassDef<UIScrollList::ItemUpdateDelegate, tressel::MulticastDelegate> s_ScrollUpdate(
    "Game.dll", "", "UIScrollList/ItemUpdateDelegate");
tressel::ClassDef<UIScrollList::ItemClickDelegate, tressel::MulticastDelegate> s_ScrollClick(
    "Game.dll", "", "UIScrollList/ItemClickDelegate");
tressel::ClassDef<UIScrollList::ItemPressDelegate, tressel::MulticastDelegate> s_ScrollPress(
    "Game.dll", "", "UIScrollList/ItemPressDelegate");
tressel::ClassDef<UIScrollList::ItemDoubleClickDelegate, tressel::MulticastDelegate> s_ScrollDouble(
    "Game.dll", "", "UIScrollList/ItemDoubleClickDelegate");
tressel::ClassDef<UIScrollList::ClippingMovedCallback, tressel::MulticastDelegate> s_ScrollClipMoved(
    "Game.dll", "", "UIScrollList/ClippingMovedCallback");

tressel::ClassDef<UIScrollList, MovraEngine::MovraBehaviour> s_UIScrollList(
    "Game.dll", "", "UIScrollList",
    [](tressel::ClassBuilder<UIScrollList>& c)
    {
        // Only itemSize, columns and keepCellsActive are set up in the scene; the rest is worked
        // out by Init and SetRowCount.
        constexpr int kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        c.Constructor<&UIScrollList::Ctor>();
        c.Field("itemSize", &UIScrollList::itemSize);
        c.Field("columns", &UIScrollList::columns);
        c.Field("keepCellsActive", &UIScrollList::keepCellsActive);
        c.Field("cellSpan", &UIScrollList::cellSpan, kState);
        c.Field("template", &UIScrollList::itemTemplate, kState);
        c.Field("rowPool", &UIScrollList::rowPool, kState);
        c.Field("rowPoolPrevious", &UIScrollList::rowPoolPrevious, kState);
        c.Field("scrollView", &UIScrollList::scrollView, kState);
        c.Field("vertical", &UIScrollList::vertical, kState);
        c.Field("viewLength", &UIScrollList::viewLength, kState);
        c.Field("visibleRowCount", &UIScrollList::visibleRowCount, kState);
        c.Field("dataRowCount", &UIScrollList::dataRowCount, kState);
        c.Field("firstRow", &UIScrollList::firstRow, kState);
        c.Field("initialPanelPosition", &UIScrollList::initialPanelPosition, kState);
        c.Field("initialClipOffset", &UIScrollList::initialClipOffset, kState);
        c.Field("maxFirstRow", &UIScrollList::maxFirstRow, kState);
        c.Field("itemCount", &UIScrollList::itemCount, kState);
        c.Field("previousFirstRow", &UIScrollList::previousFirstRow, kState);
        c.Field("initialised", &UIScrollList::initialised, kState);
        c.Field("contentWidget", &UIScrollList::contentWidget, kState);
        c.Field("onItemUpdate", &UIScrollList::onItemUpdate, tressel::kFieldNotSerialized);
        c.Field("onItemClick", &UIScrollList::onItemClick, tressel::kFieldNotSerialized);
        c.Field("onItemPress", &UIScrollList::onItemPress, tressel::kFieldNotSerialized);
        c.Field("onItemDoubleClick", &UIScrollList::onItemDoubleClick, tressel::kFieldNotSerialized);
        c.Method<&UIScrollList::SetItemCount>("SetItemCount");
        c.Method<&UIScrollList::SetCount>("SetCount");
        c.Method<&UIScrollList::GetItem>("GetItem");
        c.Method<&UIScrollList::RefreshVisible>("RefreshVisible");
        c.Method<&UIScrollList::OnClipMoved>("OnClipMoved");
        c.Method<&UIScrollList::GetFirstVisibleIndex>("GetFirstVisibleIndex");
        c.Method<&UIScrollList::ScrollToIndex>("ScrollToIndex");
        c.Method<&UIScrollList::ScrollToItem>("ScrollToItem");
        c.Method<&UIScrollList::ScrollToTop>("ScrollToTop");
        c.Method<&UIScrollList::ScrollToEnd>("ScrollToEnd");
        c.Method<&UIScrollList::OnItemClick>("OnItemClick");
        c.Method<&UIScrollList::OnItemPress>("OnItemPress");
        c.Method<&UIScrollList::OnItemDoubleClick>("OnItemDoubleClick");
        c.Method<&UIScrollList::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIScrollListItem, MovraEngine::MovraBehaviour> s_UIScrollListItem(
    "Game.dll", "", "UIScrollListItem",
    [](tressel::ClassBuilder<UIScrollListItem>& c) { c.Field("dataIndex", &UIScrollListItem::dataIndex); });

tressel::ClassDef<UIScrollListItemEvents, UIEventListener> s_UIScrollListItemEvents(
    "Game.dll", "", "UIScrollListItemEvents",
    [](tressel::ClassBuilder<UIScrollListItemEvents>& c)
    {
        c.Field("owner", &UIScrollListItemEvents::owner);
        c.Method<&UIScrollListItemEvents::Start>("Start", MovraEngine::kPrivateMethod);
    });

bool ListAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
// Cuts toward zero: 4.9 gives 4 and -4.9 gives -4.
int32_t Truncate(float value) { return static_cast<int32_t>(value); }

// The method is looked up by name and parameter count, so the owner's handlers must stay
// registered in the class definition above under the same names.
template <class Handler> void CombineListOwner(Handler*& field, UIScrollList* owner, const char* method, int arity)
{
    const tressel::MethodHandle found = tressel::FindMethod(tressel::ClassOf<UIScrollList>(), method, arity);
    field = static_cast<Handler*>(
        tressel::DelegateCombine(field, tressel::CreateDelegate(tressel::ClassOf<Handler>(), owner, found.method)));
}

template <class Handler> void RaiseList(Handler* handler, void** arguments)
{
    if (handler != nullptr)
        tressel::InvokeDelegate(handler, arguments);
}
} // namespace

void UIScrollList::Ctor()
{
    itemSize = 100;
    columns = 1;
    cellSpan = 100.0f;
    vertical = true;
    viewLength = 400.0f;
    // No real count equals -1, so a first SetItemCount(0) is not taken for unchanged and still
    // sets the list up.
    itemCount = -1;
}

// Runs once, from the first SetRowCount. If the scroll view, the panel or the template child is
// missing it leaves rowPool null, and the methods that use the pool test for that.
void UIScrollList::Init()
{
    MovraEngine::Transform* transform = get_transform();
    scrollView = FindComponentUpward<UIScrollView>(get_gameObject());
    if (!ListAlive(scrollView))
    {
        scrollView = nullptr;
        return;
    }
    UIPanel* panel = ScrollPanel();
    if (!ListAlive(panel) || transform->get_childCount() == 0)
        return;
    // Any movement other than Vertical is treated as horizontal.
    vertical = scrollView->movement == UIScrollView::Vertical;
    const Vector2 size = panel->GetViewSize();
    viewLength = vertical ? size.y : size.x;
    // The view's extent across the scroll direction is shared among the columns: 600 units and 3
    // columns give cells 200 apart.
    cellSpan = (vertical ? size.x : size.y) / static_cast<float>(Columns());
    itemTemplate = transform->GetChild(0)->get_gameObject();
    tressel::ArrayOf<MovraEngine::BoxCollider*>* colliders =
        itemTemplate->GetComponentsInChildren<MovraEngine::BoxCollider>(true);
    for (uint32_t i = 0; colliders != nullptr && i < colliders->length; ++i)
    {
        GameObject* object = colliders->Items()[i]->get_gameObject();
        // Such an object already forwards its events to a fixed list nested in the item, so this
        // list does not attach to it too.
        if (ListAlive(object->GetComponent<UIFixedListItemEvents>()))
            continue;
        // Added to the template before any cloning, so every cell comes with its forwarders.
        object->AddComponent<UIScrollListItemEvents>()->owner = this;
    }
    // Hides the template and whatever else is under the list. The rows are created after this and
    // so are not affected.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        transform->GetChild(i)->get_gameObject()->SetActive(false);
    // A partly visible row counts once it is more than about a tenth: a view of 450 with items of
    // 100 gives 5.4, so 5, and one of 400 gives 4. The pool has one row more, for the moment when
    // a row is cut off at both ends of the view.
    visibleRowCount = Truncate(viewLength / static_cast<float>(itemSize) + 0.9f);
    const int32_t n = visibleRowCount + 1;
    tressel::Class* objectClass = tressel::ClassOf<GameObject>();
    rowPool = tressel::NewArrayOf<GameObject*>(objectClass, n);
    rowPoolPrevious = tressel::NewArrayOf<GameObject*>(objectClass, n);
    const int32_t layer = panel->get_gameObject()->get_layer();
    for (int32_t i = 0; i < n; ++i)
    {
        GameObject* row = GameObject::New(std::to_string(i).c_str());
        // The parent is set before position and scale, which are local to it.
        row->get_transform()->set_parent(transform);
        PlaceRow(row, static_cast<float>(i * itemSize));
        row->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        UIWidget* widget = row->AddComponent<UIWidget>();
        row->set_layer(layer);
        if (vertical)
        {
            widget->set_width(Truncate(size.x));
            widget->set_height(itemSize);
        }
        else
        {
            widget->set_height(Truncate(size.y));
            widget->set_width(itemSize);
        }
        rowPool->Items()[i] = row;
        rowPoolPrevious->Items()[i] = row;
    }
    // The panel's callback field is untyped and each of its subscribers makes its own callback
    // type, which take the same panel argument; joining one of another type needs that type.
    auto* existing = tressel::IsInstanceOf(panel->clipMoved, tressel::ClassOf<tressel::Delegate>())
                         ? static_cast<tressel::Delegate*>(panel->clipMoved)
                         : nullptr;
    tressel::Delegate* moved = tressel::CreateDelegate(
        existing != nullptr ? existing->klass : tressel::ClassOf<ClippingMovedCallback>(), this,
        tressel::FindMethod(tressel::ClassOf<UIScrollList>(), "OnClipMoved", 1).method);
    // Combined with what is there, so other subscribers of the panel keep their callback.
    panel->clipMoved = tressel::DelegateCombine(existing, moved);
    const Vector2 softness = panel->get_clipEdgeSoftness();
    // Lines up row 0, which is centred on the list's origin, with the start of the view. A view of
    // 400, items of 100 and a softness of 10 give 150 - 10 = 140.
    const int32_t offset = Truncate((viewLength - static_cast<float>(itemSize)) * 0.5f) -
                           Truncate(vertical ? softness.y : softness.x);
    // Panel and clip offset move by the same amount in opposite directions, so the content shifts
    // while the visible window stays where it is. With the 140 above, the panel goes to y 140 and
    // the clip offset to -140.
    if (vertical)
    {
        initialPanelPosition = Vector3(0.0f, static_cast<float>(offset), 0.0f);
        initialClipOffset = Vector2(0.0f, static_cast<float>(-offset));
    }
    else
    {
        initialPanelPosition = Vector3(static_cast<float>(-offset), 0.0f, 0.0f);
        initialClipOffset = Vector2(static_cast<float>(offset), 0.0f);
    }
    panel->get_transform()->set_localPosition(initialPanelPosition);
    panel->set_clipRegionOffset(initialClipOffset);
    // The scroll bars need the length of the whole list, but only the pool's rows exist. This
    // widget stands in for the full extent, and SetRowCount sizes it.
    if (ListAlive(scrollView->horizontalScrollBar) || ListAlive(scrollView->verticalScrollBar))
    {
        GameObject* content = GameObject::New(kContentName);
        content->set_layer(layer);
        content->get_transform()->set_parent(transform);
        content->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        content->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        contentWidget = content->AddComponent<UIWidget>();
        if (vertical)
            contentWidget->set_width(Truncate(size.x));
        else
            contentWidget->set_height(Truncate(size.y));
    }
    // Last step, as the template was needed as a child until now. From here on it does not go away
    // with the list, which is why OnDestroy destroys it.
    itemTemplate->get_transform()->set_parent(nullptr);
}

// The scroll view's panel; before the view has woken, the panel on its object.
UIPanel* UIScrollList::ScrollPanel()
{
    UIPanel* panel = scrollView->get_panel();
    return ListAlive(panel) ? panel : scrollView->GetComponent<UIPanel>();
}

void UIScrollList::PlaceRow(GameObject* row, float distance)
{
    // Rows go down in a vertical list and to the right in a horizontal one. Data row 3 with items
    // of 100 is at y -300 or x 300.
    row->get_transform()->set_localPosition(vertical ? Vector3(0.0f, -distance, 0.0f) : Vector3(distance, 0.0f, 0.0f));
}

void UIScrollList::SetItemCount(int32_t count)
{
    // The same count does nothing, so after a change of data alone RefreshVisible has to be
    // called.
    if (count == itemCount)
        return;
    // Remaining momentum would carry the panel on from the position set for the new count. On the
    // first call scrollView is still null, as Init has not run.
    if (ListAlive(scrollView))
        scrollView->StopMotion();
    itemCount = count;
    // Rounds up to whole rows: 7 items in 3 columns give (7 - 1) / 3 + 1 = 3. Zero and negative
    // counts give no rows.
    SetRowCount(count >= 1 ? (count - 1) / Columns() + 1 : 0);
}

void UIScrollList::FillRow(int32_t slot)
{
    GameObject* row = rowPool->Items()[slot];
    // A row gets its cells only once, the first time it is shown; after that only their data
    // changes.
    if (row->get_transform()->get_childCount() > 0 || !ListAlive(itemTemplate))
        return;
    Vector3 at(0.0f, 0.0f, 0.0f);
    for (int32_t j = 0; j < Columns(); ++j)
    {
        auto* cell = static_cast<GameObject*>(MovraEngine::Object::Instantiate(itemTemplate));
        cell->set_name(itemTemplate->get_name());
        MovraEngine::Transform* cellTransform = cell->get_transform();
        cellTransform->set_parent(row->get_transform());
        cellTransform->set_localPosition(at);
        cellTransform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        // The clone's forwarders point at this list whatever the copy kept of the reference.
        tressel::ArrayOf<UIScrollListItemEvents*>* forwarders = cell->GetComponentsInChildren<UIScrollListItemEvents>(true);
        for (uint32_t k = 0; forwarders != nullptr && k < forwarders->length; ++k)
            forwarders->Items()[k]->owner = this;
        // Activated after the owner is set, because the forwarders' Start reads it to subscribe.
        cell->SetActive(true);
        // With 3 columns and firstRow 2, the third cell of slot 1 gets (2 + 1) * 3 + 2 = 11.
        cell->AddComponent<UIScrollListItem>()->dataIndex = (firstRow + slot) * Columns() + j;
        if (vertical)
            at.x += cellSpan;
        else
            at.y -= cellSpan;
    }
}

void UIScrollList::SetRowCount(int32_t rows)
{
    if (!initialised)
    {
        // Set before Init and whatever its outcome, so the setup is not tried again.
        initialised = true;
        Init();
    }
    if (rowPool == nullptr)
        return;
    const int32_t n = PoolSize();
    int32_t used = 0;
    if (rows <= 0)
    {
        for (int32_t i = 0; i < n; ++i)
            rowPool->Items()[i]->SetActive(false);
    }
    else
    {
        // With a pool of 5 for 4 visible rows, 3 data rows leave two pool rows hidden, while 5 or
        // more use the whole pool.
        const int32_t shown = rows > visibleRowCount ? n : rows;
        for (int32_t i = 0; i < n; ++i)
        {
            rowPool->Items()[i]->SetActive(i < shown);
            if (i < shown)
                FillRow(i);
        }
        used = rows;
    }
    if (ListAlive(contentWidget))
    {
        // The widget is centred on the block of rows. Ten rows of 100 are 1000 long and row 0 is
        // centred on 0, so the block reaches from 50 to -950 and its centre is at (100 - 1000) / 2
        // = -450.
        const int32_t extent = itemSize * used;
        MovraEngine::Transform* content = contentWidget->get_transform();
        if (vertical)
        {
            contentWidget->set_height(extent);
            content->set_localPosition(Vector3(0.0f, static_cast<float>((itemSize - extent) / 2), 0.0f));
        }
        else
        {
            contentWidget->set_width(extent);
            content->set_localPosition(Vector3(static_cast<float>((extent - itemSize) / 2), 0.0f, 0.0f));
        }
    }
    // Both limits are set before the scrolling below, which reads them.
    dataRowCount = used;
    // The last position at which the pool still holds only existing rows: 10 rows with 4 visible
    // give 5, and the pool of 5 then shows rows 5 to 9. A list that fits gives 0.
    maxFirstRow = std::max(0, used - 1 - visibleRowCount);
    // A list that has shrunk past the current position, or that fits in the view, is moved back to
    // its last valid row. Otherwise the position is kept and only the cells are refreshed.
    if (firstRow >= maxFirstRow)
        ScrollToRow(maxFirstRow);
    else
        RefreshRows(firstRow, 0, std::min(dataRowCount, n));
}

// Reports the data rows from startRow on in the pool slots from poolStart on. The two are separate
// because RecycleRows refreshes rows before it has rotated the pool.
void UIScrollList::RefreshRows(int32_t startRow, int32_t poolStart, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
    {
        MovraEngine::Transform* row = rowPool->Items()[poolStart + k]->get_transform();
        // A row that was never filled has no children and is passed over.
        const int32_t cells = std::min(Columns(), row->get_childCount());
        for (int32_t j = 0; j < cells; ++j)
        {
            MovraEngine::Transform* cell = row->GetChild(j);
            int32_t index = (startRow + k) * Columns() + j;
            // Hides the unused cells of the last row: with 7 items in 3 columns, indices 7 and 8
            // are inactive and not reported. With keepCellsActive they stay visible and are
            // reported too, so handlers must then expect indices at or past the count.
            if (!keepCellsActive)
            {
                const bool shown = index < itemCount;
                cell->get_gameObject()->SetActive(shown);
                if (!shown)
                    continue;
            }
            // Objects are passed as they are and plain values by address, which is why index is
            // not const.
            void* arguments[] = {cell, &index};
            RaiseList(onItemUpdate, arguments);
        }
    }
}

// Every pool row shows data row firstRow + i at its place, its cells' indices with it.
void UIScrollList::PlaceRows()
{
    const int32_t n = PoolSize();
    for (int32_t i = 0; i < n; ++i)
    {
        GameObject* row = rowPool->Items()[i];
        MovraEngine::Transform* rowTransform = row->get_transform();
        for (int32_t j = 0; j < rowTransform->get_childCount(); ++j)
            if (UIScrollListItem* item = rowTransform->GetChild(j)->get_gameObject()->GetComponent<UIScrollListItem>())
                item->dataIndex = (firstRow + i) * Columns() + j;
        PlaceRow(row, static_cast<float>((firstRow + i) * itemSize));
        // The copy is renewed after each placing, so the next rotation starts from the current
        // order.
        rowPoolPrevious->Items()[i] = row;
    }
}

void UIScrollList::OnClipMoved(UIPanel*) { RecycleRows(); }

void UIScrollList::RecycleRows()
{
    if (rowPool == nullptr || !ListAlive(scrollView) || !ListAlive(ScrollPanel()))
        return;
    const Vector3 at = ScrollPanel()->get_transform()->get_localPosition();
    const float along = vertical ? at.y : at.x;
    const float initial = vertical ? initialPanelPosition.y : initialPanelPosition.x;
    // Absolute values serve both directions, as the panel's x falls when a horizontal list is
    // scrolled. With a start of 140 and items of 100, a panel at 390 gives 250 / 100 = 2.
    const int32_t moved = Truncate(std::fabs(along) - std::fabs(initial)) / itemSize;
    // Pulled beyond either end, the list keeps its rows as they are until the panel comes back
    // into range.
    if (moved < 0 || moved > maxFirstRow)
        return;
    const int32_t n = PoolSize();
    previousFirstRow = firstRow;
    firstRow = moved;
    const int32_t difference = moved - previousFirstRow;
    // A move of a whole pool or more leaves no row in view that was there: every row is
    // placed and reported again (the remainder alone would leave cells showing stale data).
    if (std::abs(difference) >= n)
    {
        PlaceRows();
        RefreshRows(firstRow, 0, std::min(dataRowCount, n));
        return;
    }
    const int32_t shift = difference;
    int32_t rotation = 0;
    if (shift > 0)
    {
        // Scrolled forward: the first rows of the pool have left the view and take the data rows
        // after the old last one. With n 5 and firstRow going from 2 to 3, slot 0 gets data row 2
        // + 5 = 7, and the rotation by 1 then makes it slot 4. Handlers should use the index they
        // are given, since PlaceRows updates the cell's dataIndex only afterwards.
        RefreshRows(previousFirstRow + n, 0, shift);
        rotation = shift;
    }
    else if (shift < 0)
    {
        // Scrolled back: the last rows of the pool take the data rows before the old first one.
        // Going from 3 to 2 with n 5, slot 4 gets data row 2, and the rotation by 4 makes it slot
        // 0.
        RefreshRows(previousFirstRow + shift, n + shift, -shift);
        rotation = n + shift;
    }
    else
        return;
    // Reads from the copy, because rotating rowPool in place would overwrite rows that are still
    // needed.
    for (int32_t i = 0; i < n; ++i)
        rowPool->Items()[i] = rowPoolPrevious->Items()[(i + rotation) % n];
    PlaceRows();
}

// The offset counts from the start position, not from the current one, so repeated calls do not
// add up. From a start of 140, an offset of 300 puts the panel at 440 and the clip at -440.
void UIScrollList::PositionPanel(float offset)
{
    UIPanel* panel = ScrollPanel();
    Vector2 clip = initialClipOffset;
    Vector3 at = initialPanelPosition;
    if (vertical)
    {
        clip.y -= offset;
        at.y += offset;
    }
    else
    {
        clip.x += offset;
        at.x -= offset;
    }
    panel->set_clipRegionOffset(clip);
    panel->get_transform()->set_localPosition(at);
}

void UIScrollList::ScrollToRow(int32_t row)
{
    // A row out of range is ignored, not clamped; callers limit it themselves.
    if (row < 0 || row > maxFirstRow || rowPool == nullptr || !ListAlive(scrollView))
        return;
    PositionPanel(static_cast<float>(itemSize * row));
    // PlaceRows reads firstRow, so it is set first. Here the cells have their new dataIndex before
    // they are reported.
    firstRow = row;
    PlaceRows();
    RefreshRows(row, 0, std::min(dataRowCount, PoolSize()));
}

void UIScrollList::ScrollToEnd()
{
    if (rowPool == nullptr || !ListAlive(scrollView))
        return;
    const float end = static_cast<float>(dataRowCount * itemSize) - viewLength;
    // A list no longer than the view has no end to scroll to and stays where it is.
    if (end <= 0.0f)
        return;
    const Vector2 softness = ScrollPanel()->get_clipEdgeSoftness();
    // Init leaves one softness free at the start, so the end needs that one back and another for
    // the same gap behind the last row. Ten rows of 100 in a view of 400 with softness 10 give 600
    // + 20 = 620.
    PositionPanel(end + static_cast<float>(2 * Truncate(vertical ? softness.y : softness.x)));
    const int32_t shown = std::min(dataRowCount, PoolSize());
    // The pool takes the last rows: with 10 rows and a pool of 5, firstRow becomes 10 - 5 = 5.
    firstRow = (itemCount - 1) / Columns() + 1 - shown;
    PlaceRows();
    RefreshRows(firstRow, 0, shown);
}

// Brings the item's row to the start of the view, or as close as the end of the list allows. Item
// 14 in 3 columns is in row 4.
void UIScrollList::ScrollToIndex(int32_t dataIndex) { ScrollToRow(std::min(dataIndex / Columns(), maxFirstRow)); }

// maxFirstRow is never below 0, so this comes out as row 0.
void UIScrollList::ScrollToTop() { ScrollToRow(std::min(maxFirstRow, 0)); }

MovraEngine::Transform* UIScrollList::GetItem(int32_t dataIndex)
{
    // Only items whose row is in the pool have a cell. With 3 columns and firstRow 2, item 10 is
    // in data row 3, so in slot 1, column 1; item 2 is above the pool and gives null.
    const int32_t row = dataIndex / Columns() - firstRow;
    if (row < 0 || rowPool == nullptr || row >= PoolSize())
        return nullptr;
    const int32_t column = dataIndex - (dataIndex / Columns()) * Columns();
    MovraEngine::Transform* rowTransform = rowPool->Items()[row]->get_transform();
    if (column < 0 || column >= rowTransform->get_childCount())
        return nullptr;
    return rowTransform->GetChild(column);
}

void UIScrollList::RefreshVisible()
{
    // Reports the cells again without moving anything, for data that changed while the count did
    // not.
    if (rowPool != nullptr)
        RefreshRows(firstRow, 0, std::min(dataRowCount, PoolSize()));
}

void UIScrollList::OnItemClick(GameObject* item)
{
    void* arguments[] = {item};
    RaiseList(onItemClick, arguments);
}

void UIScrollList::OnItemPress(GameObject* item, bool pressed)
{
    // The flag is a plain value and goes by address, unlike the object before it.
    void* arguments[] = {item, &pressed};
    RaiseList(onItemPress, arguments);
}

void UIScrollList::OnItemDoubleClick(GameObject* item)
{
    void* arguments[] = {item};
    RaiseList(onItemDoubleClick, arguments);
}

void UIScrollList::OnDestroy()
{
    // Null if Init never got as far as the template, in which case there is nothing to destroy.
    if (ListAlive(itemTemplate))
        MovraEngine::Object::Destroy(itemTemplate);
}

void UIScrollListItemEvents::Start()
{
    // Init sets the owner on the template's forwarders and FillRow on those of each clone; without
    // one, no events are passed on.
    if (!ListAlive(owner))
        return;
    CombineListOwner(onClick, owner, "OnItemClick", 1);
    CombineListOwner(onPress, owner, "OnItemPress", 2);
    CombineListOwner(onDoubleClick, owner, "OnItemDoubleClick", 1);
}

void detail::LinkUIScrollList()
{
    (void)s_UIScrollList;
    (void)s_UIScrollListItem;
    (void)s_UIScrollListItemEvents;
    (void)s_ScrollUpdate;
    (void)s_ScrollClick;
    (void)s_ScrollPress;
    (void)s_ScrollDouble;
    (void)s_ScrollClipMoved;
}
} // namespace XUI
