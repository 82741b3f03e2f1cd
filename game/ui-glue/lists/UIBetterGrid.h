#pragma once
// An item strip: one row or one column of item transforms under a clipped scroll view, placed
// edge to edge by their widgets' sizes. Lua adds, inserts, removes, finds and reveals items;
// with culling on, items far outside the view are switched off (pressed ones are left alone).
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct UIScrollView;

struct UIBetterGrid : MovraEngine::MovraBehaviour
{
    // The smallest item size a measuring may record: the culling margin on the view's near side.
    static constexpr int32_t kMinItemSizeCap = 20;

    bool cullContent;
    MovraEngine::Transform* cachedTransform;
    UIPanel* panel;
    UIScrollView* scrollView;
    bool horizontal;
    bool firstLayout;
    GrowList<MovraEngine::Transform*>* items;
    int32_t totalHeight;
    int32_t maxItemHeight;
    int32_t minItemHeight;
    int32_t totalWidth;
    int32_t maxItemWidth;
    int32_t minItemWidth;
    MovraEngine::Coroutine* scrollRoutine;

    void Ctor();

    // Lua members.
    void AddItem(MovraEngine::Transform* item, bool reposition);
    void InsertItem(MovraEngine::Transform* item, int32_t index);
    void AddItems(tressel::ArrayOf<MovraEngine::Transform*>* list);
    void RemoveItem(MovraEngine::Transform* item);
    void RemoveItemAt(int32_t index);
    void ClearItems();
    MovraEngine::Transform* GetItem(int32_t index);
    int32_t GetItemCount() { return items->count; }
    int32_t IndexOfItem(MovraEngine::Transform* item);
    GrowList<MovraEngine::Transform*>* GetItems() { return items; }
    void ShowItem(int32_t index, float strength);
    void Reposition();
    void ScrollToEnd();

    // Engine messages and the panel's clip-move callback (virtual).
    void Start();
    void OnDestroy() { ReleaseItems(); }
    void OnPanelMoved(UIPanel* movedPanel);
    // Virtual per-item hook of the first layout, for subclasses (nothing here).
    void UpdateItem(MovraEngine::Transform*, int32_t) {}
    void ReleaseItems() { items->Clear(); }

    // Internal steps.
    bool CacheScrollView();
    void LayoutItems();
    void MeasureItemWidths();
    void MeasureItemHeights();
    void CullItems();
    // The routine's two steps after its frame waits.
    void ScrollToEndStep(bool first);
};

namespace detail
{
void LinkUIBetterGrid();
void AddUIBetterGridLua();
}
} // namespace XUI
