// The particle generator against the Python reference beside this file, its seeding and its
// float and per-particle draws.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "Runtime/Particles/Rand.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

TEST(RandTest, DrawsAndFloatsMatchTheReferenceForEdgeSeeds)
{
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu})
    {
        std::string problem;
        // The script prints the four state words for the seed, then one line per draw with the
        // integer and its float's bits in hex, hence 2001 lines for 2000 draws.
        const std::vector<std::string> lines = ParticleTests::RunPython(
            "tests/Runtime/Particles/fixtures/rand_oracle.py " + std::to_string(seed) + " 2000", false, problem);
        ASSERT_EQ(lines.size(), 2001u) << problem;
        Rand generator(seed);
        unsigned x, y, z, w;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "%x %x %x %x", &x, &y, &z, &w), 4);
        EXPECT_EQ(generator, Rand(x, y, z, w)) << "seed " << seed;
        for (size_t i = 1; i < lines.size(); ++i)
        {
            unsigned draw, floatBits;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%x %x", &draw, &floatBits), 2);
            const uint32_t got = generator.Get();
            ASSERT_EQ(got, draw) << "seed " << seed << " draw " << i;
            // Comparing bits rather than floats makes a difference in the last place, or in the
            // sign of zero, count as a failure.
            ASSERT_EQ(std::bit_cast<uint32_t>(Rand::ToFloat(got)), floatBits) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(RandTest, SeedZeroFloatsAndSaltedDraws)
{
    Rand generator;
    EXPECT_EQ(generator, Rand(0, 1, 0x6C078966u, 0x714ACB3Fu));
    // With x = 0 the shifted x terms vanish, leaving w ^ (w >> 19) as the first draw.
    EXPECT_EQ(generator.Get(), 0x714ACB3Fu ^ (0x714ACB3Fu >> 19));

    EXPECT_EQ(Rand::ToFloat(0x7FFFFFu), 1.0f) << "23 set bits give exactly 1";
    // The nine high bits do not reach the float, which is built from the low 23.
    EXPECT_EQ(Rand::ToFloat(0xFF800000u), 0.0f);
    EXPECT_EQ(Rand::ToByte(0x007F8000u), 0xFF);
    Rand many(12345);
    for (int i = 0; i < 100000; ++i)
    {
        const float f = many.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }

    // The closed form of the salted draw equals a fresh generator's first float.
    for (uint32_t seed : {0u, 7u, 0xFFFFFFF0u})
    {
        const uint32_t salt = 0x96AA4DE3u;
        const uint32_t xs = seed + salt;
        // Jumps from the first state word straight to the fourth. For xs = 0 it yields 1900727103,
        // which is the 0x714ACB3F of the seed 0 state above. Sums and products wrap at 32 bits, as
        // the largest seed plus the salt does.
        const uint32_t ws = 1790253981u * xs + 1900727103u;
        const uint32_t t = xs ^ (xs << 11);
        const uint32_t u = ws ^ (ws >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(Rand::GetSeededFloat(seed, salt), Rand::ToFloat(u)) << seed;
    }
    Rand range(3);
    // The copy draws the same float that Range will use. It weights the lower bound, so a draw of
    // 1 gives 2 and a draw of 0 gives 5.
    Rand copy = range;
    const float r = copy.GetFloat();
    EXPECT_EQ(range.Range(2.0f, 5.0f), r * 2.0f + (1.0f - r) * 5.0f);
}
