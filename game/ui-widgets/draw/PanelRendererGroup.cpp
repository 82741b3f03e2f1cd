/*
 * Caches the materials of the renderers under a host object, so that one render queue can be
 * applied to all of them. New activates the host and gathers at once; SetRenderQueue works from
 * that cached list, so CollectMaterials has to run again to pick up renderers or materials that
 * change later. After ClearMaterials, setting a queue has no effect until the next gathering.
 */
#include "game/ui-widgets/draw/PanelRendererGroup.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "scripting-api/MovraEngine/Core/Application.h"

namespace XUI
{
namespace
{
bool GroupLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<PanelRendererGroup> s_PanelRendererGroup(
    kToolkitImage, kToolkitNamespace, "PanelRendererGroup",
    [](tressel::ClassBuilder<PanelRendererGroup>& c)
    {
        GrowList<MovraEngine::Material*>::ListClass();
        c.Field("hostObject", &PanelRendererGroup::hostObject);
        c.Field("renderers", &PanelRendererGroup::renderers);
        c.Field("enabled", &PanelRendererGroup::enabled);
        c.Field("materials", &PanelRendererGroup::materials);
        c.Method<&PanelRendererGroup::get_enabled>("get_enabled");
        c.Method<&PanelRendererGroup::SetActive>("SetActive");
        c.Method<&PanelRendererGroup::CollectMaterials>("CollectMaterials");
        c.Method<&PanelRendererGroup::SetLayer>("SetLayer");
        c.Method<&PanelRendererGroup::SetRenderQueue>("SetRenderQueue");
        c.Method<&PanelRendererGroup::ClearMaterials>("ClearMaterials");
    });
} // namespace

PanelRendererGroup* PanelRendererGroup::New(MovraEngine::GameObject* hostObject, bool enabled)
{
    auto* group = static_cast<PanelRendererGroup*>(tressel::NewObject(tressel::ClassOf<PanelRendererGroup>()));
    group->hostObject = hostObject;
    group->enabled = enabled;
    // Comes before the gathering, which looks for active renderers and would find none under an
    // inactive host.
    group->SetActive(true);
    // Gathered once here: the draw call's first render queue reaches the materials.
    group->CollectMaterials();
    return group;
}

void PanelRendererGroup::SetActive(bool active)
{
    if (GroupLive(hostObject))
        hostObject->SetActive(active);
}

void PanelRendererGroup::CollectMaterials()
{
    // Reset first, so that an early return leaves no earlier materials for SetRenderQueue to
    // change.
    materials = nullptr;
    if (!enabled || !GroupLive(hostObject))
        return;
    renderers = hostObject->GetComponentsInChildren<MovraEngine::Renderer>();
    if (renderers == nullptr || renderers->length == 0)
    {
        renderers = nullptr;
        return;
    }
    materials = GrowList<MovraEngine::Material*>::New();
    const bool playing = MovraEngine::Application::get_isPlaying();
    for (uint32_t i = 0; i < renderers->length; ++i)
    {
        MovraEngine::Renderer* renderer = renderers->Items()[i];
        if (!GroupLive(renderer))
            continue;
        // Decides what SetRenderQueue will alter: outside play these are the shared materials,
        // where a new queue shows wherever the material is used.
        tressel::ArrayOf<MovraEngine::Material*>* list = playing ? renderer->get_materials() : renderer->get_sharedMaterials();
        if (list == nullptr)
            continue;
        // Empty material slots are skipped. A material used by two renderers is listed twice,
        // which merely sets its queue twice.
        for (uint32_t m = 0; m < list->length; ++m)
            if (GroupLive(list->Items()[m]))
                materials->Add(list->Items()[m]);
    }
}

void PanelRendererGroup::SetLayer(int32_t layer)
{
    if (GroupLive(hostObject))
        XUITools::SetLayer(hostObject, layer);
}

bool PanelRendererGroup::SetRenderQueue(int32_t renderQueue)
{
    // Null materials means nothing was gathered, which is not treated as a failure: the answer is
    // true here as well.
    if (!enabled || !GroupLive(hostObject) || materials == nullptr)
        return true;
    for (int32_t i = 0; i < materials->count; ++i)
    {
        MovraEngine::Material* material = materials->items->Items()[i];
        // Checked again because a material can be destroyed after it was gathered.
        if (GroupLive(material))
            material->set_renderQueue(renderQueue);
    }
    return true;
}

// Drops the list but not the materials themselves, and leaves renderers as it was.
void PanelRendererGroup::ClearMaterials() { materials = nullptr; }
} // namespace XUI
