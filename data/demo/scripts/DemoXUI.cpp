/*
 * Registers the widget library's classes and switches a trace that prints one line for each draw
 * call the library reports. The frame source is kept in a global because the library's callback
 * has no parameter for it.
 */
#include "data/demo/scripts/DemoXUI.h"

#include <cstdio>

#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/panels/UIPanel.h"

namespace
{
unsigned (*g_TraceFrame)() = nullptr;

void PrintDrawCall(XUI::UIPanel* panel, XUI::UIDrawCall* drawCall, const char* reason)
{
    if (g_TraceFrame != nullptr)
        std::printf("frame %u: ", g_TraceFrame());
    std::printf("%s\n", XUI::DescribeDrawCall(panel, drawCall, reason).c_str());
    // Flushing after each line keeps the trace in step with other output and preserves it if the
    // program stops abruptly.
    std::fflush(stdout);
}
} // namespace

void RegisterDemoXUI() { XUI::RegisterWidgetClasses(); }

void SetDemoXUITrace(bool enabled, unsigned (*frameSource)())
{
    // The source is stored before the trace goes on, so the first line can already carry its frame
    // number.
    g_TraceFrame = frameSource;
    XUI::SetDrawCallTrace(enabled ? &PrintDrawCall : nullptr);
}
