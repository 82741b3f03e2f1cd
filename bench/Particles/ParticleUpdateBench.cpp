// Particle update steps: 10,000 particles in 8 playing systems, one frame of one 0.03 s step
// per iteration through BeginUpdateAll/EndUpdateAll on 1 and on 4 worker threads, beside a
// memcpy of 84 bytes per particle (the largest particle), so that their ratio can be read off.
// A second pair: a frame of 10,000 particles under gravity with colour and size over lifetime
// (the step and the render data), beside a plain structure-of-arrays loop doing that arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
constexpr int kSystems = 8;
// Must divide evenly by kSystems: 10,000 / 8 gives each system 1,250 particles. With a remainder,
// the systems would hold fewer than this total and the fullness checks would fail.
constexpr int kParticles = 10000;

// The static guard runs the registration once per process. It is needed because two benchmarks
// call this and the library may call each of them repeatedly while it settles on an iteration
// count.
void StartClasses()
{
    static const bool started = [] {
        StartClassSystem([] {
            CreatePersistentManager();
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            RegisterShaderAssetClasses();
        });
        return true;
    }();
    (void)started;
}

// Full systems whose particles outlive the run: every frame steps all of them, none is born.
std::vector<GameObject*> MakeFullSystems()
{
    std::vector<GameObject*> holders;
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject* holder = CreateGameObject("Bench", "ParticleSystem", nullptr);
        auto* system = dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
        // Seeds 100 to 107, one per system, so the systems don't repeat each other's random values
        // while runs stay repeatable.
        system->GetSettings().randomSeed = 100 + i;
        system->GetInitialModule().maxNumParticles = kParticles / kSystems;
        // At 0.03 s per frame a particle lasts about 3.3 million frames.
        system->GetInitialModule().startLifetime.scalar = 100000.0f;
        // A step of 0.03 s at this rate asks for about 30 million particles, so the cap of 1,250
        // is what decides, and a single step fills the system.
        system->GetEmissionModule().data.rate.scalar = 1e9f;
        system->GetEmissionModule().data.rate.BuildOptimizedCurves();
        system->OnAfterLoad(1);
        holders.push_back(holder);
    }
    // This untimed frame gives birth to the particles. The job scheduler has to exist by then, so
    // the caller creates it before calling this function.
    ParticleSystem::BeginUpdateAllWithDelta(0.03f);
    ParticleSystem::EndUpdateAll();
    return holders;
}

void BM_ParticleSteps10K(benchmark::State& state)
{
    StartClasses();
    // The argument is the number of workers, and the scheduler is given one more: 1 becomes 2 and
    // 4 becomes 5.
    CreateJobScheduler(static_cast<int>(state.range(0)) + 1);
    std::vector<GameObject*> holders = MakeFullSystems();
    size_t total = 0;
    for (GameObject* holder : holders)
        total += dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId))->GetParticleCount();
    // A partly filled set would make the per-particle rate wrong. After SkipWithError the timed
    // loop below doesn't run, but the clean-up after it still does.
    if (total != static_cast<size_t>(kParticles))
        state.SkipWithError("the systems are not full");
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAllWithDelta(0.03f);
        ParticleSystem::EndUpdateAll();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    // The systems go before the scheduler, and both are made anew on the next call, so each thread
    // count starts from the same state.
    for (GameObject* holder : holders)
        DestroyObjectImmediately(holder);
    DestroyJobScheduler();
}
// Measured in wall-clock time, because the CPU time of the main thread would leave out the work
// done on the workers.
BENCHMARK(BM_ParticleSteps10K)->Arg(1)->Arg(4)->UseRealTime();

void BM_MemcpyParticles10K(benchmark::State& state)
{
    const size_t bytes = ParticleSystemParticles::GetMaxBytesPerParticle() * kParticles;
    std::vector<char> from(bytes, 1), to(bytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_MemcpyParticles10K);

// Gravity and lifetime are shared by the engine's systems and the plain loop, so both sides do
// their arithmetic on the same values.
constexpr float kGravityY = -9.81f;
constexpr float kLife = 100000.0f;

Vector3f BenchGravity()
{
    return Vector3f(0.0f, kGravityY, 0.0f);
}

// Three colour and three alpha keys: the lookup has two segments to choose from.
void FillLookGradient(Gradient& g)
{
    // Times are 16-bit fractions of the life: 20000 is about 0.31 and 8000 about 0.12. Colour and
    // alpha change segment at different times, so each needs its own lookup.
    // BM_PlainLifetimeLooks10K repeats these keys and times by hand, so change both together.
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 3;
    g.m_Keys[0] = {255, 64, 0, 0};
    g.m_Keys[1] = {255, 200, 40, 255};
    g.m_Keys[2] = {40, 40, 40, 0};
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = 20000;
    g.m_AlphaTimes[1] = 8000;
    g.m_ColorTimes[2] = g.m_AlphaTimes[2] = 65535;
}

void FillLookSize(MinMaxCurve& curve)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    AnimationCurve::Key keys[3] = {AnimationCurve::Key(0.0f, 0.2f), AnimationCurve::Key(0.5f, 1.0f),
                                   AnimationCurve::Key(1.0f, 0.0f)};
    // Flat slopes at all keys make each half an S-shaped cubic: size eases from 0.2 up to 1 at
    // half life, then down to 0. At a quarter of the life it is midway, 0.6.
    for (AnimationCurve::Key& key : keys)
        key.inSlope = key.outSlope = 0.0f;
    curve.maxCurve.GetKeys().clear();
    curve.maxCurve.GetKeys().InsertRange(curve.maxCurve.GetKeys().end(), keys, keys + 3);
    curve.maxCurve.ResetCache();
    // Has to follow the key changes. The plain benchmark copies its cubics out of what this
    // builds.
    curve.isOptimized = curve.BuildOptimizedCurves();
}

// Full systems under gravity whose particles are spread over their lives (and outlive the
// run), with colour and size over lifetime.
std::vector<GameObject*> MakeLookSystems()
{
    // The query is global rather than per system, so the benchmark sets it back to null when it
    // finishes.
    SetParticleGravityQuery(&BenchGravity);
    std::vector<GameObject*> holders;
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject* holder = CreateGameObject("Bench", "ParticleSystem", nullptr);
        auto* system = dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
        system->GetSettings().randomSeed = 200 + i;
        system->GetInitialModule().maxNumParticles = kParticles / kSystems;
        system->GetInitialModule().startLifetime.scalar = kLife;
        system->GetInitialModule().gravityModifier = 1.0f;
        system->GetEmissionModule().data.rate.scalar = 1e9f;
        system->GetEmissionModule().data.rate.BuildOptimizedCurves();
        system->GetColorModule().enabled = true;
        system->GetColorModule().gradient.minMaxState = 1;
        FillLookGradient(system->GetColorModule().gradient.maxGradient);
        system->GetSizeModule().enabled = true;
        FillLookSize(system->GetSizeModule().curve);
        system->OnAfterLoad(1);
        holders.push_back(holder);
    }
    // As in MakeFullSystems, one untimed frame fills all systems to the cap. It must come before
    // the lifetimes are rewritten, since there are no particles until then.
    ParticleSystem::BeginUpdateAllWithDelta(0.03f);
    ParticleSystem::EndUpdateAll();
    for (GameObject* holder : holders)
    {
        ParticleSystemParticles& ps =
            dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId))->GetParticles();
        const size_t count = ps.GetCount();
        // Newly born particles would all have the same age and read the same spot of each curve.
        // This spreads them evenly: with 1,250 particles the first has 99.96% of its life left and
        // the last 0.04%. The half keeps both ends off exactly 0 and 1.
        for (size_t i = 0; i < count; ++i)
            ps.lifetime[i] = kLife * (1.0f - (static_cast<float>(i) + 0.5f) / static_cast<float>(count));
    }
    return holders;
}

void BM_ParticleLifetimeLooks10K(benchmark::State& state)
{
    StartClasses();
    CreateJobScheduler(2);
    std::vector<GameObject*> holders = MakeLookSystems();
    std::vector<ParticleSystem*> systems;
    size_t total = 0;
    for (GameObject* holder : holders)
    {
        // The casts are done here once, so the timed loop works on plain pointers.
        systems.push_back(dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId)));
        total += systems.back()->GetParticleCount();
    }
    if (total != static_cast<size_t>(kParticles))
        state.SkipWithError("the systems are not full");
    // One entry per system, kept across frames, so storage gained in one frame can serve the next.
    std::vector<ParticleRenderData> data(systems.size());
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAllWithDelta(0.03f);
        ParticleSystem::EndUpdateAll();
        // Render data is read from the particles only after EndUpdateAll, when the frame's step is
        // finished.
        for (size_t s = 0; s < systems.size(); ++s)
        {
            ParticleSystemParticles& ps = systems[s]->GetParticles();
            systems[s]->PrepareRenderData(ps, data[s], 0, ps.GetCount(), false);
            benchmark::DoNotOptimize(data[s].color.data());
            benchmark::DoNotOptimize(data[s].size.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    // Objects first, then the scheduler, then the gravity query, so the systems are gone before
    // what they used during the run.
    for (GameObject* holder : holders)
        DestroyObjectImmediately(holder);
    DestroyJobScheduler();
    SetParticleGravityQuery(nullptr);
}
BENCHMARK(BM_ParticleLifetimeLooks10K)->UseRealTime();

// The least work of the frame above: one structure of arrays per system and branch-free loops
// over it, which the compiler vectorises (its source is built without trapping floating-point
// compares, which changes no result): gravity, ageing, the death test, the position step and
// the age over life; the size curve's cubic; the gradient's 16-bit lookup, blend and tint.
struct PlainParticles
{
    std::vector<float> px, py, pz, vx, vy, vz, life, startLife, baseSize, size, age;
    std::vector<uint32_t> baseColor, color;

    // The starting values are white, size 1 and lifetimes spread by the formula of
    // MakeLookSystems, so both benchmarks read the curves at the same ages. White is neutral in
    // PlainTint: 255 * (g + 1) >> 8 gives back g for g from 0 to 255.
    explicit PlainParticles(size_t n)
        : px(n), py(n), pz(n), vx(n), vy(n, 0.0f), vz(n, 5.0f), life(n), startLife(n, kLife), baseSize(n, 1.0f),
          size(n), age(n), baseColor(n, 0xFFFFFFFFu), color(n)
    {
        for (size_t i = 0; i < n; ++i)
            life[i] = kLife * (1.0f - (static_cast<float>(i) + 0.5f) / static_cast<float>(n));
    }
};

// The curve and gradient in the form the loops need. Three keys make two segments, so each choice
// is a single comparison with the middle time.
struct PlainLooks
{
    uint32_t colorTimes[3], alphaTimes[3];
    // The + 1 lets the weight reach 256 at a segment's end. For a length of 20000 the step is 838
    // + 1 = 839, and 839 * 20000 >> 16 = 256, while 838 would stop at 255 and never quite reach
    // the next key.
    uint32_t colorSteps[2], alphaSteps[2]; // 2^24 / segment length + 1
    uint32_t rgb[3];
    uint8_t alpha[3];
    // Coefficients for each segment, highest power first, in time measured from that segment's
    // start.
    float cubic[2][4];
    float split;
};

// Blends four channels with two multiplications per colour, two channels at a time in 16-bit
// lanes. The weights add up to 256, so a lane holds at most 255 * 256 = 65280 and can't carry into
// its neighbour. The masks after the shift remove fraction bits that slid down from the upper
// lane. w must not exceed 256, or 256 - w wraps. Blending 0 with 255 at w = 128 gives 127.
inline uint32_t PlainBlend(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t rb = ((a & 0x00FF00FFu) * (256u - w) + (b & 0x00FF00FFu) * w) >> 8;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256u - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8;
    return (rb & 0x00FF00FFu) | ((ga & 0x00FF00FFu) << 8);
}

// Multiplies channel by channel. Adding 1 to g makes 255 an exact identity, c * 256 >> 8 = c,
// without a division by 255. For example, 200 tinted by 127 gives 200 * 128 >> 8 = 100.
inline uint32_t PlainTint(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((c >> s) & 0xFFu) * (((g >> s) & 0xFFu) + 1u)) >> 8) << s;
    return out;
}

// A segment's blend weight: step * (u - start) is at most 2^24 + the segment's length, so 32
// bits hold it.
inline uint32_t PlainWeight(uint32_t step, uint32_t u, uint32_t start)
{
    // u must not be below start, or the unsigned difference wraps. Halfway through a segment of
    // 20000, 839 * 10000 >> 16 = 128. The cap holds the weight to the range PlainBlend accepts.
    return std::min<uint32_t>((step * (u - start)) >> 16, 256u);
}

// Gravity, ageing, the death test, the position step and the age over life.
void PlainMotion(float* __restrict px, float* __restrict py, float* __restrict pz, const float* __restrict vx,
                 float* __restrict vy, const float* __restrict vz, float* __restrict lives,
                 const float* __restrict starts, float* __restrict ages, size_t n, float dt)
{
    const float g = kGravityY * dt;
    for (size_t i = 0; i < n; ++i)
    {
        // Velocity is updated first and the position step below uses the new value, so swapping
        // the two would change the path.
        const float velocityY = vy[i] + g;
        vy[i] = velocityY;
        const float start = starts[i];
        const float aged = lives[i] - dt;
        // A particle past its end restarts with a full life instead of being removed. The count
        // stays at n and the loop needs no branch.
        const float life = aged < 0.0f ? start : aged;
        lives[i] = life;
        px[i] += vx[i] * dt;
        py[i] += velocityY * dt;
        pz[i] += vz[i] * dt;
        // Runs from 0 at birth to 1 at the end: 25,000 s left of 100,000 gives 0.75. It is taken
        // after the restart above, so a restarted particle has age 0. Start lifetimes must not be
        // zero.
        ages[i] = (start - life) / start;
    }
}

// PlainMotion has to run first, because it writes the ages that the size loop and then the colour
// loop read. Keeping the loops apart leaves each one simple enough to vectorise.
void PlainFrame(PlainParticles& p, const PlainLooks& looks, float dt)
{
    const size_t n = p.life.size();
    PlainMotion(p.px.data(), p.py.data(), p.pz.data(), p.vx.data(), p.vy.data(), p.vz.data(), p.life.data(),
                p.startLife.data(), p.age.data(), n, dt);
    const float* __restrict ages = p.age.data();
    const float* __restrict baseSizes = p.baseSize.data();
    float* __restrict sizes = p.size.data();
    const uint32_t* __restrict baseColors = p.baseColor.data();
    uint32_t* __restrict colors = p.color.data();
    // The looks' constants in registers, so the loops read nothing but the particles.
    const float split = looks.split;
    const float c00 = looks.cubic[0][0], c01 = looks.cubic[0][1], c02 = looks.cubic[0][2], c03 = looks.cubic[0][3];
    const float c10 = looks.cubic[1][0], c11 = looks.cubic[1][1], c12 = looks.cubic[1][2], c13 = looks.cubic[1][3];
    const uint32_t colorSplit = looks.colorTimes[1], alphaSplit = looks.alphaTimes[1];
    const uint32_t colorStart0 = looks.colorTimes[0], alphaStart0 = looks.alphaTimes[0];
    const uint32_t colorStep0 = looks.colorSteps[0], colorStep1 = looks.colorSteps[1];
    const uint32_t alphaStep0 = looks.alphaSteps[0], alphaStep1 = looks.alphaSteps[1];
    const uint32_t rgb0 = looks.rgb[0], rgb1 = looks.rgb[1], rgb2 = looks.rgb[2];
    const uint32_t alpha0 = looks.alpha[0], alpha1 = looks.alpha[1], alpha2 = looks.alpha[2];
    for (size_t i = 0; i < n; ++i)
    {
        const float t = ages[i];
        // Picks the segment and moves time to its start. With a split of 0.5, an age of 0.75 uses
        // the second cubic at x = 0.25, while an age equal to the split stays in the first.
        const bool first = t <= split;
        const float x = first ? t : t - split;
        const float s0 = first ? c00 : c10;
        const float s1 = first ? c01 : c11;
        const float s2 = first ? c02 : c12;
        const float s3 = first ? c03 : c13;
        // The cubic is evaluated by nested multiplication. The lower bound stops a result just
        // under zero, possible near the last key where size ends at 0, from giving a negative
        // size.
        sizes[i] = baseSizes[i] * std::max(((s0 * x + s1) * x + s2) * x + s3, 0.0f);
    }
    for (size_t i = 0; i < n; ++i)
    {
        const float clamped = std::min(std::max(ages[i], 0.0f), 1.0f);
        // Rounds to the nearest 16-bit time: 0.5 becomes 32768. The clamp above keeps the value
        // between 0 and 65535, so going through int32_t is exact, and a signed conversion suits
        // vector instructions.
        const auto u = static_cast<uint32_t>(static_cast<int32_t>(clamped * 65535.0f + 0.5f));
        // A time equal to the middle key counts as the first segment, where the weight is 256 and
        // the blend gives exactly the middle colour.
        const bool late = u > colorSplit;
        const uint32_t cw = PlainWeight(late ? colorStep1 : colorStep0, u, late ? colorSplit : colorStart0);
        const uint32_t from = late ? rgb1 : rgb0;
        const uint32_t to = late ? rgb2 : rgb1;
        const bool lateAlpha = u > alphaSplit;
        const uint32_t aw = PlainWeight(lateAlpha ? alphaStep1 : alphaStep0, u, lateAlpha ? alphaSplit : alphaStart0);
        const uint32_t a0 = lateAlpha ? alpha1 : alpha0;
        const uint32_t a1 = lateAlpha ? alpha2 : alpha1;
        // Works for falling alpha too, through unsigned wrap-around. From 255 to 0 at aw = 128 the
        // sum is 2^24 + 127, and the shift by 24 in the next line drops the extra bit and leaves
        // 127. Used without that shift, alpha would need masking.
        const uint32_t alpha = a0 + ((aw * (a1 - a0)) >> 8);
        // PlainBlend's top byte is discarded, because alpha has its own times and was computed
        // separately.
        const uint32_t tint = (PlainBlend(from, to, cw) & 0x00FFFFFFu) | (alpha << 24);
        colors[i] = PlainTint(baseColors[i], tint);
    }
}

// Runs all systems on the calling thread with no scheduler. The frame is split into the same 8
// sets of 1,250 particles as the engine's.
void BM_PlainLifetimeLooks10K(benchmark::State& state)
{
    std::vector<PlainParticles> systems;
    for (int i = 0; i < kSystems; ++i)
        systems.emplace_back(static_cast<size_t>(kParticles / kSystems));
    MinMaxCurve sizeCurve;
    FillLookSize(sizeCurve);
    // The colours hold red in the lowest byte: 0x0028C8FF is 255, 200, 40, the middle key of
    // FillLookGradient. Alpha sits in its own array, since it is looked up separately.
    PlainLooks looks{{0, 20000, 65535}, {0, 8000, 65535}, {}, {}, {0x000040FFu, 0x0028C8FFu, 0x00282828u}, {0, 255, 0},
                     {}, 0};
    for (int k = 0; k < 2; ++k)
    {
        looks.colorSteps[k] = (1u << 24) / (looks.colorTimes[k + 1] - looks.colorTimes[k]) + 1u;
        looks.alphaSteps[k] = (1u << 24) / (looks.alphaTimes[k + 1] - looks.alphaTimes[k]) + 1u;
    }
    // Copies two segments of four floats. This relies on the optimised curve storing its
    // coefficients in the order PlainFrame reads them.
    std::memcpy(looks.cubic, sizeCurve.upper.segments, sizeof(looks.cubic));
    looks.split = sizeCurve.upper.split;
    for (auto _ : state)
    {
        for (PlainParticles& p : systems)
        {
            // Uses the same 0.03 s step as the engine's frame.
            PlainFrame(p, looks, 0.03f);
            benchmark::DoNotOptimize(p.color.data());
            benchmark::DoNotOptimize(p.size.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainLifetimeLooks10K);
} // namespace


