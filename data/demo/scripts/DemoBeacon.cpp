#include "data/demo/scripts/DemoBeacon.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoBeacon : MovraEngine::MovraBehaviour
{
    // 0 at rest, 1 at the top of the bob; written by the beacon's clip every frame.
    float glow = 0.0f;

    void OnBeaconEvent(tressel::String* name)
    {
        const std::string text = name != nullptr ? tressel::StringToUtf8(name) : std::string();
        MovraEngine::Debug::Log(tressel::NewString(
            FormatString("beacon event %s frame=%d", text.c_str(), MovraEngine::Time::get_frameCount()).c_str()));
    }

    void Update()
    {
        auto* renderer =
            static_cast<MovraEngine::Renderer*>(get_gameObject()->GetComponentByName(tressel::NewString("MeshRenderer")));
        MovraEngine::Material* material = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
        if (material == nullptr)
            return;
        // From a cool blue at rest to a warm amber at the top.
        const float g = glow < 0.0f ? 0.0f : glow > 1.0f ? 1.0f : glow;
        material->SetColor(tressel::NewString("_Color"),
                           MovraEngine::Color(0.25f + 0.75f * g, 0.45f + 0.25f * g, 0.9f - 0.7f * g, 1.0f));
    }
};

tressel::ClassDef<DemoBeacon, MovraEngine::MovraBehaviour> s_DemoBeacon(
    "Game.dll", "Demo", "DemoBeacon",
    [](tressel::ClassBuilder<DemoBeacon>& c)
    {
        c.Field("glow", &DemoBeacon::glow);
        c.Method<&DemoBeacon::OnBeaconEvent>("OnBeaconEvent");
        c.Method<&DemoBeacon::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoBeacon() {}
