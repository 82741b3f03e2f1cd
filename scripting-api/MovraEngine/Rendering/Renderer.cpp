#include "scripting-api/MovraEngine/Rendering/Renderer.h"

#include <unordered_set>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"

namespace MovraEngine
{
namespace
{
constexpr int kRendererClassId = 25;

// Instance identifiers of the renderers that are switched off.
std::unordered_set<int32_t>& Hidden()
{
    static auto* hidden = new std::unordered_set<int32_t>();
    return *hidden;
}
} // namespace

bool Renderer::IsRenderer(::Component* component)
{
    return component != nullptr && IsDerivedFrom(component->GetClassID(), kRendererClassId);
}

bool Renderer::get_enabled(::Component* renderer)
{
    return IsRenderer(renderer) && Hidden().count(renderer->GetInstanceID()) == 0;
}

void Renderer::set_enabled(::Component* renderer, bool enabled)
{
    if (!IsRenderer(renderer))
        return;
    if (enabled)
        Hidden().erase(renderer->GetInstanceID());
    else
        Hidden().insert(renderer->GetInstanceID());
}
} // namespace MovraEngine
