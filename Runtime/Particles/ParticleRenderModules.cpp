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
// One salt per effect keeps their random choices independent: a particle that draws a high size
// does not thereby draw a matching colour or sheet row.
constexpr uint32_t kColorSalt = 0x591BC05Cu;
constexpr uint32_t kSizeSalt = 0x8D2C8431u;
constexpr uint32_t kSheetSalt = 0x13740583u;
constexpr uint32_t kSheetRowSalt = 0xAF502044u;
constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u;
constexpr uint32_t kSizeBySpeedSalt = 0xF3857F6Fu;
constexpr uint32_t kRotationBySpeedSalt = 0xDEC4AEA1u;

// Particles are read in batches of this many: the times and random values of a batch stay on
// the stack and each curve or gradient chooses its mode once per batch.
constexpr size_t kLookBatch = 256;

// Age over life in 0..1 (a particle without a life reads its start).
inline float NormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    const float life = ps.startLifetime[i];
    return life > 0.0f ? (life - ps.lifetime[i]) / life : 0.0f;
}

inline void FillAges(const ParticleSystemParticles& ps, size_t first, size_t n, float* ages)
{
    // The inputs are offset by first while the output starts at 0, so a batch always fills its
    // stack array from the beginning.
    const float* start = ps.startLifetime.data() + first;
    const float* left = ps.lifetime.data() + first;
    for (size_t k = 0; k < n; ++k)
        ages[k] = start[k] > 0.0f ? (start[k] - left[k]) / start[k] : 0.0f;
}

// The speeds mapped onto 0..1 by the range's scale and offset.
inline void FillSpeeds(const ParticleSystemParticles& ps, size_t first, size_t n, float scale, float offset,
                       float* speeds)
{
    for (size_t k = 0; k < n; ++k)
    {
        const float speed = Magnitude(ps.velocity[first + k] + ps.animatedVelocity[first + k]);
        speeds[k] = std::clamp(speed * scale + offset, 0.0f, 1.0f);
    }
}

// Multiplies two channels as fractions without a division. Adding 1 makes a tint of 255 neutral:
// 200 * 256 >> 8 is 200, while 127 gives 200 * 128 >> 8 = 100 and 0 gives 0. The largest product,
// 255 * 256, shifts back to 255, so the cast loses nothing.
inline ColorRGBA32 TintChannels(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(static_cast<uint8_t>((c.r * (g.r + 1u)) >> 8), static_cast<uint8_t>((c.g * (g.g + 1u)) >> 8),
                       static_cast<uint8_t>((c.b * (g.b + 1u)) >> 8), static_cast<uint8_t>((c.a * (g.a + 1u)) >> 8));
}

enum class LookInput
{
    kAge,
    kSpeed,
};

// For ages the scale and offset are ignored, which is why the callers by age pass zeros.
inline void FillInputs(LookInput input, const ParticleSystemParticles& ps, size_t first, size_t n, float scale,
                       float offset, float* t)
{
    if (input == LookInput::kAge)
        FillAges(ps, first, n, t);
    else
        FillSpeeds(ps, first, n, scale, offset, t);
}

// Multiplies the gradient into colours that are already there, so tints by age and by speed
// combine.
void TintByGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& ps, ColorRGBA32* colors,
                    size_t first, size_t end, uint32_t salt, LookInput input, float scale, float offset)
{
    MinMaxGradientCaches caches;
    // Built once per call and shared by all batches.
    gradient.BuildEvaluationCaches(caches);
    const bool random = gradient.UsesRandom();
    float t[kLookBatch];
    uint8_t b[kLookBatch];
    ColorRGBA32 g[kLookBatch];
    for (size_t from = first; from < end; from += kLookBatch)
    {
        // The last batch may be short: 600 particles run as 256, 256 and 88. An empty range never
        // enters the loop.
        const size_t n = std::min(kLookBatch, end - from);
        FillInputs(input, ps, from, n, scale, offset, t);
        // The bytes depend on seed and salt alone, so a particle keeps its blend from frame to
        // frame and regardless of how the range is split.
        if (random)
            for (size_t k = 0; k < n; ++k)
                b[k] = Rand::ToByte(Rand::GetSeededDraw(ps.randomSeed[from + k], salt));
        gradient.EvaluateMany(caches, t, b, g, n);
        for (size_t k = 0; k < n; ++k)
            colors[from + k] = TintChannels(colors[from + k], g[k]);
    }
}

// sizes[i] *= max(curve(t), 0) for the particles' ages or speeds.
void ScaleByCurve(MinMaxCurve& curve, const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end,
                  uint32_t salt, LookInput input, float scale, float offset)
{
    const bool random = curve.LifetimeUsesRandom();
    float t[kLookBatch], r[kLookBatch], v[kLookBatch];
    for (size_t from = first; from < end; from += kLookBatch)
    {
        const size_t n = std::min(kLookBatch, end - from);
        FillInputs(input, ps, from, n, scale, offset, t);
        if (random)
            for (size_t k = 0; k < n; ++k)
                r[k] = Rand::GetSeededFloat(ps.randomSeed[from + k], salt);
        // The null pointer tells the curve that no random values were drawn; r is left unfilled in
        // that case.
        curve.EvaluateLifetimeMany(t, random ? r : nullptr, v, n);
        // A curve that dips below zero gives size 0 instead of a negative size.
        for (size_t k = 0; k < n; ++k)
            sizes[from + k] *= std::max(v[k], 0.0f);
    }
}

// The speed mapped onto 0..1 by the range's scale and offset.
inline float SpeedOf(const ParticleSystemParticles& ps, size_t i, float scale, float offset)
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
    TintByGradient(gradient, ps, colors, first, end, kColorSalt, LookInput::kAge, 0.0f, 0.0f);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end)
{
    float scale, offset;
    RangeRemap(range, scale, offset);
    TintByGradient(gradient, ps, colors, first, end, kColorBySpeedSalt, LookInput::kSpeed, scale, offset);
}

void SizeModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    ScaleByCurve(curve, ps, sizes, first, end, kSizeSalt, LookInput::kAge, 0.0f, 0.0f);
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end)
{
    float scale, offset;
    RangeRemap(range, scale, offset);
    ScaleByCurve(curve, ps, sizes, first, end, kSizeBySpeedSalt, LookInput::kSpeed, scale, offset);
}

// Unlike the other modules here, this one changes the simulated particles. It uses velocity and
// animatedVelocity as they stand at the call, so its result depends on which modules ran before
// it.
void RotationBySpeedModule::Update(const ParticleSystemSettings&, const ParticleSystemRuntimeState&,
                                   ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (!ps.UsesRotationalSpeed())
        return;
    float scale, offset;
    RangeRemap(range, scale, offset);
    const bool random = curve.LifetimeUsesRandom();
    for (size_t i = first; i < end; ++i)
    {
        const float r = random ? Rand::GetSeededFloat(ps.randomSeed[i], kRotationBySpeedSalt) : 0.0f;
        ps.rotationalSpeed[i] += curve.EvaluateLifetime(SpeedOf(ps, i, scale, offset), r);
    }
}

void UVModule::Update(const ParticleSystemParticles& ps, float* frames, size_t first, size_t end)
{
    const float rows = static_cast<float>(tilesY);
    // The height of one row as a share of the sheet, 1 / tilesY; a 4 by 4 sheet gives 0.25. Both
    // tile counts must be non-zero.
    const float h = (1.0f / static_cast<float>(tilesX * tilesY)) * static_cast<float>(tilesX);
    // The start of the chosen row in 0..1: with four rows, index 2 gives 0.25 * floor(4 * 0.5) =
    // 0.5.
    const float fixedRowStart = h * std::floor(rows * (h * static_cast<float>(rowIndex)));
    for (size_t i = first; i < end; ++i)
    {
        const float r1 = Rand::GetSeededFloat(ps.randomSeed[i], kSheetSalt);
        const float v = frameOverTime.EvaluateStart(NormalizedAge(ps, i), r1) * cycles;
        // Keeps the fraction, so the animation repeats for each cycle: 2.25 becomes 0.25. A value
        // of exactly 1 wraps to the first frame.
        const float p = v - std::floor(v);
        // Type 0 plays across the whole sheet; other types stay within a single row.
        if (animationType == 0)
        {
            frames[i] = p;
            continue;
        }
        float s = fixedRowStart;
        // The row comes from the seed, so a particle stays in it for life. With four rows a draw
        // of 0.6 gives row 2, starting at 0.5.
        if (randomRow)
        {
            // A draw of exactly 1 still picks the last row, never one below the sheet.
            const float r2 = Rand::GetSeededFloat(ps.randomSeed[i], kSheetRowSalt);
            s = h * std::min(std::floor(rows * r2), rows - 1.0f);
        }
        // Squeezes the progress into the row: start 0.5, height 0.25 and progress 0.5 give 0.625.
        frames[i] = (1.0f - p) * s + p * (s + h);
    }
}

// Fills entries first to end of the render arrays at the same indices as the particles. The
// simulated colours and sizes stay as they are.
void ParticleSystem::PrepareRenderData(const ParticleSystemParticles& ps, ParticleRenderData& data, size_t first,
                                       size_t end, bool withFrames)
{
    // The arrays grow but never shrink here, so entries outside the range survive when it is
    // filled piece by piece.
    if (data.color.size() < end)
        data.color.resize(end);
    if (data.size.size() < end)
        data.size.resize(end);
    for (size_t i = first; i < end; ++i)
    {
        // Starts afresh from the simulated values in each call. The modules below multiply into
        // these copies, so without the reset their effect would compound from frame to frame.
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
    // Without frames the frame array is neither resized nor cleared, so its contents may be older
    // than colour and size.
    if (!withFrames)
        return;
    if (data.frame.size() < end)
        data.frame.resize(end, 0.0f);
    // With the module off, the range is set to 0 explicitly, because a reused array could still
    // hold frames from an earlier call.
    if (m_UVModule->enabled)
        m_UVModule->Update(ps, data.frame.data(), first, end);
    else
        std::fill(data.frame.begin() + static_cast<std::ptrdiff_t>(first),
                  data.frame.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
}
