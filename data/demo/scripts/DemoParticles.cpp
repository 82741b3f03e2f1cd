#include "data/demo/scripts/DemoParticles.h"

#include <string>

#include "Runtime/Core/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr int32_t kStopFrame = 150;
constexpr int32_t kReplayFrame = 210;

void LogParticles(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoParticles : MovraEngine::MovraBehaviour
{
    void Update()
    {
        using namespace MovraEngine;
        const int32_t frame = Time::get_frameCount();
        if (frame != kStopFrame && frame != kReplayFrame)
            return;
        ParticleSystem* system = get_gameObject()->GetComponent<ParticleSystem>();
        if (system == nullptr)
        {
            LogParticles("DemoParticles: the fountain has no particle system");
            return;
        }
        if (frame == kStopFrame)
        {
            system->Stop(true);
            LogParticles(FormatString("DemoParticles stopped the fountain at frame %d", frame));
        }
        else
        {
            system->Play(true);
            LogParticles(FormatString("DemoParticles played the fountain again at frame %d", frame));
        }
    }
};

tressel::ClassDef<DemoParticles, MovraEngine::MovraBehaviour> s_DemoParticles(
    "Game.dll", "Demo", "DemoParticles",
    [](tressel::ClassBuilder<DemoParticles>& c) { c.Method<&DemoParticles::Update>("Update"); });
} // namespace
} // namespace Demo

void RegisterDemoParticles() {}
