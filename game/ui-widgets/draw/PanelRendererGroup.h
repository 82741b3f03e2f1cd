#pragma once
// The 3D renderers under one widget's render target, standing in a panel's depth order: the
// draw call that holds the group hands its render queue to the materials gathered from the
// target's active renderers and its layer to the target. A switched-off group (the widget
// renders its target by other means) gathers nothing and sets no queue.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct PanelRendererGroup : tressel::Object
{
    MovraEngine::GameObject* hostObject;
    tressel::ArrayOf<MovraEngine::Renderer*>* renderers;
    bool enabled;
    GrowList<MovraEngine::Material*>* materials;

    // A group for the widget's target: shown, and its materials gathered.
    static PanelRendererGroup* New(MovraEngine::GameObject* hostObject, bool enabled);
    bool get_enabled() { return enabled; }
    void SetActive(bool active);
    void CollectMaterials();
    void SetLayer(int32_t layer);
    bool SetRenderQueue(int32_t renderQueue);
    void ClearMaterials();
};
} // namespace XUI
