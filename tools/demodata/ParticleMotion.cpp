// Where a particle system's particles start and how they move:
//   gameobject ... components=ParticleSystem particlemotion="field:value;..."
// Fields: shape.type, shape.radius, shape.angle, shape.length, shape.box (x/y/z),
// shape.placementMode, shape.randomDirection, shape.mesh (a mesh name, looked up once every
// file is read); velocity.x/.y/.z, force.x/.y/.z (a constant, or lo/hi: a random constant
// between the two per particle), velocity.inWorldSpace, force.inWorldSpace,
// force.randomizePerFrame; clampVelocity.magnitude, clampVelocity.dampen; externalForces.multiplier;
// rotation.curve (radians per second, or lo/hi). Setting a module's field enables the module.
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "tools/demodata/DemoDataBuilder.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Cuts the text at each '/' and keeps empty pieces, so "1/2" gives "1" and "2", "1/" gives "1" and
// an empty piece, and an empty text gives one empty piece. The result therefore has at least one
// element, and callers tell the forms apart by parts.size().
std::vector<std::string> MotionSplitSlash(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// Makes the curve constant by leaving it a single flat key at time 0. The old keys have to go
// first, or the curve would still vary over time. The keys are changed in place through GetKeys(),
// so the cache is reset last, once they are final.
void MotionSetKey(AnimationCurve& curve, float value)
{
    Keyframe key(0.0f, value);
    key.inSlope = key.outSlope = 0.0f;
    curve.GetKeys().clear();
    curve.GetKeys().InsertRange(curve.GetKeys().end(), &key, &key + 1);
    curve.ResetCache();
}

// "v": the constant v; "lo/hi": a random constant between lo and hi for each particle.
bool MotionSetCurve(MinMaxCurve& curve, const std::string& text)
{
    const std::vector<std::string> parts = MotionSplitSlash(text);
    // Separate locals keep a failed parse from leaving half a range in the curve: the curve is
    // touched only after each number of its form has been read.
    float lo = 0.0f, hi = 0.0f;
    if (parts.size() == 1 && ParseReal(parts[0], hi))
    {
        curve.minMaxState = kMMCScalar;
        curve.scalar = hi;
    }
    else if (parts.size() == 2 && ParseReal(parts[0], lo) && ParseReal(parts[1], hi))
    {
        curve.minMaxState = kMMCTwoConstants;
        // In this state the two bounds live in minCurve and maxCurve, so scalar is set to 1 rather
        // than to either bound. "2/5" ends with minCurve at 2 and maxCurve at 5.
        curve.scalar = 1.0f;
        MotionSetKey(curve.minCurve, lo);
        MotionSetKey(curve.maxCurve, hi);
    }
    else
        return false;
    // Comes after both forms have written state, scalar and keys, because the optimized curves are
    // built from them. The result is kept in isOptimized.
    curve.isOptimized = curve.BuildOptimizedCurves();
    return true;
}

// Applies the entries in the order written and stops at the first bad one; what earlier entries
// set stays set. Shape values go straight into the module, curves go through MotionSetCurve, and
// the mesh lookup is put off until later.
bool ApplyParticleMotion(GameObjectLine& line)
{
    auto* system = dynamic_cast<ParticleSystem*>(line.gameObject.FindComponentExact(ParticleSystem::kClassId));
    if (system == nullptr)
        return Fail(line.lineNumber, "particlemotion= needs a ParticleSystem component");
    ShapeModule& shape = system->GetShapeModule();
    for (const auto& entry : SplitEntries(line.fields["particlemotion"]))
    {
        const std::string& key = entry.first;
        const std::string& text = entry.second;
        float v = 0.0f;
        // Parsed up front, but a failure is no error yet: mesh names, boxes and curves have their
        // own syntax and are handled first. The !number branch below then refuses non-numeric text
        // for the remaining fields, which can use v directly.
        const bool number = ParseReal(text, v);
        bool ok = true;
        if (key == "shape.mesh")
        {
            Builder& builder = line.builder;
            const std::string name = text;
            const int lineNumber = line.lineNumber;
            // The closure runs after this function has returned, so the name and the line number
            // are captured by value. The builder is captured by reference and the system by
            // pointer, so both must still exist when the deferred work runs.
            builder.Defer([&builder, system, name, lineNumber]() {
                Mesh* mesh = FindNamed<Mesh>(builder, name);
                if (mesh == nullptr)
                    return Fail(lineNumber, "shape.mesh names no Mesh: " + name);
                system->GetShapeModule().mesh = PPtr<Mesh>(mesh->GetInstanceID());
                return true;
            });
        }
        else if (key == "shape.box")
        {
            const std::vector<std::string> parts = MotionSplitSlash(text);
            // The size test comes first, so the parts are indexed only when there are exactly
            // three. "1/2/3" sets boxX to 1, boxY to 2 and boxZ to 3, while "1/2" is refused
            // before anything is written.
            ok = parts.size() == 3 && ParseReal(parts[0], shape.boxX) && ParseReal(parts[1], shape.boxY) &&
                 ParseReal(parts[2], shape.boxZ);
        }
        else if (key == "velocity.x" || key == "velocity.y" || key == "velocity.z")
        {
            VelocityModule& velocity = system->GetVelocityModule();
            velocity.enabled = true;
            // The branch admits only keys ending in x, y or z, so the last character is enough to
            // pick the axis and z can be the fallback.
            ok = MotionSetCurve(key.back() == 'x' ? velocity.x : key.back() == 'y' ? velocity.y : velocity.z, text);
        }
        else if (key == "force.x" || key == "force.y" || key == "force.z")
        {
            ForceModule& force = system->GetForceModule();
            force.enabled = true;
            ok = MotionSetCurve(key.back() == 'x' ? force.x : key.back() == 'y' ? force.y : force.z, text);
        }
        else if (key == "clampVelocity.magnitude")
        {
            system->GetClampVelocityModule().enabled = true;
            ok = MotionSetCurve(system->GetClampVelocityModule().magnitude, text);
        }
        else if (key == "rotation.curve")
        {
            system->GetRotationModule().enabled = true;
            ok = MotionSetCurve(system->GetRotationModule().curve, text);
        }
        else if (!number)
            ok = false;
        else if (key == "shape.type")
            shape.type = static_cast<int32_t>(v);
        else if (key == "shape.radius")
            shape.radius = v;
        else if (key == "shape.angle")
            shape.angle = v;
        else if (key == "shape.length")
            shape.length = v;
        else if (key == "shape.placementMode")
            shape.placementMode = static_cast<int32_t>(v);
        else if (key == "shape.randomDirection")
            shape.randomDirection = v != 0.0f;
        else if (key == "velocity.inWorldSpace")
            system->GetVelocityModule().inWorldSpace = v != 0.0f;
        else if (key == "force.inWorldSpace")
            system->GetForceModule().inWorldSpace = v != 0.0f;
        else if (key == "force.randomizePerFrame")
            system->GetForceModule().randomizePerFrame = v != 0.0f;
        else if (key == "clampVelocity.dampen")
        {
            system->GetClampVelocityModule().enabled = true;
            system->GetClampVelocityModule().dampen = v;
        }
        else if (key == "externalForces.multiplier")
        {
            system->GetExternalForcesModule().enabled = true;
            system->GetExternalForcesModule().multiplier = v;
        }
        else
            return Fail(line.lineNumber, "unknown particle motion field " + key);
        // Shared exit for the branches that only set ok, so the message carries both the key and
        // the text as written.
        if (!ok)
            return Fail(line.lineNumber, "bad particle motion value " + key + ": " + text);
    }
    // Done after the loop, so the consistency checks see the final values whatever order the
    // fields came in. The shape module is switched on here even when the entries set other modules
    // only.
    shape.enabled = true;
    shape.CheckConsistency();
    system->GetClampVelocityModule().CheckConsistency();
    return true;
}

// Initialising this constant is what registers the handler, before main uses it. Nothing reads the
// value, hence the attribute.
[[maybe_unused]] const bool s_ParticleMotionRegistered =
    RegisterGameObjectFields({"particlemotion"}, GameObjectStage::kPlaced, ApplyParticleMotion);
} // namespace
} // namespace demodata
