#pragma once
// Any number of data items inside a scroll view with a fixed pool of visible + 1 rows of
// `columns` cells cloned from one template. Rows that leave the view move to the other end
// and are re-reported, so the cells never depend on the item count. The list knows nothing
// of the data: it reports which data index a cell now shows, and forwards clicks, presses
// and double clicks on the cells' collider objects.
#include <cstdint>

#include "game/ui-widgets/events/UIEventListener.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIScrollView;
struct UIPanel;
struct UIWidget;

struct UIScrollList : MovraEngine::MovraBehaviour
{
    // (Transform cell, int dataIndex); (GameObject); (GameObject, bool); (GameObject).
    struct ItemUpdateDelegate : tressel::MulticastDelegate
    {
    };
    struct ItemClickDelegate : tressel::MulticastDelegate
    {
    };
    struct ItemPressDelegate : tressel::MulticastDelegate
    {
    };
    struct ItemDoubleClickDelegate : tressel::MulticastDelegate
    {
    };
    // The panel's clipping-moved callback (UIPanel).
    struct ClippingMovedCallback : tressel::MulticastDelegate
    {
    };

    int32_t itemSize;
    int32_t columns;
    bool keepCellsActive;
    float cellSpan;
    MovraEngine::GameObject* itemTemplate;
    tressel::ArrayOf<MovraEngine::GameObject*>* rowPool;
    tressel::ArrayOf<MovraEngine::GameObject*>* rowPoolPrevious;
    UIScrollView* scrollView;
    bool vertical;
    float viewLength;
    int32_t visibleRowCount;
    int32_t dataRowCount;
    int32_t firstRow;
    MovraEngine::Vector3 initialPanelPosition;
    MovraEngine::Vector2 initialClipOffset;
    int32_t maxFirstRow;
    int32_t itemCount;
    int32_t previousFirstRow;
    bool initialised;
    UIWidget* contentWidget;
    ItemUpdateDelegate* onItemUpdate;
    ItemClickDelegate* onItemClick;
    ItemPressDelegate* onItemPress;
    ItemDoubleClickDelegate* onItemDoubleClick;

    void Ctor();
    void SetItemCount(int32_t count);
    void SetCount(int32_t count) { SetItemCount(count); }
    MovraEngine::Transform* GetItem(int32_t dataIndex);
    void RefreshVisible();
    void OnClipMoved(UIPanel* panel);
    int32_t GetFirstVisibleIndex() { return firstRow * Columns(); }
    void ScrollToIndex(int32_t dataIndex);
    void ScrollToItem(int32_t dataIndex) { ScrollToIndex(dataIndex); }
    void ScrollToTop();
    void ScrollToEnd();
    void ScrollToRow(int32_t row);
    void OnItemClick(MovraEngine::GameObject* item);
    void OnItemPress(MovraEngine::GameObject* item, bool pressed);
    void OnItemDoubleClick(MovraEngine::GameObject* item);
    void OnDestroy();
    int32_t PoolSize() const { return rowPool != nullptr ? static_cast<int32_t>(rowPool->length) : 0; }

private:
    // Cells per row; a setting below 1 counts as 1.
    int32_t Columns() const { return columns < 1 ? 1 : columns; }
    void Init();
    void SetRowCount(int32_t rows);
    void FillRow(int32_t slot);
    void RefreshRows(int32_t startRow, int32_t poolStart, int32_t count);
    void RecycleRows();
    void PlaceRows();
    void PositionPanel(float offset);
    void PlaceRow(MovraEngine::GameObject* row, float distance);
    UIPanel* ScrollPanel();
};

struct UIScrollListItem : MovraEngine::MovraBehaviour
{
    int32_t dataIndex;
};

// On every collider object inside a cell: the toolkit's events of that object go to the list.
struct UIScrollListItemEvents : UIEventListener
{
    UIScrollList* owner;
    void Start();
};

namespace detail
{
void LinkUIScrollList();
}
} // namespace XUI
