#pragma once
// Attaching widgets that wait for a panel to the nearest panel, run after an object was
// activated. Widgets and panels register their attachment step here; until they exist
// the walk has nothing to do.
#include <functional>

namespace MovraEngine
{
struct Transform;
}

namespace XUI
{
using PanelAttachStep = std::function<void(MovraEngine::Transform*)>;

// Runs every registered step on the transform (in registration order).
void AttachWidgetsToPanels(MovraEngine::Transform* transform);
// Adds a step; returns its index for RemovePanelAttachStep.
int AddPanelAttachStep(PanelAttachStep step);
void RemovePanelAttachStep(int index);
} // namespace XUI
