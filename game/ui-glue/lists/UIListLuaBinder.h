#pragma once
// Connects a recycling scroll list on the same object to Lua: every cell refresh calls the
// Lua item function the scripts chose (with the cell and its 1-based index), and the list's
// item clicks, presses and double clicks go to the router at or above the object. The ten
// list functions registered as Lua globals drive any scroll list.
#include <cstdint>

#include "game/lua/LuaApi.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILuaEventRouter;

struct UIListLuaBinder : MovraEngine::MovraBehaviour
{
    int32_t itemFunctionRef;
    UILuaEventRouter* eventDispatcher;

    void Ctor();
    void Start();
    void OnItemUpdate(MovraEngine::Transform* cell, int32_t dataIndex);
    void OnItemClick(MovraEngine::GameObject* item);
    void OnItemPress(MovraEngine::GameObject* item, bool pressed);
    void OnItemDoubleClick(MovraEngine::GameObject* item);
    void OnDestroy();

    // Makes the ten list functions globals of the state.
    static void RegisterLuaFunctions(lua_State* L);

private:
    // Whether an item event is to be forwarded: not when the event camera's hook is about to
    // deliver the same event to the same router.
    bool ReachesRouter(MovraEngine::GameObject* item);
};

// The globals' names, in registration order.
namespace ListLuaNames
{
inline constexpr const char* kSetItemCount = "UIList_SetItemCount";
inline constexpr const char* kSetItemFunction = "UIList_SetItemFunction";
inline constexpr const char* kGetItem = "UIList_GetItem";
inline constexpr const char* kGetFirstVisibleIndex = "UIList_GetFirstVisibleIndex";
inline constexpr const char* kScrollToIndex = "UIList_ScrollToIndex";
inline constexpr const char* kClear = "UIList_Clear";
inline constexpr const char* kRefreshVisible = "UIList_RefreshVisible";
inline constexpr const char* kRecycleRows = "UIList_RecycleRows";
inline constexpr const char* kScrollToTop = "UIList_ScrollToTop";
inline constexpr const char* kScrollToEnd = "UIList_ScrollToEnd";
inline constexpr const char* kNotAList = "the first argument is not a live UIScrollList";
} // namespace ListLuaNames

namespace detail
{
void LinkUIListClasses();
}
} // namespace XUI
