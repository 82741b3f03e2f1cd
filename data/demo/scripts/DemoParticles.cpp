/*
 * Steers a particle system by frame count and reports bounds and collisions to the log. Update
 * compares the current frame with three fixed ones: at the first it logs the bounds of two objects
 * found by name, at the other two it stops and replays the system on the script's own object. The
 * collision behaviour works independently and shares just the log helper and the frame counter.
 */
#include "data/demo/scripts/DemoParticles.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
// The frames are tested with ==, so a step runs in the one frame that matches and is missed if the
// script is not updated in it. The order 120, 150, 210 puts the bounds before the stop.
constexpr int32_t kStopFrame = 150;
constexpr int32_t kReplayFrame = 210;
// The frame the fountain's and the smoke puff's renderer bounds are logged.
constexpr int32_t kBoundsFrame = 120;

void LogParticles(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// A missing object and an object without a renderer end in the same "has no renderer" line.
void LogRendererBounds(const char* name)
{
    using namespace MovraEngine;
    GameObject* holder = GameObject::Find(tressel::NewString(name));
    Renderer* renderer = holder != nullptr ? holder->GetComponent<Renderer>() : nullptr;
    if (renderer == nullptr)
    {
        LogParticles(FormatString("DemoParticles: %s has no renderer", name));
        return;
    }
    const Bounds bounds = renderer->get_bounds();
    LogParticles(FormatString("DemoParticles %s Renderer.bounds center %.2f,%.2f,%.2f extents %.2f,%.2f,%.2f", name,
                              bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z, bounds.m_Extents.x,
                              bounds.m_Extents.y, bounds.m_Extents.z));
}

struct DemoParticles : MovraEngine::MovraBehaviour
{
    void Update()
    {
        using namespace MovraEngine;
        const int32_t frame = Time::get_frameCount();
        if (frame == kBoundsFrame)
        {
            LogRendererBounds("Fountain");
            LogRendererBounds("TorchSmoke");
        }
        // Past this test the frame is 150 or 210, so the else branch below can only mean the
        // replay. The component lookup that follows therefore runs in two frames, not in every
        // update.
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

// On the World level's cube sparks: each body the sparks hit in a frame is logged once.
struct DemoParticleCollisions : MovraEngine::MovraBehaviour
{
    // Keeps no record of earlier hits: each call logs a line, so a body hit again in a later frame
    // is logged again with that frame's number. A null object logs as "(none)".
    void OnParticleCollision(MovraEngine::GameObject* other)
    {
        const std::string name = other != nullptr ? tressel::StringToUtf8(other->get_name()) : std::string("(none)");
        LogParticles(FormatString("DemoParticles OnParticleCollision %s at frame %d", name.c_str(),
                                  MovraEngine::Time::get_frameCount()));
    }
};

tressel::ClassDef<DemoParticleCollisions, MovraEngine::MovraBehaviour> s_DemoParticleCollisions(
    "Game.dll", "Demo", "DemoParticleCollisions", [](tressel::ClassBuilder<DemoParticleCollisions>& c) {
        c.Method<&DemoParticleCollisions::OnParticleCollision>("OnParticleCollision");
    });

tressel::ClassDef<DemoParticles, MovraEngine::MovraBehaviour> s_DemoParticles(
    "Game.dll", "Demo", "DemoParticles",
    [](tressel::ClassBuilder<DemoParticles>& c) { c.Method<&DemoParticles::Update>("Update"); });
} // namespace
} // namespace Demo

void RegisterDemoParticles() {}
