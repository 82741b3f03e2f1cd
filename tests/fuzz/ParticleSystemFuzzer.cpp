// Bytes read as a stored ParticleSystem (the demo's systems are the seeds): the read never
// crashes, every consistency check holds afterwards, the system writes back and reads again,
// and a few update steps run on what was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Loads the input as a particle system, checks that its settings ended up inside their limits,
// then stores it, loads the result into a second system and checks that one too. The second system
// alone is simulated, for a few frames under reduced limits. A failed check aborts the process,
// which is how a broken limit becomes a reported crash. Both systems are made and destroyed for
// each input, while the class registration happens once.
void Require(bool holds)
{
    if (!holds)
        std::abort();
}

// Both ends are included. NaN fails the comparisons, so it counts as outside the range.
bool Within(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

// Runs after each read, on the values the read left behind. The one-sided comparisons reject NaN
// too, but many of them let infinity through.
void CheckClamps(ParticleSystem& system)
{
    const ParticleSystemSettings& settings = system.GetSettings();
    Require(Within(settings.lengthInSec, 0.1f, 100000.0f));
    Require(settings.startDelay >= 0.0f);
    Require(settings.speed >= 0.0f);
    const InitialModule& initial = system.GetInitialModule();
    Require(Within(initial.startLifetime.scalar, 0.05f, 100000.0f));
    Require(initial.startSize.scalar >= 0.0f);
    Require(initial.maxNumParticles >= 0 && initial.maxNumParticles <= InitialModule::kParticleLimit);
    const ShapeModule& shape = system.GetShapeModule();
    Require(shape.type >= 0 && shape.type <= 9);
    Require(shape.radius >= 0.01f && Within(shape.angle, 0.0f, 90.0f) && shape.length >= 0.0f);
    Require(shape.boxX >= 0.0f && shape.boxY >= 0.0f && shape.boxZ >= 0.0f);
    Require(shape.placementMode >= 0 && shape.placementMode <= 2);
    const EmissionData& emission = system.GetEmissionModule().data;
    Require(emission.rate.scalar >= 0.0f);
    // The stored count is not itself checked, so the loop stops at four entries; a negative count
    // checks none.
    for (int i = 0; i < std::min<int>(emission.burstCount, 4); ++i)
        Require(emission.burstTime[i] >= 0.0f);
    const UVModule& uv = system.GetUVModule();
    Require(uv.tilesX >= 1 && uv.tilesY >= 1 && uv.animationType >= 0 && uv.animationType <= 1);
    // The row limit depends on the tile count: with tilesY at 1, only row 0 passes.
    Require(uv.rowIndex >= 0 && uv.rowIndex < uv.tilesY && uv.cycles >= 1.0f);
    Require(Within(uv.frameOverTime.scalar, 0.0f, 1.0f));
    const ClampVelocityModule& clamp = system.GetClampVelocityModule();
    Require(Within(clamp.dampen, 0.0f, 1.0f));
    Require(clamp.x.scalar >= 0.0f && clamp.y.scalar >= 0.0f && clamp.z.scalar >= 0.0f && clamp.magnitude.scalar >= 0.0f);
    const CollisionModule& collision = system.GetCollisionModule();
    Require(Within(collision.dampen, 0.0f, 1.0f) && Within(collision.bounce, 0.0f, 2.0f));
    Require(Within(collision.energyLossOnCollision, 0.0f, 1.0f) && collision.particleRadius >= 0.01f);
    // The lower end must stay at least 0.001 below the upper one, so equal ends fail.
    for (const SpeedRange* range : {&system.GetSizeBySpeedModule().range, &system.GetColorBySpeedModule().range})
        Require(range->x <= range->y - 0.001f);
    // The same gap, written as a sum instead of a difference. Float rounding can make the two
    // forms disagree at the boundary, so they are not interchangeable.
    const SpeedRange& rotation = system.GetRotationBySpeedModule().range;
    Require(rotation.y >= rotation.x + 0.001f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartClassSystem([] {
            CreatePersistentManager();
            RegisterSceneClasses();
            RegisterParticleClasses();
        });
        return true;
    }();
    (void)started;
    auto* system = static_cast<ParticleSystem*>(ProduceObject(ParticleSystem::kClassId, 0, 40, kCreateObjectDefault));
    MemoryCacheReader source(data, size);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size);
    // Input that ends early is not rejected here; the limits must hold whatever the read managed
    // to fill in.
    system->VirtualRead(transfer);
    transfer.GetReader().End();
    CheckClamps(*system);

    // Written back and read again, every clamp still holds.
    MemoryStreamBytes bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(sink);
        system->VirtualWrite(write);
        // Finishes the writer before the block closes, so the bytes are complete when their size
        // is taken for the second read.
        write.GetWriter().Finish();
    }
    auto* again = static_cast<ParticleSystem*>(ProduceObject(ParticleSystem::kClassId, 0, 40, kCreateObjectDefault));
    MemoryCacheReader second(bytes);
    BinaryReadTransfer reread(0);
    reread.GetReader().InitRead(second, 0, bytes.size());
    again->VirtualRead(reread);
    reread.GetReader().End();
    CheckClamps(*again);

    // A few frames of what was read (the limit kept small so that inputs stay quick).
    again->GetInitialModule().maxNumParticles = std::min(again->GetInitialModule().maxNumParticles, 2000);
    // The checks above give speed no upper limit, so a stored 1e30 would pass them; here it
    // becomes 100.
    again->GetSettings().speed = std::min(again->GetSettings().speed, 100.0f);
    // Set by hand, so that the updates do not depend on the play state that was stored.
    again->GetState().playing = true;
    for (int frame = 0; frame < 4; ++frame)
        again->Update(again->GetParticles(), false, false, 0, 0.05f);
    // Matches the cap of 2000 set before the updates; the two numbers must change together.
    Require(again->GetParticleCount() <= 2000);
    DestroyObjectNoChecks(system);
    DestroyObjectNoChecks(again);
    return 0;
}
