// How a particle system looks when drawn:
//   gameobject ... components=ParticleSystem particlelooks="field:value;..."
// Fields: color.gradient and colorBySpeed.gradient (r,g,b,a/r,g,b,a: from the first colour at
// the start to the second at the end), size.curve and sizeBySpeed.curve (a/b: a line from a
// to b), colorBySpeed.range and sizeBySpeed.range (lo/hi), uv.tiles (x/y), uv.frames (a/b),
// uv.cycles, uv.row (a single row; -1 picks a random row per particle), and the renderer's
// sortMode, normalDirection, sortingFudge and meshes (names separated by /, looked up once
// every file is read). Setting a module's field enables the module.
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
// Splits at every slash and keeps empty parts, so "a//b" gives three parts and an empty text gives
// one empty part. The result always has at least one part.
std::vector<std::string> LooksSplitSlash(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t slash = text.find('/', start);
        // With "1/0.25" the first slash is at 1, giving "1"; the search goes on from 2, finds no
        // slash and takes the rest, "0.25".
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// Needs exactly two numbers. When the second is bad, a has already been written, so callers must
// not use the outputs after a false return.
bool LooksParsePair(const std::string& text, float& a, float& b)
{
    const std::vector<std::string> parts = LooksSplitSlash(text);
    return parts.size() == 2 && ParseReal(parts[0], a) && ParseReal(parts[1], b);
}

void LooksSetLine(MinMaxCurve& curve, float a, float b)
{
    // The keys lie one unit of time apart, so b - a is the slope of the straight line between
    // them, and giving it to both ends keeps the curve from bending. For 1/0.25 the slope is -0.75
    // and the curve passes 0.625 halfway.
    Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
    for (Keyframe& key : keys)
        key.inSlope = key.outSlope = b - a;
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    // The old keys go first, so the curve holds only these two. The cache is reset and the
    // optimized form built after the keys change, since both depend on them.
    curve.maxCurve.GetKeys().clear();
    curve.maxCurve.GetKeys().InsertRange(curve.maxCurve.GetKeys().end(), keys, keys + 2);
    curve.maxCurve.ResetCache();
    curve.isOptimized = curve.BuildOptimizedCurves();
}

// Clamps to 0 and 1, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5, which is 128.
uint8_t LooksByte(float v)
{
    return static_cast<uint8_t>(v <= 0.0f ? 0 : (v >= 1.0f ? 255 : static_cast<int>(v * 255.0f + 0.5f)));
}

bool LooksSetGradient(MinMaxGradient& gradient, const std::string& text)
{
    // Both colours are parsed before the gradient is touched, so a bad text leaves it unchanged.
    // Each colour needs exactly four numbers.
    const std::vector<std::string> parts = LooksSplitSlash(text);
    float from[4], to[4];
    if (parts.size() != 2 || !ParseReals(parts[0], 4, from) || !ParseReals(parts[1], 4, to))
        return false;
    gradient.minMaxState = 1;
    Gradient& g = gradient.maxGradient;
    // Construct comes before the key writes, so that the two colours are what the gradient ends up
    // holding.
    g.Construct();
    g.m_Keys[0] = {LooksByte(from[0]), LooksByte(from[1]), LooksByte(from[2]), LooksByte(from[3])};
    g.m_Keys[1] = {LooksByte(to[0]), LooksByte(to[1]), LooksByte(to[2]), LooksByte(to[3])};
    return true;
}

// Writes straight into the range without checking the order of its ends; the callers run the
// module's CheckConsistency afterwards.
bool LooksSetRange(SpeedRange& range, const std::string& text)
{
    return LooksParsePair(text, range.x, range.y);
}

bool ApplyParticleLooks(GameObjectLine& line)
{
    auto* system = dynamic_cast<ParticleSystem*>(line.gameObject.FindComponentExact(ParticleSystem::kClassId));
    auto* renderer =
        dynamic_cast<ParticleSystemRenderer*>(line.gameObject.FindComponentExact(ParticleSystemRenderer::kClassId));
    // Both components are required up front, because the keys below are spread over the system's
    // modules and the renderer.
    if (system == nullptr || renderer == nullptr)
        return Fail(line.lineNumber, "particlelooks= needs a ParticleSystem with its renderer");
    for (const auto& [key, value] : SplitEntries(line.fields["particlelooks"]))
    {
        float a = 0.0f, b = 0.0f;
        // Some branches parse inside their condition. When that parse fails, ok turns false, the
        // branch is skipped and no later key matches, so the chain ends without a message and the
        // check after it reports a bad value. An unknown key gets to the end with ok still true.
        bool ok = true;
        if (key == "color.gradient")
        {
            ok = LooksSetGradient(system->GetColorModule().gradient, value);
            system->GetColorModule().enabled = true;
        }
        else if (key == "colorBySpeed.gradient")
        {
            ok = LooksSetGradient(system->GetColorBySpeedModule().gradient, value);
            system->GetColorBySpeedModule().enabled = true;
        }
        else if (key == "colorBySpeed.range")
        {
            // Sets the range only; the enabled flag is switched on by the gradient key, not here.
            ok = LooksSetRange(system->GetColorBySpeedModule().range, value);
            system->GetColorBySpeedModule().CheckConsistency();
        }
        else if (key == "size.curve" && (ok = LooksParsePair(value, a, b)))
        {
            LooksSetLine(system->GetSizeModule().curve, a, b);
            system->GetSizeModule().enabled = true;
        }
        else if (key == "sizeBySpeed.curve" && (ok = LooksParsePair(value, a, b)))
        {
            LooksSetLine(system->GetSizeBySpeedModule().curve, a, b);
            system->GetSizeBySpeedModule().enabled = true;
        }
        else if (key == "sizeBySpeed.range")
        {
            ok = LooksSetRange(system->GetSizeBySpeedModule().range, value);
            system->GetSizeBySpeedModule().CheckConsistency();
        }
        else if (key == "uv.tiles" && (ok = LooksParsePair(value, a, b)))
        {
            // The numbers are cut to whole tiles, so 4.9/2 gives 4 by 2. CheckConsistency runs
            // last, once all the fields have their new values.
            UVModule& uv = system->GetUVModule();
            uv.tilesX = static_cast<int32_t>(a);
            uv.tilesY = static_cast<int32_t>(b);
            uv.enabled = true;
            uv.CheckConsistency();
        }
        else if (key == "uv.frames" && (ok = LooksParsePair(value, a, b)))
        {
            LooksSetLine(system->GetUVModule().frameOverTime, a, b);
            system->GetUVModule().CheckConsistency();
        }
        else if (key == "uv.cycles" && (ok = ParseReal(value, a)))
        {
            system->GetUVModule().cycles = a;
            system->GetUVModule().CheckConsistency();
        }
        else if (key == "uv.row" && (ok = ParseReal(value, a)))
        {
            // A negative value turns on the random row and stores index 0; any other is cut to a
            // whole row. So -1 gives randomRow with rowIndex 0, and 2 gives the fixed row 2.
            UVModule& uv = system->GetUVModule();
            uv.animationType = 1;
            uv.randomRow = a < 0.0f;
            uv.rowIndex = a < 0.0f ? 0 : static_cast<int32_t>(a);
            uv.CheckConsistency();
        }
        else if (key == "sortMode" && (ok = ParseReal(value, a)))
        {
            renderer->SetSortMode(static_cast<int>(a));
        }
        else if (key == "normalDirection" && (ok = ParseReal(value, a)))
        {
            renderer->SetNormalDirection(a);
            renderer->CheckConsistency();
        }
        else if (key == "sortingFudge" && (ok = ParseReal(value, a)))
        {
            renderer->SetSortingFudge(a);
        }
        else if (key == "meshes")
        {
            // The slash separates names here, so a mesh whose name contains one can't be listed.
            const std::vector<std::string> names = LooksSplitSlash(value);
            if (names.empty() || names.size() > ParticleSystemRenderer::kMeshSlotCount)
                return Fail(line.lineNumber, "particlelooks meshes takes 1 to 4 mesh names");
            Builder& builder = line.builder;
            const std::string owner = line.gameObject.GetName();
            // Runs after this line is gone, hence the copied names and owner. The renderer is held
            // by plain pointer and must still exist then.
            builder.Defer([&builder, renderer, names, owner]() {
                for (size_t i = 0; i < names.size(); ++i)
                {
                    Mesh* mesh = FindNamed<Mesh>(builder, names[i]);
                    if (mesh == nullptr)
                        return Fail(0, owner + ": unknown particle mesh " + names[i]);
                    // Slots follow the order of the list: Cube.fbx/Sphere.fbx fills 0 and 1 and
                    // leaves the rest as they were.
                    renderer->SetMeshSlot(static_cast<int>(i), mesh->GetInstanceID());
                }
                // Rebuilt once, after every slot is set, so the cache matches the new meshes. An
                // unknown name returns before this.
                renderer->RebuildMeshCache();
                return true;
            });
        }
        else if (ok)
        {
            // Reached with ok true only when no key matched, which tells an unknown key from a
            // known one with a bad value.
            return Fail(line.lineNumber, "unknown particle look " + key);
        }
        if (!ok)
            return Fail(line.lineNumber, "bad particle look value " + key + ":" + value);
    }
    return true;
}

// Uses the placed stage because the handler expects the particle system and its renderer to be on
// the game object already.
[[maybe_unused]] const bool s_ParticleLooksRegistered =
    RegisterGameObjectFields({"particlelooks"}, GameObjectStage::kPlaced, ApplyParticleLooks);
} // namespace
} // namespace demodata
