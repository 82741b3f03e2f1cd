#pragma once
// The least group of 3D renderers hosted under a widget: a draw call standing for it
// hands its render queue to the gathered materials. Gathering, layers and the
// switched-off state come with the game's UI components.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
struct PanelRendererGroup : tressel::Object
{
    MovraEngine::GameObject* hostObject;
    bool enabled;
    GrowList<MovraEngine::Material*>* materials;

    static PanelRendererGroup* New(MovraEngine::GameObject* hostObject, bool enabled);
    bool get_enabled() { return enabled; }
    void SetRenderQueue(int32_t renderQueue);
    void ClearMaterials();
};
} // namespace XUI
