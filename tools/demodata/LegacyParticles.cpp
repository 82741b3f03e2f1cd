// The older particle components:
//   gameobject ... components=EllipsoidParticleEmitter|MeshParticleEmitter,ParticleAnimator,
//     WorldParticleCollider,ParticleRenderer
//     [emitter="minEmission:N;maxEmission:N;minEnergy:E;maxEnergy:E;minSize:S;maxSize:S;oneShot:0|1;
//               worldSpace:0|1;worldVelocity:x,y,z;localVelocity:x,y,z;rndVelocity:x,y,z;
//               ellipsoid:x,y,z;minRange:R;normalVelocity:min,max;interpolate:0|1;systematic:0|1;
//               rndRotation:0|1;angular:A;rndAngular:A"]
//     [animator="force:x,y,z;rndForce:x,y,z;damping:D;sizeGrow:G;autodestruct:0|1;
//                color0..color4:r,g,b,a (0 to 1)"]
//     [collider="bounce:B;energyLoss:L;minKill:V;message:0|1"]
//     [legacyrenderer="stretch:N;lengthScale:L;velocityScale:V;maxParticleSize:M;tiles:x,y;cycles:C"]
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Turns the text of four settings fields on a game object line into values on particle components
// the object already carries. A static initialiser registers ApplyLegacyParticles, which looks up
// the component for each field present and passes it to the function for that kind. Those
// functions split the text into keys and values, parse the numbers through LegacyValues and write
// them straight into the component. The first failure ends the work on the line, and values
// written before it stay in place.
template <class T>
T* LegacyComponent(GameObjectLine& line, int classId)
{
    return dynamic_cast<T*>(line.gameObject.FindComponentDerived(classId));
}

// Parses count numbers into out, which must have room for that many; callers size their arrays to
// the largest count they ask for. A failure is reported here with the key, so callers return false
// without a message of their own.
bool LegacyValues(GameObjectLine& line, const std::string& value, size_t count, float* out, const std::string& key)
{
    if (!ParseReals(value, count, out))
        return Fail(line.lineNumber, "bad legacy particle value " + key);
    return true;
}

uint8_t LegacyColorByte(float value)
{
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// Common settings go to the base class, the others need one of the two casts below to succeed. A
// key for the other kind of emitter matches no branch, so minRange on a mesh emitter is refused as
// unknown.
bool ApplyEmitter(GameObjectLine& line, ParticleEmitter& emitter)
{
    auto* ellipsoid = dynamic_cast<EllipsoidParticleEmitter*>(&emitter);
    auto* mesh = dynamic_cast<MeshParticleEmitter*>(&emitter);
    for (const auto& [key, value] : SplitSettings(line.fields["emitter"]))
    {
        float v[3] = {0, 0, 0};
        // The key alone decides how many numbers to expect. Keys not listed, unknown ones
        // included, are read as one number, so an unknown key whose text does not parse is
        // reported as a bad value.
        const size_t count = key == "worldVelocity" || key == "localVelocity" || key == "rndVelocity" || key == "ellipsoid"
                                 ? 3
                                 : (key == "normalVelocity" ? 2 : 1);
        if (!LegacyValues(line, value, count, v, key))
            return false;
        const Vector3f vector(v[0], v[1], v[2]);
        if (key == "minEmission") emitter.minEmission = v[0];
        else if (key == "maxEmission") emitter.maxEmission = v[0];
        else if (key == "minEnergy") emitter.minEnergy = v[0];
        else if (key == "maxEnergy") emitter.maxEnergy = v[0];
        else if (key == "minSize") emitter.minSize = v[0];
        else if (key == "maxSize") emitter.maxSize = v[0];
        else if (key == "oneShot") emitter.m_OneShot = v[0] != 0.0f;
        else if (key == "worldSpace") emitter.m_UseWorldSpace = v[0] != 0.0f;
        else if (key == "worldVelocity") emitter.worldVelocity = vector;
        else if (key == "localVelocity") emitter.localVelocity = vector;
        else if (key == "rndVelocity") emitter.rndVelocity = vector;
        else if (key == "rndRotation") emitter.rndRotation = v[0] != 0.0f;
        else if (key == "angular") emitter.angularVelocity = v[0];
        else if (key == "rndAngular") emitter.rndAngularVelocity = v[0];
        else if (key == "ellipsoid" && ellipsoid != nullptr) ellipsoid->m_Ellipsoid = vector;
        else if (key == "minRange" && ellipsoid != nullptr) ellipsoid->m_MinEmitterRange = v[0];
        else if (key == "normalVelocity" && mesh != nullptr) mesh->m_MinNormalVelocity = v[0], mesh->m_MaxNormalVelocity = v[1];
        else if (key == "interpolate" && mesh != nullptr) mesh->m_InterpolateTriangles = v[0] != 0.0f;
        else if (key == "systematic" && mesh != nullptr) mesh->m_Systematic = v[0] != 0.0f;
        else
            return Fail(line.lineNumber, "unknown emitter value " + key);
    }
    return true;
}

bool ApplyAnimator(GameObjectLine& line, ParticleAnimator& animator)
{
    for (const auto& [key, value] : SplitSettings(line.fields["animator"]))
    {
        float v[4] = {0, 0, 0, 0};
        // The length test comes first so that key[5] exists when it is read. The digit test keeps
        // key[5] - '0', the index into colorAnimation, between 0 and 4.
        const bool isColor = key.size() == 6 && key.compare(0, 5, "color") == 0 && key[5] >= '0' && key[5] <= '4';
        const size_t count = isColor ? 4 : (key == "force" || key == "rndForce" ? 3 : 1);
        if (!LegacyValues(line, value, count, v, key))
            return false;
        // Red goes into the lowest byte and alpha into the highest: 1,0.5,0,1 gives the bytes 255,
        // 128, 0 and 255, packed as 0xFF0080FF. The widening casts come before the shifts because
        // a uint8_t would be promoted to int, which cannot hold 255 << 24.
        if (isColor)
            animator.colorAnimation[key[5] - '0'] = static_cast<uint32_t>(LegacyColorByte(v[0])) |
                                                    static_cast<uint32_t>(LegacyColorByte(v[1])) << 8 |
                                                    static_cast<uint32_t>(LegacyColorByte(v[2])) << 16 |
                                                    static_cast<uint32_t>(LegacyColorByte(v[3])) << 24;
        else if (key == "force") animator.force = Vector3f(v[0], v[1], v[2]);
        else if (key == "rndForce") animator.rndForce = Vector3f(v[0], v[1], v[2]);
        else if (key == "damping") animator.damping = std::fmin(std::fmax(v[0], 0.0f), 1.0f);
        else if (key == "sizeGrow") animator.sizeGrow = v[0];
        else if (key == "autodestruct") animator.SetAutodestruct(v[0] != 0.0f);
        else
            return Fail(line.lineNumber, "unknown animator value " + key);
    }
    return true;
}

// Every key takes one number, so a single float serves as the buffer. message is on for any value
// but zero.
bool ApplyCollider(GameObjectLine& line, WorldParticleCollider& collider)
{
    for (const auto& [key, value] : SplitSettings(line.fields["collider"]))
    {
        float v = 0;
        if (!LegacyValues(line, value, 1, &v, key))
            return false;
        if (key == "bounce") collider.m_BounceFactor = v;
        else if (key == "energyLoss") collider.m_CollisionEnergyLoss = v;
        else if (key == "minKill") collider.m_MinKillVelocity = v;
        else if (key == "message") collider.m_SendCollisionMessage = v != 0.0f;
        else
            return Fail(line.lineNumber, "unknown collider value " + key);
    }
    return true;
}

// stretch and the tile counts are whole numbers, so their casts drop the fraction: tiles:4.9,2
// becomes 4 by 2.
bool ApplyLegacyRenderer(GameObjectLine& line, ParticleRenderer& renderer)
{
    for (const auto& [key, value] : SplitSettings(line.fields["legacyrenderer"]))
    {
        float v[2] = {0, 0};
        if (!LegacyValues(line, value, key == "tiles" ? 2 : 1, v, key))
            return false;
        if (key == "stretch") renderer.m_StretchParticles = static_cast<int32_t>(v[0]);
        else if (key == "lengthScale") renderer.m_LengthScale = v[0];
        else if (key == "velocityScale") renderer.m_VelocityScale = v[0];
        else if (key == "maxParticleSize") renderer.m_MaxParticleSize = v[0];
        else if (key == "tiles") renderer.m_UVAnimation.xTile = static_cast<int32_t>(v[0]), renderer.m_UVAnimation.yTile = static_cast<int32_t>(v[1]);
        else if (key == "cycles") renderer.m_UVAnimation.cycles = v[0];
        else
            return Fail(line.lineNumber, "unknown legacyrenderer value " + key);
    }
    // Both calls wait for the end of the loop because tiles and cycles may come in either order.
    // The check goes first, so a value it changes is changed before the frames are built.
    renderer.CheckConsistency();
    renderer.BuildUVFrames();
    return true;
}

// Fields are handled in this fixed order, whatever their order on the line. count tells an absent
// field from an empty one, and a field whose component is missing is an error rather than ignored.
bool ApplyLegacyParticles(GameObjectLine& line)
{
    if (line.fields.count("emitter") != 0)
    {
        // Asks for the base class, so an ellipsoid or a mesh emitter can answer; ApplyEmitter
        // finds out which one it got.
        ParticleEmitter* emitter = LegacyComponent<ParticleEmitter>(line, ParticleEmitter::kClassId);
        if (emitter == nullptr)
            return Fail(line.lineNumber, "emitter= needs a particle emitter component");
        if (!ApplyEmitter(line, *emitter))
            return false;
    }
    if (line.fields.count("animator") != 0)
    {
        ParticleAnimator* animator = LegacyComponent<ParticleAnimator>(line, ParticleAnimator::kClassId);
        if (animator == nullptr)
            return Fail(line.lineNumber, "animator= needs a ParticleAnimator component");
        if (!ApplyAnimator(line, *animator))
            return false;
    }
    if (line.fields.count("collider") != 0)
    {
        auto* collider = LegacyComponent<WorldParticleCollider>(line, WorldParticleCollider::kClassId);
        if (collider == nullptr)
            return Fail(line.lineNumber, "collider= needs a WorldParticleCollider component");
        if (!ApplyCollider(line, *collider))
            return false;
    }
    if (line.fields.count("legacyrenderer") != 0)
    {
        ParticleRenderer* renderer = LegacyComponent<ParticleRenderer>(line, ParticleRenderer::kClassId);
        if (renderer == nullptr)
            return Fail(line.lineNumber, "legacyrenderer= needs a ParticleRenderer component");
        if (!ApplyLegacyRenderer(line, *renderer))
            return false;
    }
    return true;
}

// One handler serves the four names, so it cannot assume that a particular field is present and
// has to test for each.
[[maybe_unused]] const bool s_LegacyParticlesRegistered =
    RegisterGameObjectFields({"emitter", "animator", "collider", "legacyrenderer"}, GameObjectStage::kPlaced,
                             ApplyLegacyParticles);
} // namespace
} // namespace demodata
