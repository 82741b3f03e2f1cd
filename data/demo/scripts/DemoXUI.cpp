#include "data/demo/scripts/DemoXUI.h"

#include <cstdio>

#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/panels/UIPanel.h"

namespace
{
void PrintDrawCall(XUI::UIPanel* panel, XUI::UIDrawCall* drawCall, const char* reason)
{
    std::printf("%s\n", XUI::DescribeDrawCall(panel, drawCall, reason).c_str());
    std::fflush(stdout);
}
} // namespace

void RegisterDemoXUI() { XUI::RegisterWidgetClasses(); }

void SetDemoXUITrace(bool enabled) { XUI::SetDrawCallTrace(enabled ? &PrintDrawCall : nullptr); }
