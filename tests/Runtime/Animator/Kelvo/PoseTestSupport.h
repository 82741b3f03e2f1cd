/*
 * Supplies bookkeeping and comparisons that let tests check ownership and numeric results.
 * Allocations enter a live set and leave it on release, so leaks and stray frees show up as
 * counts. The comparison helpers range from exact equality to tolerance checks that report through
 * gtest.
 */
#pragma once
// Shared by the value-array, skeleton and solver suites: an allocator that counts what it
// hands out and takes back (and checks each block's alignment), and float4 comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace KelvoPoseTests
{
class CountingAllocator final : public Kelvo::memory::Allocator
{
public:
    // Frees what a test left live, so a failed test does not leak on top of it.
    ~CountingAllocator()
    {
        for (void* block : m_Live)
            std::free(block);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Allocations;
        m_LargestAlignment = alignment > m_LargestAlignment ? alignment : m_LargestAlignment;
        // Size and alignment are both raised to at least what 16-byte vectors need: 20 bytes
        // become 32.
        void* block = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
        m_Live.insert(block);
        return block;
    }
    // A pointer outside the live set, such as one released twice, is counted and not freed, so the
    // test can report it instead of corrupting the heap.
    void Deallocate(void* pointer) override
    {
        if (m_Live.erase(pointer))
            std::free(pointer);
        else
            ++m_UnknownFrees;
    }
    size_t Live() const { return m_Live.size(); }
    size_t Allocations() const { return m_Allocations; }
    size_t UnknownFrees() const { return m_UnknownFrees; }
    size_t LargestAlignment() const { return m_LargestAlignment; }

private:
    std::set<void*> m_Live;
    size_t m_Allocations = 0;
    size_t m_LargestAlignment = 0;
    size_t m_UnknownFrees = 0;
};

inline void ExpectFloat4Near(const Kelvo::float4& actual, const Kelvo::float4& expected, float tolerance,
                             const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

// q and -q are one rotation.
inline void ExpectSameRotation(const Kelvo::float4& actual, const Kelvo::float4& expected, float tolerance,
                               const std::string& what)
{
    // Flips actual into the hemisphere of expected, so that the lane-by-lane comparison does not
    // fail on sign alone.
    const float sign = Kelvo::Dot(actual, expected) < 0 ? -1.0f : 1.0f;
    ExpectFloat4Near({actual.x * sign, actual.y * sign, actual.z * sign, actual.w * sign}, expected, tolerance, what);
}

// Exact comparison without tolerance: 0 equals -0, and a NaN lane makes the result false.
inline bool Float4Equal(const Kelvo::float4& a, const Kelvo::float4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

inline bool Finite(const Kelvo::float4& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(a.w);
}
} // namespace KelvoPoseTests
