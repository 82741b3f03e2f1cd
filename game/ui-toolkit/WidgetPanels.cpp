/*
 * Keeps the shared list of attachment steps and runs them in turn on a transform.
 */
#include "game/ui-toolkit/WidgetPanels.h"

#include <vector>

namespace XUI
{
namespace
{
std::vector<PanelAttachStep>& AttachSteps()
{
    // Built on first use, so steps may be added during static initialisation.
    static std::vector<PanelAttachStep> steps;
    return steps;
}
} // namespace

void AttachWidgetsToPanels(MovraEngine::Transform* transform)
{
    if (transform == nullptr)
        return;
    // A copy: a step may register or remove steps.
    const std::vector<PanelAttachStep> steps = AttachSteps();
    for (const PanelAttachStep& step : steps)
        if (step)
            step(transform);
}

int AddPanelAttachStep(PanelAttachStep step)
{
    AttachSteps().push_back(std::move(step));
    return static_cast<int>(AttachSteps().size()) - 1;
}

void RemovePanelAttachStep(int index)
{
    // The slot is emptied, not erased: erasing would shift the indices other callers hold.
    if (index >= 0 && index < static_cast<int>(AttachSteps().size()))
        AttachSteps()[static_cast<size_t>(index)] = nullptr;
}
} // namespace XUI
