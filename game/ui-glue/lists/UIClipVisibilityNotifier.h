#pragma once
// Watches the children of its object every frame: a child whose position lies inside a
// panel's area is shown and the others hidden, or (for Lua) each change of a child's state is
// reported to a Lua function as (child, entered). The notifier owns that function's registry
// reference.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;

struct UIClipVisibilityNotifier : MovraEngine::MovraBehaviour
{
    UIPanel* area;
    bool toggleObjects;
    // The last state reported to Lua per child: parallel lists, only appended or overwritten.
    GrowList<MovraEngine::Transform*>* visibilityKeys;
    GrowList<int32_t>* visibilityValues;
    int32_t luaFunction;
    // Where the last lookup found its entry: children come in order, so the next is one on.
    int32_t lastEntry;

    void Ctor();
    void set_luaFunction(int32_t reference);
    int32_t get_luaFunction() { return luaFunction; }

    // Strictly inside the panel's world corners (0 lower-left, 2 upper-right).
    static bool IsInside(UIPanel* panel, MovraEngine::Vector3 position);
    static bool IsInside(UIPanel* panel, MovraEngine::GameObject* object);

    void Update();
    void OnDestroy();
    void CheckChildren();
    void SetVisible(MovraEngine::GameObject* object, bool visible);

private:
    int32_t FindEntry(MovraEngine::Transform* key);
};

namespace detail
{
void LinkUIClipVisibilityNotifier();
void AddUIClipVisibilityNotifierLua();
}
} // namespace XUI
