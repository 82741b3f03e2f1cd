#include "Runtime/Camera/RenderTrace.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Player/PlayerLoop.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace RenderTraceUnit
{
bool g_Enabled = false;
unsigned (*g_FrameSource)() = nullptr;

const char* PathName(int path)
{
    switch (path)
    {
    case kRenderPathVertex:
        return "vertex-lit";
    case kRenderPathDeferred:
        return "deferred";
    default:
        return "forward";
    }
}

void PrintCull(Camera& camera, const CullResults& results)
{
    ConsolePrintf("%s", DescribeCameraCull(camera, results).c_str());
}
} // namespace RenderTraceUnit

std::string DescribeCameraCull(Camera& camera, const CullResults& results)
{
    const RectInt32 rect = RectfToRectInt(camera.GetRenderTargetRect(false));
    std::string text = FormatString("render-trace frame %u camera \"%s\" depth %g path %s rect %d,%d,%d,%d scene %d visible %d\n",
                                    RenderTraceUnit::g_FrameSource != nullptr ? RenderTraceUnit::g_FrameSource()
                                                                              : GetGlobalFrameCount(),
                                    camera.GetName(), camera.GetDepth(),
                                    RenderTraceUnit::PathName(results.renderingPath), rect.x, rect.y, rect.width,
                                    rect.height, GetRendererScene().GetNodeCount(),
                                    static_cast<int>(results.nodes.size()));
    for (int set = 0; set < kVisibleListCount; ++set)
    {
        const CullingNodeSet& nodes = results.parameters.sets[set];
        for (int32_t index : results.visible[set])
        {
            const SceneNode& node = nodes.nodes[index];
            const Renderer* renderer = dynamic_cast<const Renderer*>(node.renderer);
            text += FormatString("  visible \"%s\" lod-mask %u\n", renderer != nullptr ? renderer->GetName() : "(intermediate)",
                                 node.lodMask);
        }
    }
    std::vector<RendererScene::VisibilityEvent>& events = GetRendererScene().GetVisibilityEvents();
    for (const RendererScene::VisibilityEvent& event : events)
        text += FormatString("  became %s \"%s\"\n", event.visible ? "visible" : "invisible", event.name.c_str());
    events.clear();
    return text;
}

void SetRenderTrace(bool enabled)
{
    RenderTraceUnit::g_Enabled = enabled;
    GetRendererScene().SetRecordVisibilityEvents(enabled);
    GetRenderManager().SetCameraCulledCallback(enabled ? &RenderTraceUnit::PrintCull : nullptr);
}

void SetRenderTraceFrameSource(unsigned (*source)())
{
    RenderTraceUnit::g_FrameSource = source;
}

bool HasRenderTraceFrameSource()
{
    return RenderTraceUnit::g_FrameSource != nullptr;
}

bool IsRenderTraceEnabled()
{
    return RenderTraceUnit::g_Enabled;
}
