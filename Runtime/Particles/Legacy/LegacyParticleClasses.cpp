/*
 * Describes the older particle components and Pipeline to the class registry and can print a
 * per-frame trace of the emitters. RegisterLegacyParticleClasses hands over, for each class, a
 * function that writes its record and, for classes with a random generator, a pair that adds and
 * removes the re-seed callback. The record functions first see to their parent's record, so the
 * registrations need not run in parent-first order. The trace is separate: SetLegacyParticleTrace
 * hooks it in behind the emitter update.
 */
#include "Runtime/Particles/Legacy/LegacyParticleClasses.h"

#include <string>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace LegacyParticleClassesUnit
{
// A record names its parent by id, so the parent's record is asked for first; one already present
// is left alone.
void EnsureBase(int classId)
{
    if (FindClassRecord(classId) == nullptr)
        EnsureClassRegistered(classId);
}

// Records a concrete class directly under Component, with its size and the function that produces
// its objects.
template <class T>
void RegisterComponentRecord()
{
    EnsureBase(Component::kClassId);
    RegisterClass(T::kClassId, Component::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>, false);
}

// Passes no producer function and true as the last argument, unlike the other records here: it
// serves as the parent of the ellipsoid and mesh emitters.
void RegisterEmitterBaseRecord()
{
    EnsureBase(Component::kClassId);
    RegisterClass(ParticleEmitter::kClassId, Component::kClassId, ParticleEmitter::GetClassStringStatic(),
                  sizeof(ParticleEmitter), nullptr, true);
}

// The parent here is ParticleEmitter, whose own record function asks for Component in turn.
template <class T>
void RegisterEmitterRecord()
{
    EnsureBase(ParticleEmitter::kClassId);
    RegisterClass(T::kClassId, ParticleEmitter::kClassId, T::GetClassStringStatic(), sizeof(T), &ProduceObjectOf<T>,
                  false);
}

// The particle renderer hangs under Renderer, not directly under Component, so it can't use the
// component template.
void RegisterRendererRecord()
{
    EnsureBase(Renderer::kClassId);
    RegisterClass(ParticleRenderer::kClassId, Renderer::kClassId, ParticleRenderer::GetClassStringStatic(),
                  sizeof(ParticleRenderer), &ProduceObjectOf<ParticleRenderer>, false);
}

// The generators start again from their seeds after every level load; each generator's class
// puts its own re-seed into the level-load list and takes it out again.
template <void (*Reseed)()>
void InitializeReseedingClass()
{
    // The re-seed function is a template argument because the registry takes plain functions
    // without parameters: each instance has its own function built in.
    GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks].Register(Reseed);
}
template <void (*Reseed)()>
void CleanupReseedingClass()
{
    // Must name the same function that was registered, which the matching template argument
    // ensures.
    GetGlobalCallbackLists()[kAfterLevelLoadedCallbacks].Unregister(Reseed);
}
// Both are set together by SetLegacyParticleTrace and read after each emitter update.
bool g_LegacyTrace = false;
unsigned (*g_LegacyTraceFrameSource)() = nullptr;

void PrintLegacyTrace()
{
    if (!g_LegacyTrace)
        return;
    const unsigned frame = g_LegacyTraceFrameSource != nullptr ? g_LegacyTraceFrameSource() : 0;
    const std::string text = DescribeLegacyParticleEmitters(frame);
    // Printed through "%s" so that a percent sign in an object's name is not taken as a format.
    // With no emitter listed nothing is printed.
    if (!text.empty())
        ConsolePrintf("%s", text.c_str());
}
} // namespace LegacyParticleClassesUnit

void RegisterLegacyParticleClasses()
{
    using namespace LegacyParticleClassesUnit;
    // ParticleEmitter stands for the whole set: once it has a registration, none of the others is
    // added and the hook is not set again.
    if (HasClassRegistration(ParticleEmitter::kClassId))
        return;
    AddClassRegistration(ParticleEmitter::kClassId, &RegisterEmitterBaseRecord,
                         &InitializeReseedingClass<&ParticleEmitter::ReseedEmitterGenerator>, nullptr,
                         &CleanupReseedingClass<&ParticleEmitter::ReseedEmitterGenerator>);
    AddClassRegistration(EllipsoidParticleEmitter::kClassId, &RegisterEmitterRecord<EllipsoidParticleEmitter>,
                         &InitializeReseedingClass<&ParticleEmitter::ReseedEllipsoidGenerator>, nullptr,
                         &CleanupReseedingClass<&ParticleEmitter::ReseedEllipsoidGenerator>);
    AddClassRegistration(MeshParticleEmitter::kClassId, &RegisterEmitterRecord<MeshParticleEmitter>,
                         &InitializeReseedingClass<&ParticleEmitter::ReseedMeshGenerator>, nullptr,
                         &CleanupReseedingClass<&ParticleEmitter::ReseedMeshGenerator>);
    // The animator's generator also lives in ParticleEmitter, so its re-seed comes from there.
    AddClassRegistration(ParticleAnimator::kClassId, &RegisterComponentRecord<ParticleAnimator>,
                         &InitializeReseedingClass<&ParticleEmitter::ReseedAnimatorGenerator>, nullptr,
                         &CleanupReseedingClass<&ParticleEmitter::ReseedAnimatorGenerator>);
    // These last three have no generator to re-seed and pass only their record function.
    AddClassRegistration(WorldParticleCollider::kClassId, &RegisterComponentRecord<WorldParticleCollider>);
    AddClassRegistration(ParticleRenderer::kClassId, &RegisterRendererRecord);
    AddClassRegistration(Pipeline::kClassId, &RegisterComponentRecord<Pipeline>);
    GetEngineModuleHooks().particleEmittersUpdateAll = &ParticleEmitter::UpdateAll;
}

std::string DescribeLegacyParticleEmitters(unsigned frame)
{
    std::string text;
    ParticleEmitter::ForEachListed([&](ParticleEmitter& emitter) {
        GameObject* gameObject = emitter.GetGameObject();
        const ParticleBox& box = emitter.GetInfo().aabb;
        // An empty box is printed as six zeros instead of its stored bounds.
        const bool empty = box.IsEmpty();
        text += FormatString("particle-trace frame %u emitter \"%s\" kind %s count %zu emitting %d "
                             "bounds %.3f,%.3f,%.3f %.3f,%.3f,%.3f\n",
                             frame, gameObject != nullptr ? gameObject->GetName() : "", emitter.GetClassName(),
                             emitter.GetParticles().size(), emitter.m_Emit ? 1 : 0, empty ? 0.0f : box.min.x,
                             empty ? 0.0f : box.min.y, empty ? 0.0f : box.min.z, empty ? 0.0f : box.max.x,
                             empty ? 0.0f : box.max.y, empty ? 0.0f : box.max.z);
    });
    return text;
}

void SetLegacyParticleTrace(bool enabled, unsigned (*frameSource)())
{
    LegacyParticleClassesUnit::g_LegacyTrace = enabled;
    LegacyParticleClassesUnit::g_LegacyTraceFrameSource = frameSource;
    // Set last, after the flag and the frame source it depends on. Turning the trace off removes
    // the hook, so no call is made per frame.
    ParticleEmitter::SetAfterUpdateHook(enabled ? &LegacyParticleClassesUnit::PrintLegacyTrace : nullptr);
}
