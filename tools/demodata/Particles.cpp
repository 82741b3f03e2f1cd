// Particle systems:
//   gameobject ... components=ParticleSystem [particles="module.field:value;..."]
//              [particlerenderer="field:value;..."] [particlelinks="slot:GameObjectName;..."]
// The system's renderer is added with the system. Modules are settings, initial, shape,
// emission and, for "enabled" alone, the other modules by their short names; a curve field
// takes its constant (scalar). Links name earlier game objects of the file: "collision.plane0"
// to "collision.plane5" take their transforms, "sub.birth", "sub.birth1", "sub.collision",
// "sub.collision1", "sub.death" and "sub.death1" their particle systems.
#include <functional>
#include <map>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/Transform.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
using Setter = std::function<void(ParticleSystem&, float)>;

// Turns a curve field into a plain number. The state is set along with the value so that scalar is
// what counts, and the optimized curves are rebuilt afterwards because they depend on both. The
// setters in the table below use it for start lifetime, speed, size, rotation and emission rate.
void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildOptimizedCurves();
}

// Maps each "module.field" name to a small function that writes one float into a particle system.
// A new field needs one more row here and no change in ApplyParticles. The table is a
// function-local static, so it is built once, on the first call, and later calls get the same map
// by reference.
const std::map<std::string, Setter>& ParticleFields()
{
    // Each value arrives as a float and is converted by its row. Flags are true for anything but
    // 0, so 0.5 switches a flag on. Casts to whole numbers drop the fraction, so 2.9 becomes 2,
    // and the value must fit the target type: 0 to 255 for burstCount, 0 to 65535 for the cnt
    // fields. A seed also passes through a float, which holds every whole number exactly only up
    // to 16777216.
    static const std::map<std::string, Setter> fields = {
        {"settings.lengthInSec", [](ParticleSystem& s, float v) { s.GetSettings().lengthInSec = v; }},
        {"settings.startDelay", [](ParticleSystem& s, float v) { s.GetSettings().startDelay = v; }},
        {"settings.speed", [](ParticleSystem& s, float v) { s.GetSettings().speed = v; }},
        {"settings.randomSeed", [](ParticleSystem& s, float v) { s.GetSettings().randomSeed = static_cast<uint32_t>(v); }},
        {"settings.looping", [](ParticleSystem& s, float v) { s.GetSettings().looping = v != 0.0f; }},
        {"settings.prewarm", [](ParticleSystem& s, float v) { s.GetSettings().prewarm = v != 0.0f; }},
        {"settings.playOnAwake", [](ParticleSystem& s, float v) { s.GetSettings().playOnAwake = v != 0.0f; }},
        {"settings.moveWithTransform", [](ParticleSystem& s, float v) { s.GetSettings().moveWithTransform = v != 0.0f; }},
        {"initial.startLifetime", [](ParticleSystem& s, float v) { SetConstant(s.GetInitialModule().startLifetime, v); }},
        {"initial.startSpeed", [](ParticleSystem& s, float v) { SetConstant(s.GetInitialModule().startSpeed, v); }},
        {"initial.startSize", [](ParticleSystem& s, float v) { SetConstant(s.GetInitialModule().startSize, v); }},
        {"initial.startRotation", [](ParticleSystem& s, float v) { SetConstant(s.GetInitialModule().startRotation, v); }},
        {"initial.gravityModifier", [](ParticleSystem& s, float v) { s.GetInitialModule().gravityModifier = v; }},
        {"initial.inheritVelocity", [](ParticleSystem& s, float v) { s.GetInitialModule().inheritVelocity = v; }},
        {"initial.maxNumParticles", [](ParticleSystem& s, float v) { s.GetInitialModule().maxNumParticles = static_cast<int32_t>(v); }},
        {"shape.enabled", [](ParticleSystem& s, float v) { s.GetShapeModule().enabled = v != 0.0f; }},
        {"shape.type", [](ParticleSystem& s, float v) { s.GetShapeModule().type = static_cast<int32_t>(v); }},
        {"shape.radius", [](ParticleSystem& s, float v) { s.GetShapeModule().radius = v; }},
        {"shape.angle", [](ParticleSystem& s, float v) { s.GetShapeModule().angle = v; }},
        {"emission.enabled", [](ParticleSystem& s, float v) { s.GetEmissionModule().enabled = v != 0.0f; }},
        {"emission.type", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.type = static_cast<int32_t>(v); }},
        {"emission.rate", [](ParticleSystem& s, float v) { SetConstant(s.GetEmissionModule().data.rate, v); }},
        {"emission.burstCount", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstCount = static_cast<uint8_t>(v); }},
        {"emission.time0", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstTime[0] = v; }},
        {"emission.time1", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstTime[1] = v; }},
        {"emission.time2", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstTime[2] = v; }},
        {"emission.time3", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstTime[3] = v; }},
        {"emission.cnt0", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstParticleCount[0] = static_cast<uint16_t>(v); }},
        {"emission.cnt1", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstParticleCount[1] = static_cast<uint16_t>(v); }},
        {"emission.cnt2", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstParticleCount[2] = static_cast<uint16_t>(v); }},
        {"emission.cnt3", [](ParticleSystem& s, float v) { s.GetEmissionModule().data.burstParticleCount[3] = static_cast<uint16_t>(v); }},
        {"size.enabled", [](ParticleSystem& s, float v) { s.GetSizeModule().enabled = v != 0.0f; }},
        {"rotation.enabled", [](ParticleSystem& s, float v) { s.GetRotationModule().enabled = v != 0.0f; }},
        {"color.enabled", [](ParticleSystem& s, float v) { s.GetColorModule().enabled = v != 0.0f; }},
        {"uv.enabled", [](ParticleSystem& s, float v) { s.GetUVModule().enabled = v != 0.0f; }},
        {"velocity.enabled", [](ParticleSystem& s, float v) { s.GetVelocityModule().enabled = v != 0.0f; }},
        {"force.enabled", [](ParticleSystem& s, float v) { s.GetForceModule().enabled = v != 0.0f; }},
        {"externalForces.enabled", [](ParticleSystem& s, float v) { s.GetExternalForcesModule().enabled = v != 0.0f; }},
        {"clampVelocity.enabled", [](ParticleSystem& s, float v) { s.GetClampVelocityModule().enabled = v != 0.0f; }},
        {"collision.enabled", [](ParticleSystem& s, float v) { s.GetCollisionModule().enabled = v != 0.0f; }},
        {"collision.type", [](ParticleSystem& s, float v) { s.GetCollisionModule().type = static_cast<int32_t>(v); }},
        {"collision.quality", [](ParticleSystem& s, float v) { s.GetCollisionModule().quality = static_cast<int32_t>(v); }},
        {"collision.dampen", [](ParticleSystem& s, float v) { s.GetCollisionModule().dampen = v; }},
        {"collision.bounce", [](ParticleSystem& s, float v) { s.GetCollisionModule().bounce = v; }},
        {"collision.energyLoss", [](ParticleSystem& s, float v) { s.GetCollisionModule().energyLossOnCollision = v; }},
        {"collision.minKillSpeed", [](ParticleSystem& s, float v) { s.GetCollisionModule().minKillSpeed = v; }},
        {"collision.radius", [](ParticleSystem& s, float v) { s.GetCollisionModule().particleRadius = v; }},
        {"collision.voxelSize", [](ParticleSystem& s, float v) { s.GetCollisionModule().voxelSize = v; }},
        {"collision.messages", [](ParticleSystem& s, float v) { s.GetCollisionModule().collisionMessages = v != 0.0f; }},
        {"sub.enabled", [](ParticleSystem& s, float v) { s.GetSubModule().enabled = v != 0.0f; }},
    };
    return fields;
}

// Looks each entry up in ParticleFields and runs the setter found there on this object's system.
// Entries apply in the order written, so the later of two entries for one field wins. The first
// bad entry ends the call, and the entries before it stay applied.
bool ApplyParticles(GameObjectLine& line)
{
    auto* system = dynamic_cast<ParticleSystem*>(line.gameObject.FindComponentExact(ParticleSystem::kClassId));
    if (system == nullptr)
        return Fail(line.lineNumber, "particles= needs a ParticleSystem component");
    for (const auto& entry : SplitEntries(line.fields["particles"]))
    {
        // The name is checked before the value is parsed, so a misspelt field is reported as
        // unknown even when its value is malformed too.
        const auto found = ParticleFields().find(entry.first);
        if (found == ParticleFields().end())
            return Fail(line.lineNumber, "unknown particle field " + entry.first);
        float value = 0.0f;
        if (!ParseReal(entry.second, value))
            return Fail(line.lineNumber, "bad particle value " + entry.first);
        // Reached only with a known field and a parsed number, so the setters need no checks of
        // their own for either.
        found->second(*system, value);
    }
    return true;
}

// Fills the collision planes and sub-emitter slots with references to other game objects. It only
// stores the references: the enabled flags of the collision and sub modules are set through
// particles=, for example "collision.enabled:1;sub.enabled:1". The first bad link ends the call,
// and links stored before it remain.
bool ApplyParticleLinks(GameObjectLine& line)
{
    auto* system = dynamic_cast<ParticleSystem*>(line.gameObject.FindComponentExact(ParticleSystem::kClassId));
    if (system == nullptr)
        return Fail(line.lineNumber, "particlelinks= needs a ParticleSystem component");
    // Both are references into the system, so the writes below change its modules directly and
    // nothing has to be stored back.
    CollisionModule& collision = system->GetCollisionModule();
    SubModule& sub = system->GetSubModule();
    // Ties each link name to the address of the slot it fills. The addresses belong to this one
    // system, so the map is built anew on each call and cannot be a shared static like the table
    // in ParticleFields.
    const std::map<std::string, PPtr<ParticleSystem>*> subSlots = {
        {"sub.birth", &sub.subEmitterBirth},         {"sub.birth1", &sub.subEmitterBirth1},
        {"sub.collision", &sub.subEmitterCollision}, {"sub.collision1", &sub.subEmitterCollision1},
        {"sub.death", &sub.subEmitterDeath},         {"sub.death1", &sub.subEmitterDeath1}};
    for (const auto& entry : SplitEntries(line.fields["particlelinks"]))
    {
        // The target is resolved before the link name is looked at, so with both wrong the unknown
        // game object is what gets reported. The lookup is immediate, not deferred, which is why
        // the target has to be in gameObjects already.
        const auto target = line.gameObjects.find(entry.second);
        if (target == line.gameObjects.end())
            return Fail(line.lineNumber, "particle link to unknown game object " + entry.second);
        GameObject& other = *target->second;
        const std::string planePrefix = "collision.plane";
        // The length test comes first and leaves exactly one character after the prefix, which
        // must be a digit below kPlaneCount. "collision.plane3" passes with 3, while
        // "collision.plane" and "collision.plane12" fail on length. A name that fails here goes on
        // to the sub-emitter lookup, and is reported there as an unknown link. One digit can
        // address at most ten planes, so a larger kPlaneCount would need another way to read the
        // number.
        if (entry.first.size() == planePrefix.size() + 1 && entry.first.compare(0, planePrefix.size(), planePrefix) == 0 &&
            entry.first.back() >= '0' && entry.first.back() < '0' + CollisionModule::kPlaneCount)
        {
            auto* transform = dynamic_cast<Transform*>(other.GetTransform());
            if (transform == nullptr)
                return Fail(line.lineNumber, entry.second + " has no transform");
            // Subtracting '0' turns the digit into an index, '3' into 3; the condition above has
            // already kept it inside the array.
            collision.planes[entry.first.back() - '0'] = transform;
            // A plane link is complete here. Without this the name would go on to the sub-emitter
            // slots and be refused as unknown.
            continue;
        }
        // The slots are matched by their full names, so "sub.birth" and "sub.birth1" are separate
        // links and neither stands in for the other.
        const auto slot = subSlots.find(entry.first);
        if (slot == subSlots.end())
            return Fail(line.lineNumber, "unknown particle link " + entry.first);
        // The target needs a particle system of its own, as the slot refers to that component and
        // not to its game object. It is checked before the slot is written, so a failed link
        // leaves the old reference in place.
        auto* linked = dynamic_cast<ParticleSystem*>(other.FindComponentExact(ParticleSystem::kClassId));
        if (linked == nullptr)
            return Fail(line.lineNumber, entry.second + " has no particle system");
        *slot->second = linked;
    }
    return true;
}

// Works on the ParticleSystemRenderer of the same game object, a component apart from the
// ParticleSystem that the other two handlers change. Values go through the renderer's setters in
// the order written, and the first bad entry ends the call.
bool ApplyParticleRenderer(GameObjectLine& line)
{
    auto* renderer =
        dynamic_cast<ParticleSystemRenderer*>(line.gameObject.FindComponentExact(ParticleSystemRenderer::kClassId));
    if (renderer == nullptr)
        return Fail(line.lineNumber, "particlerenderer= needs a ParticleSystemRenderer component");
    for (const auto& entry : SplitEntries(line.fields["particlerenderer"]))
    {
        // All the fields here are numbers, so the value is parsed once before the name is
        // compared. An entry wrong in both ways is therefore reported for its value, the reverse
        // of ApplyParticles. renderMode then drops any fraction.
        float value = 0.0f;
        if (!ParseReal(entry.second, value))
            return Fail(line.lineNumber, "bad particle renderer value " + entry.first);
        if (entry.first == "renderMode")
            renderer->SetRenderMode(static_cast<int>(value));
        else if (entry.first == "lengthScale")
            renderer->SetLengthScale(value);
        else if (entry.first == "velocityScale")
            renderer->SetVelocityScale(value);
        else if (entry.first == "cameraVelocityScale")
            renderer->SetCameraVelocityScale(value);
        else if (entry.first == "maxParticleSize")
            renderer->SetMaxParticleSize(value);
        else
            return Fail(line.lineNumber, "unknown particle renderer field " + entry.first);
    }
    return true;
}

// The calls are joined with && and run from left to right while the constant is initialised; if
// one returned false, those after it would not run. Each key has its own handler, so a line may
// use any one of the three without the others.
[[maybe_unused]] const bool s_ParticlesRegistered =
    RegisterGameObjectFields({"particles"}, GameObjectStage::kPlaced, ApplyParticles) &&
    RegisterGameObjectFields({"particlerenderer"}, GameObjectStage::kPlaced, ApplyParticleRenderer) &&
    RegisterGameObjectFields({"particlelinks"}, GameObjectStage::kPlaced, ApplyParticleLinks);
} // namespace
} // namespace demodata
