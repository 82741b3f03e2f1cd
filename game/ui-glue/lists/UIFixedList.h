#pragma once
// A set number of items in a grid of equal cells: the first child is the template and item
// 0; further items are clones placed by index in rows and columns, kept and only hidden when
// the count shrinks. Clicks, presses and double clicks on collider objects inside an item are
// forwarded through three callbacks.
#include <cstdint>

#include "game/ui-widgets/events/UIEventListener.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIFixedList : MovraEngine::MovraBehaviour
{
    // (GameObject); (GameObject, bool pressed); (GameObject).
    struct ItemClickDelegate : tressel::MulticastDelegate
    {
    };
    struct ItemPressDelegate : tressel::MulticastDelegate
    {
    };
    struct ItemDoubleClickDelegate : tressel::MulticastDelegate
    {
    };

    int32_t cellWidth;
    int32_t cellHeight;
    int32_t rows;
    int32_t columns;
    int32_t columnGap;
    int32_t rowGap;
    bool initialised;
    int32_t count;
    MovraEngine::GameObject* itemTemplate;
    ItemClickDelegate* onItemClick;
    ItemPressDelegate* onItemPress;
    ItemDoubleClickDelegate* onItemDoubleClick;

    void Ctor();
    void Init();
    void SetCount(int32_t value);
    void SetItemCount(int32_t value) { SetCount(value); }
    int32_t GetCount() { return count; }
    MovraEngine::Transform* GetItem(int32_t index);
    void ShowFullGrid() { SetCount(rows * columns); }
    void OnItemClick(MovraEngine::GameObject* item);
    void OnItemPress(MovraEngine::GameObject* item, bool pressed);
    void OnItemDoubleClick(MovraEngine::GameObject* item);
};

struct UIFixedListItem : MovraEngine::MovraBehaviour
{
    int32_t dataIndex;
};

// On every collider object of the template: the toolkit's events of that object go to the list.
struct UIFixedListItemEvents : UIEventListener
{
    UIFixedList* owner;
    void Start();
};

namespace detail
{
void LinkUIFixedList();
}
} // namespace XUI
