// The modules that shape how particles look when drawn: colour and size over lifetime, the
// texture sheet, and colour and size by speed work on the render copies only; rotation by
// speed adds to the rotational speed in the simulation step.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Rand.h"

namespace ParticleRenderModulesUnit
{
constexpr uint32_t kColorSalt = 0x591BC05Cu;
constexpr uint32_t kSizeSalt = 0x8D2C8431u;
constexpr uint32_t kSheetSalt = 0x13740583u;
constexpr uint32_t kSheetRowSalt = 0xAF502044u;
constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u;
constexpr uint32_t kSizeBySpeedSalt = 0xF3857F6Fu;
constexpr uint32_t kRotationBySpeedSalt = 0xDEC4AEA1u;

// Age over life in 0..1 (a particle without a life reads its start).
float NormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    const float life = ps.startLifetime[i];
    return life > 0.0f ? (life - ps.lifetime[i]) / life : 0.0f;
}

// Whether a lifetime-style evaluation of the curve reads its random value.
bool CurveUsesRandom(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMMCScalar)
        return false;
    if (!curve.isOptimized)
        return curve.minMaxState == kMMCTwoCurves;
    return curve.minMaxState == kMMCTwoCurves || curve.minMaxState == kMMCTwoConstants;
}

ColorRGBA32 TintChannels(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(static_cast<uint8_t>((c.r * (g.r + 1u)) >> 8), static_cast<uint8_t>((c.g * (g.g + 1u)) >> 8),
                       static_cast<uint8_t>((c.b * (g.b + 1u)) >> 8), static_cast<uint8_t>((c.a * (g.a + 1u)) >> 8));
}

// The gradient colour at t for the random byte b, by the gradient's mode.
ColorRGBA32 GradientAt(const MinMaxGradient& gradient, const MinMaxGradientCaches& caches, float t, uint8_t b)
{
    if (gradient.minMaxState == 3 || gradient.minMaxState == 1)
        return gradient.EvaluateCached(caches, t, b);
    return gradient.Evaluate(t, b);
}

void TintByGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& ps, ColorRGBA32* colors,
                    size_t first, size_t end, uint32_t salt, float (*at)(const ParticleSystemParticles&, size_t, float, float),
                    float scale, float offset)
{
    MinMaxGradientCaches caches;
    gradient.BuildEvaluationCaches(caches);
    for (size_t i = first; i < end; ++i)
    {
        const uint8_t b = Rand::ToByte(Rand::GetSeededDraw(ps.randomSeed[i], salt));
        colors[i] = TintChannels(colors[i], GradientAt(gradient, caches, at(ps, i, scale, offset), b));
    }
}

float AgeOf(const ParticleSystemParticles& ps, size_t i, float, float)
{
    return NormalizedAge(ps, i);
}

// The speed mapped onto 0..1 by the range's scale and offset.
float SpeedOf(const ParticleSystemParticles& ps, size_t i, float scale, float offset)
{
    const float speed = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]);
    return std::clamp(speed * scale + offset, 0.0f, 1.0f);
}

void RangeRemap(const SpeedRange& range, float& scale, float& offset)
{
    const float width = range.y - range.x;
    scale = width != 0.0f ? 1.0f / width : 0.0f;
    offset = -range.x * scale;
}
} // namespace ParticleRenderModulesUnit

using namespace ParticleRenderModulesUnit;

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end)
{
    TintByGradient(gradient, ps, colors, first, end, kColorSalt, &AgeOf, 0.0f, 0.0f);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end)
{
    float scale, offset;
    RangeRemap(range, scale, offset);
    TintByGradient(gradient, ps, colors, first, end, kColorBySpeedSalt, &SpeedOf, scale, offset);
}

void SizeModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    const bool random = CurveUsesRandom(curve);
    for (size_t i = first; i < end; ++i)
    {
        const float r = random ? Rand::GetSeededFloat(ps.randomSeed[i], kSizeSalt) : 0.0f;
        sizes[i] *= std::max(curve.EvaluateLifetime(NormalizedAge(ps, i), r), 0.0f);
    }
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    float scale, offset;
    RangeRemap(range, scale, offset);
    const bool random = CurveUsesRandom(curve);
    for (size_t i = first; i < end; ++i)
    {
        const float r = random ? Rand::GetSeededFloat(ps.randomSeed[i], kSizeBySpeedSalt) : 0.0f;
        sizes[i] *= std::max(curve.EvaluateLifetime(SpeedOf(ps, i, scale, offset), r), 0.0f);
    }
}

void RotationBySpeedModule::Update(const ParticleSystemSettings&, const ParticleSystemRuntimeState&,
                                   ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (!ps.UsesRotationalSpeed())
        return;
    float scale, offset;
    RangeRemap(range, scale, offset);
    const bool random = CurveUsesRandom(curve);
    for (size_t i = first; i < end; ++i)
    {
        const float r = random ? Rand::GetSeededFloat(ps.randomSeed[i], kRotationBySpeedSalt) : 0.0f;
        ps.rotationalSpeed[i] += curve.EvaluateLifetime(SpeedOf(ps, i, scale, offset), r);
    }
}

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t first, size_t end)
{
    const float rows = static_cast<float>(tilesY);
    const float h = (1.0f / static_cast<float>(tilesX * tilesY)) * static_cast<float>(tilesX);
    const float fixedRowStart = h * std::floor(rows * (h * static_cast<float>(rowIndex)));
    for (size_t i = first; i < end; ++i)
    {
        const float r1 = Rand::GetSeededFloat(ps.randomSeed[i], kSheetSalt);
        const float v = frameOverTime.EvaluateStart(NormalizedAge(ps, i), r1) * cycles;
        const float p = v - std::floor(v);
        if (animationType == 0)
        {
            frames[i] = p;
            continue;
        }
        float s = fixedRowStart;
        if (randomRow)
        {
            // A draw of exactly 1 still picks the last row, never one below the sheet.
            const float r2 = Rand::GetSeededFloat(ps.randomSeed[i], kSheetRowSalt);
            s = h * std::min(std::floor(rows * r2), rows - 1.0f);
        }
        frames[i] = (1.0f - p) * s + p * (s + h);
    }
}

void ParticleSystem::PrepareRenderData(const ParticleSystemParticles& ps, ParticleRenderData& data, size_t first,
                                       size_t end, bool withFrames)
{
    if (data.color.size() < end)
        data.color.resize(end);
    if (data.size.size() < end)
        data.size.resize(end);
    for (size_t i = first; i < end; ++i)
    {
        data.color[i] = ps.color[i];
        data.size[i] = ps.size[i];
    }
    if (m_ColorModule->enabled)
        m_ColorModule->Update(ps, data.color.data(), first, end);
    if (m_ColorBySpeedModule->enabled)
        m_ColorBySpeedModule->Update(ps, data.color.data(), first, end);
    if (m_SizeModule->enabled)
        m_SizeModule->Update(ps, data.size.data(), first, end);
    if (m_SizeBySpeedModule->enabled)
        m_SizeBySpeedModule->Update(ps, data.size.data(), first, end);
    if (!withFrames)
        return;
    if (data.frame.size() < end)
        data.frame.resize(end, 0.0f);
    if (m_UVModule->enabled)
        m_UVModule->Update(ps, data.frame.data(), first, end);
    else
        std::fill(data.frame.begin() + static_cast<std::ptrdiff_t>(first),
                  data.frame.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
}
