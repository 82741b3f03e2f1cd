// The particle buffer: optional arrays, copying and swapping, appending, adopted storage.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace ParticleBufferTests
{
// The values follow from the index, so a test can tell which particle a slot came from after a
// copy or an append: index 4 gives position (4, 0, 0), seed 104, lifetime 5. The two optional
// arrays are written just when in use, because they have no elements otherwise and indexing them
// would run past their end.
void Fill(ParticleSystemParticles& ps)
{
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        const float f = static_cast<float>(i);
        ps.position[i] = Vector3f(f, 0, 0);
        ps.velocity[i] = Vector3f(0, f, 0);
        ps.animatedVelocity[i] = Vector3f(0, 0, f);
        ps.rotation[i] = f;
        ps.size[i] = f + 0.5f;
        ps.color[i] = ColorRGBA32(static_cast<uint8_t>(i), 0, 0, 255);
        ps.randomSeed[i] = static_cast<uint32_t>(100 + i);
        ps.lifetime[i] = f + 1.0f;
        ps.startLifetime[i] = f + 2.0f;
        if (ps.UsesRotationalSpeed())
            ps.rotationalSpeed[i] = -f;
        if (ps.UsesAxisOfRotation())
            ps.axisOfRotation[i] = Vector3f(f, f, f);
    }
}
} // namespace ParticleBufferTests

using namespace ParticleBufferTests;

TEST(ParticleBufferTest, OptionalArraysStayEmptyUntilEnabled)
{
    ParticleSystemParticles ps;
    EXPECT_EQ(ps.GetCount(), 0u);
    EXPECT_FALSE(ps.UsesAxisOfRotation());
    EXPECT_EQ(ps.GetAccumulatorCount(), 0);
    ps.Resize(5);
    EXPECT_EQ(ps.rotationalSpeed.size(), 0u) << "rotational speed is not kept while unused";
    EXPECT_EQ(ps.axisOfRotation.size(), 0u);

    // Enabling the axis after the resize has to bring the array up to the present five particles
    // and give them the default axis (0, 1, 0).
    ps.EnableAxisOfRotation();
    ASSERT_EQ(ps.axisOfRotation.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ps.axisOfRotation[i], Vector3f(0, 1, 0));
    ps.EnableRotationalSpeed();
    ps.SetAccumulatorCount(2);
    ps.Resize(7);
    EXPECT_EQ(ps.rotationalSpeed.size(), 7u);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 7u);
    EXPECT_EQ(ps.emitAccumulator[0][4], 0.0f);
    // Lowering the count does not shrink the array above it: emitAccumulator[1] keeps its seven
    // elements while the particle count goes to nine, so its size must not be read as the particle
    // count.
    ps.SetAccumulatorCount(1);
    ps.Resize(9);
    EXPECT_EQ(ps.emitAccumulator[1].size(), 7u) << "arrays above the count are no longer kept in step";

    ps.SetCollisionEventsEnabled(true);
    ps.collisionEvents[0].push_back(ParticleCollisionEvent{});
    ps.SetCollisionEventsEnabled(false);
    EXPECT_TRUE(ps.collisionEvents[0].empty());
    EXPECT_EQ(ParticleSystemParticles::GetMaxBytesPerParticle(), 84u);
}

TEST(ParticleBufferTest, RemovingCopiesTheLastParticleIntoTheGap)
{
    ParticleSystemParticles ps;
    ps.EnableRotationalSpeed();
    ps.Resize(5);
    Fill(ps);
    // Removal is copy, then shrink. The copy has to come first, since slot 4 is gone once the
    // count is 4. Order is not preserved: particle 4 now sits at index 2.
    ps.CopyParticle(2, 4);
    ps.Resize(4);
    EXPECT_EQ(ps.position[2], Vector3f(4, 0, 0));
    EXPECT_EQ(ps.rotationalSpeed[2], -4.0f);
    EXPECT_EQ(ps.randomSeed[2], 104u);

    // The last particle copied onto itself.
    ps.CopyParticle(3, 3);
    ps.Resize(3);
    EXPECT_EQ(ps.GetCount(), 3u);

    // Fill gave the first two particles the lifetimes 1 and 2, so the swap shows as 2 and 1.
    ps.SwapParticles(0, 1);
    EXPECT_EQ(ps.lifetime[0], 2.0f);
    EXPECT_EQ(ps.lifetime[1], 1.0f);
}

TEST(ParticleBufferTest, AppendingTheSecondaryBufferAndAdoptingAView)
{
    ParticleSystemParticles main;
    main.EnableAxisOfRotation();
    main.Resize(2);
    Fill(main);
    ParticleSystemParticles secondary;
    secondary.Resize(3);
    Fill(secondary);
    // The room is made before the append, and the argument 2 is the slot where the secondary
    // particles begin. Secondary particle 2 therefore lands in main slot 4.
    main.Resize(5);
    main.AppendFrom(secondary, 2, true, false);
    EXPECT_EQ(main.position[4], Vector3f(2, 0, 0));
    EXPECT_EQ(main.axisOfRotation[3], Vector3f(0, 0, 1)) << "particles without an axis receive the start axis";

    // A view over one block in the order the renderer expects.
    const size_t capacity = 8;
    // 21 floats are 84 bytes, the maximum per particle with every optional array in use, so the
    // block is large enough whatever is enabled.
    std::vector<float> block(capacity * 21, -1.0f);
    main.AdoptStorage(block.data(), capacity);
    EXPECT_EQ(main.GetCount(), 5u);
    EXPECT_EQ(static_cast<void*>(main.position.data()), static_cast<void*>(block.data()));
    // Three vector arrays come first, 3 * 3 = 9 floats per particle, which puts rotation at 9 *
    // capacity. Size follows directly at 10, and five slices of one float each, size included,
    // lead to the axis at 15.
    EXPECT_EQ(static_cast<void*>(main.rotation.data()), static_cast<void*>(block.data() + 9 * capacity));
    EXPECT_EQ(static_cast<void*>(main.size.data()), static_cast<void*>(block.data() + 10 * capacity))
        << "no rotational speed slice while it is unused";
    EXPECT_EQ(static_cast<void*>(main.axisOfRotation.data()), static_cast<void*>(block.data() + 15 * capacity));
    main.position[0] = Vector3f(7, 8, 9);
    EXPECT_EQ(block[0], 7.0f);
    // Outgrowing the block leaves it alone and goes back to owned storage.
    main.Resize(capacity + 1);
    // Nine particles do not fit a block of eight. The values, including the position written
    // through the view, have to be carried over to the new storage.
    EXPECT_NE(static_cast<void*>(main.position.data()), static_cast<void*>(block.data()));
    EXPECT_EQ(main.position[0], Vector3f(7, 8, 9));
}

TEST(ParticleBufferTest, EveryArrayIsChargedToTheDynamicArrayLabel)
{
    ParticleSystemParticles ps;
    ps.EnableAxisOfRotation();
    ps.EnableRotationalSpeed();
    ps.SetAccumulatorCount(2);
    ps.Resize(3);
    // The lambda holds a reference and reads the labels when called, so the same call serves
    // before and after the storage changes.
    const auto labels = [&ps] {
        return std::vector<MemoryLabel>{
            ps.position.StorageLabel(),       ps.velocity.StorageLabel(),          ps.animatedVelocity.StorageLabel(),
            ps.axisOfRotation.StorageLabel(), ps.rotation.StorageLabel(),          ps.rotationalSpeed.StorageLabel(),
            ps.size.StorageLabel(),           ps.color.StorageLabel(),             ps.randomSeed.StorageLabel(),
            ps.lifetime.StorageLabel(),       ps.startLifetime.StorageLabel(),     ps.emitAccumulator[0].StorageLabel(),
            ps.emitAccumulator[1].StorageLabel()};
    };
    // Thirteen entries: eleven particle arrays and two accumulators. The parentheses matter, as
    // braces would build a list of the two values 13 and 58.
    const std::vector<MemoryLabel> dynamicArray(13, 58);
    EXPECT_STREQ(GetMemoryLabelName(58), "DynamicArray");
    EXPECT_EQ(labels(), dynamicArray);

    // Adopting a view and outgrowing it again keeps the label of the owned storage.
    std::vector<float> block(2 * 21, 0.0f);
    // The count goes down to two first so that the particles fit the block about to be adopted.
    ps.Resize(2);
    ps.AdoptStorage(block.data(), 2);
    ps.Resize(4);
    EXPECT_EQ(labels(), dynamicArray);
}
