#pragma once
// The engine's random generator: 128-bit xorshift with a fixed seeding rule, so that a seed
// always gives the same sequence. Particles take their start values from it and derive every
// per-particle random value from a stored seed plus a salt of the user's own.
#include <bit>
#include <cstdint>

class Rand
{
public:
    // The float just above 2^-23: 23 set bits give exactly 1.0.
    static constexpr float kFloatScale = std::bit_cast<float>(0x34000001u);

    explicit Rand(uint32_t seed = 0) { Seed(seed); }
    // A generator in a given state, as a saved one is restored.
    Rand(uint32_t inX, uint32_t inY, uint32_t inZ, uint32_t inW) : x(inX), y(inY), z(inZ), w(inW) {}

    void Seed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * x + 1u;
        z = 1812433253u * y + 1u;
        w = 1812433253u * z + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1], both ends included.
    float GetFloat() { return ToFloat(Get()); }
    // r·lo + (1 − r)·hi for one draw r.
    float Range(float lo, float hi)
    {
        const float r = GetFloat();
        return r * lo + (1.0f - r) * hi;
    }

    // The float and the byte that one draw gives a particle.
    static float ToFloat(uint32_t draw) { return static_cast<float>(draw & 0x7FFFFFu) * kFloatScale; }
    static uint8_t ToByte(uint32_t draw) { return static_cast<uint8_t>((draw >> 15) & 0xFFu); }

    // The first float of a generator seeded with seed + salt (wrapping).
    static float GetSeededFloat(uint32_t seed, uint32_t salt)
    {
        Rand generator(seed + salt);
        return generator.GetFloat();
    }
    // The first draw of that generator, for users that need a byte from it.
    static uint32_t GetSeededDraw(uint32_t seed, uint32_t salt)
    {
        Rand generator(seed + salt);
        return generator.Get();
    }

    bool operator==(const Rand& other) const = default;

    uint32_t x, y, z, w;
};
