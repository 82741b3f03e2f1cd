// Internal calls of ParticleSystem (playback) and ParticleSystemRenderer (its settings and
// first mesh slot). Playback first completes pending particle work.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <cstdint>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"

namespace RenderingBindings
{
namespace
{
::ParticleSystem& ThisParticleSystem(ScriptingObjectPtr self)
{
    ::ParticleSystem* system = dynamic_cast<::ParticleSystem*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // Reached when the object is alive but not a particle system. The reference returned below is
    // valid only because the raise does not come back.
    if (system == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *system;
}

::ParticleSystemRenderer& ThisParticleRenderer(ScriptingObjectPtr self)
{
    ::ParticleSystemRenderer* renderer =
        dynamic_cast<::ParticleSystemRenderer*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (renderer == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *renderer;
}

// The jobs are synced before the system is even looked up, as playback must not change particles
// that pending work may still be using. A bad `self` therefore raises only after the wait. Stop
// and Clear keep the same order.
void ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    ::ParticleSystem::SyncJobs();
    ThisParticleSystem(self).Play(true);
}

void ParticleSystem_Internal_Stop(ScriptingObjectPtr self)
{
    ::ParticleSystem::SyncJobs();
    ThisParticleSystem(self).Stop();
}

void ParticleSystem_Internal_Clear(ScriptingObjectPtr self)
{
    ::ParticleSystem::SyncJobs();
    ThisParticleSystem(self).Clear(true);
}

int32_t ParticleSystemRenderer_get_renderMode(ScriptingObjectPtr self) { return ThisParticleRenderer(self).GetRenderMode(); }
// The mode crosses as a plain int and is not checked here; SetRenderMode receives whatever number
// the script sent.
void ParticleSystemRenderer_set_renderMode(ScriptingObjectPtr self, int32_t mode) { ThisParticleRenderer(self).SetRenderMode(mode); }
float ParticleSystemRenderer_get_lengthScale(ScriptingObjectPtr self) { return ThisParticleRenderer(self).GetLengthScale(); }
void ParticleSystemRenderer_set_lengthScale(ScriptingObjectPtr self, float value) { ThisParticleRenderer(self).SetLengthScale(value); }
float ParticleSystemRenderer_get_velocityScale(ScriptingObjectPtr self) { return ThisParticleRenderer(self).GetVelocityScale(); }
void ParticleSystemRenderer_set_velocityScale(ScriptingObjectPtr self, float value)
{
    ThisParticleRenderer(self).SetVelocityScale(value);
}
float ParticleSystemRenderer_get_cameraVelocityScale(ScriptingObjectPtr self)
{
    return ThisParticleRenderer(self).GetCameraVelocityScale();
}
void ParticleSystemRenderer_set_cameraVelocityScale(ScriptingObjectPtr self, float value)
{
    ThisParticleRenderer(self).SetCameraVelocityScale(value);
}
float ParticleSystemRenderer_get_maxParticleSize(ScriptingObjectPtr self) { return ThisParticleRenderer(self).GetMaxParticleSize(); }
void ParticleSystemRenderer_set_maxParticleSize(ScriptingObjectPtr self, float value)
{
    ThisParticleRenderer(self).SetMaxParticleSize(value);
}

ScriptingObjectPtr ParticleSystemRenderer_get_mesh(ScriptingObjectPtr self)
{
    // The slot holds an instance ID, not a pointer, so the wrapper is looked up by number. Only
    // slot 0 is visible to scripts through this property.
    return GetScriptingWrapperForInstanceID(ThisParticleRenderer(self).GetMeshSlot(0));
}

void ParticleSystemRenderer_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    ::ParticleSystemRenderer& renderer = ThisParticleRenderer(self);
    // A null mesh is stored as ID 0, which empties the slot. Nothing here checks that the object
    // is a mesh.
    renderer.SetMeshSlot(0, mesh != nullptr ? ScriptApi::GetInstanceID(mesh) : 0);
    // SetMesh takes no argument, so the new ID can reach it only through the slot; it has to run
    // after the slot is written.
    renderer.SetMesh();
}

struct ParticleBodyEntry
{
    // The literal built by the macros below, which outlives the registration.
    const char* name;
    tressel::InternalCall body;
};
// Joins the prefix and the argument: Internal_Play gives
// "MovraEngine.ParticleSystem::Internal_Play" and the function ParticleSystem_Internal_Play, so
// both names must stay in step.
#define PARTICLE_SYSTEM_BODY(name) \
    {"MovraEngine.ParticleSystem::" #name, tressel::InternalCallOf<&ParticleSystem_##name>()}
#define PARTICLE_RENDERER_BODY(name) \
    {"MovraEngine.ParticleSystemRenderer::" #name, tressel::InternalCallOf<&ParticleSystemRenderer_##name>()}
// A call without a row here is not registered, even if its function exists. No count is asserted,
// so a forgotten row does not stop the build.
const ParticleBodyEntry kParticleBodies[] = {
    PARTICLE_SYSTEM_BODY(Internal_Play),
    PARTICLE_SYSTEM_BODY(Internal_Stop),
    PARTICLE_SYSTEM_BODY(Internal_Clear),
    PARTICLE_RENDERER_BODY(get_renderMode),
    PARTICLE_RENDERER_BODY(set_renderMode),
    PARTICLE_RENDERER_BODY(get_lengthScale),
    PARTICLE_RENDERER_BODY(set_lengthScale),
    PARTICLE_RENDERER_BODY(get_velocityScale),
    PARTICLE_RENDERER_BODY(set_velocityScale),
    PARTICLE_RENDERER_BODY(get_cameraVelocityScale),
    PARTICLE_RENDERER_BODY(set_cameraVelocityScale),
    PARTICLE_RENDERER_BODY(get_maxParticleSize),
    PARTICLE_RENDERER_BODY(set_maxParticleSize),
    PARTICLE_RENDERER_BODY(get_mesh),
    PARTICLE_RENDERER_BODY(set_mesh),
};
#undef PARTICLE_SYSTEM_BODY
#undef PARTICLE_RENDERER_BODY

// Runs once during static initialisation, after the table above it. InternalCallBody is thus
// called before main and cannot count on anything set up there.
const bool s_ParticleBodiesRegistered = [] {
    for (const ParticleBodyEntry& entry : kParticleBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Does nothing when run. A reference to it keeps this object file in the link when it comes from a
// static library, and so keeps the registration.
void LinkParticleBindings() {}
} // namespace RenderingBindings
