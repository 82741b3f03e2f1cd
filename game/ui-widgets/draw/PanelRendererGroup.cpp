#include "game/ui-widgets/draw/PanelRendererGroup.h"

#include "game/ui-toolkit/ToolkitImage.h"

namespace XUI
{
namespace
{
tressel::ClassDef<PanelRendererGroup> s_PanelRendererGroup(
    kToolkitImage, kToolkitNamespace, "PanelRendererGroup",
    [](tressel::ClassBuilder<PanelRendererGroup>& c)
    {
        GrowList<MovraEngine::Material*>::ListClass();
        c.Field("hostObject", &PanelRendererGroup::hostObject);
        c.Field("enabled", &PanelRendererGroup::enabled);
        c.Field("materials", &PanelRendererGroup::materials);
        c.Method<&PanelRendererGroup::get_enabled>("get_enabled");
        c.Method<&PanelRendererGroup::SetRenderQueue>("SetRenderQueue");
        c.Method<&PanelRendererGroup::ClearMaterials>("ClearMaterials");
    });
} // namespace

PanelRendererGroup* PanelRendererGroup::New(MovraEngine::GameObject* hostObject, bool enabled)
{
    auto* group = static_cast<PanelRendererGroup*>(tressel::NewObject(tressel::ClassOf<PanelRendererGroup>()));
    group->hostObject = hostObject;
    group->enabled = enabled;
    group->materials = GrowList<MovraEngine::Material*>::New();
    return group;
}

void PanelRendererGroup::SetRenderQueue(int32_t renderQueue)
{
    for (int32_t i = 0; i < materials->count; ++i)
    {
        MovraEngine::Material* material = materials->items->Items()[i];
        if (MovraEngine::Object::op_Implicit(material))
            material->set_renderQueue(renderQueue);
    }
}

void PanelRendererGroup::ClearMaterials() { materials->Clear(); }
} // namespace XUI
