#pragma once
// A table of a set number of clones of a template: every column as wide as its widest item,
// every row as tall as its tallest. It can keep itself inside its panel, reveal an item through
// the panel's scroll view and reports each layout. Idle (disabled) unless a layout is due at
// the end of the frame. UIBoundsIgnore keeps a decoration out of the widget bounds.
#include <cstdint>

#include "game/ui-glue/widgets/UIRepositionTarget.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct UIPanel;

// The marker the widget-bounds walk skips, with everything below it.
struct UIBoundsIgnore : UIBoundsExclusion
{
};

struct UIItemTable : UIRepositionTarget
{
    // Parameterless; raised after each layout.
    struct RepositionDelegate : tressel::MulticastDelegate
    {
    };

    // Fixed texts: the name of children found before the first rebuild, the clone prefix,
    // the number separator of numbered names.
    static constexpr const char* kUnusedChildName = "Unused";
    static constexpr const char* kClonePrefix = "Item ";
    static constexpr const char* kNumberSeparator = " ";

    int32_t columns;
    int32_t direction;
    MovraEngine::GameObject* itemTemplate;
    int32_t count;
    bool numberedNames;
    bool keepWithinPanel;
    MovraEngine::Vector2 margin;
    RepositionDelegate* onReposition;
    UIPanel* panel;
    bool initialised;
    bool repositionPending;
    GrowList<MovraEngine::GameObject*>* items;
    int32_t baseChildCount;

    static const RepositionVirtuals kItemTableVirtuals;

    void Ctor();

    void set_repositionNow(bool value);
    MovraEngine::GameObject* GetItem(int32_t index);
    void Refresh();
    void Reposition();
    void RevealItem(int32_t index, float strength);
    void Init();
    void Rebuild();

    // Engine messages: Start, and the end-of-frame step.
    void Start();
    void LateUpdate();

private:
    void LayOut();
};

namespace detail
{
void LinkUIItemTable();
void AddUIItemTableLua();
}
} // namespace XUI
