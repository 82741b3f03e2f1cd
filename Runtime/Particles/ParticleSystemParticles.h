#pragma once
// The particle buffer: parallel arrays of one length, index i of every array belonging to
// particle i. Every step, module and the renderer stream over index ranges of them. The
// optional arrays (axis of rotation, rotational speed, birth accumulators) cost nothing until
// first enabled. A buffer may also be turned into a view of a caller-owned block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/STLAllocator.h"

// One per-particle array: owned storage that grows and never shrinks its capacity, or a view
// of a slice of someone else's block (never freed here).
template <class T>
class ParticleArray
{
public:
    // Owned storage is charged to 58 "DynamicArray".
    static constexpr MemoryLabel kStorageLabel = 58;
    MemoryLabel StorageLabel() const { return m_Owned.get_allocator().GetLabel(); }
    size_t size() const { return m_Size; }
    T* data() { return m_View != nullptr ? m_View : m_Owned.data(); }
    const T* data() const { return m_View != nullptr ? m_View : m_Owned.data(); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }

    void resize(size_t n)
    {
        if (m_View != nullptr)
        {
            if (n <= m_ViewCapacity)
            {
                m_Size = n;
                return;
            }
            // A view that must outgrow its block becomes owned storage again.
            m_Owned.assign(m_View, m_View + m_Size);
            m_View = nullptr;
        }
        if (n > m_Owned.size())
            m_Owned.resize(n);
        m_Size = n;
    }
    void fill(const T& value)
    {
        T* p = data();
        for (size_t i = 0; i < m_Size; ++i)
            p[i] = value;
    }
    void Adopt(T* block, size_t capacity)
    {
        std::vector<T, STLAllocator<T>>(m_Owned.get_allocator()).swap(m_Owned);
        m_View = block;
        m_ViewCapacity = capacity;
        if (m_Size > capacity)
            m_Size = capacity;
    }

private:
    std::vector<T, STLAllocator<T>> m_Owned{STLAllocator<T>(kStorageLabel)};
    T* m_View = nullptr;
    size_t m_ViewCapacity = 0;
    size_t m_Size = 0;
};

// What the world collision records for one contact.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t otherInstanceID;
};

class ParticleSystemParticles
{
public:
    enum { kMaxAccumulators = 2 };

    size_t GetCount() const { return position.size(); }
    void Resize(size_t n);
    void CopyParticle(size_t destination, size_t source);
    void SwapParticles(size_t a, size_t b);
    // Copies every particle of other into this buffer from offset on; this buffer is sized already.
    void AppendFrom(const ParticleSystemParticles& other, size_t offset, bool withAxis, bool withAccumulators);

    void EnableAxisOfRotation();
    void EnableRotationalSpeed();
    void SetAccumulatorCount(int n);
    int GetAccumulatorCount() const { return accumulatorCount; }
    bool UsesAxisOfRotation() const { return usesAxisOfRotation; }
    bool UsesRotationalSpeed() const { return usesRotationalSpeed; }
    void SetCollisionEventsEnabled(bool enabled);
    bool GetCollisionEventsEnabled() const { return collisionEventsEnabled; }

    // Every present array becomes a view of consecutive slices of block, each of capacity
    // values, in the order position, velocity, animatedVelocity, rotation, rotationalSpeed,
    // size, color, randomSeed, lifetime, startLifetime, axisOfRotation, accumulators.
    void AdoptStorage(void* block, size_t capacity);
    // Bytes per particle when every array is present.
    static constexpr size_t GetMaxBytesPerParticle() { return 84; }

    ParticleArray<Vector3f> position;
    ParticleArray<Vector3f> velocity;
    ParticleArray<Vector3f> animatedVelocity;
    ParticleArray<Vector3f> axisOfRotation;
    ParticleArray<float> rotation;
    ParticleArray<float> rotationalSpeed;
    ParticleArray<float> size;
    ParticleArray<ColorRGBA32> color;
    ParticleArray<uint32_t> randomSeed;
    ParticleArray<float> lifetime;
    ParticleArray<float> startLifetime;
    ParticleArray<float> emitAccumulator[kMaxAccumulators];
    std::vector<ParticleCollisionEvent> collisionEvents[2];
    int currentCollisionEvents = 0;

private:
    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool collisionEventsEnabled = false;
    int accumulatorCount = 0;
};

static_assert(4 * sizeof(Vector3f) + 7 * sizeof(float) + sizeof(ColorRGBA32) + sizeof(uint32_t) <=
                  ParticleSystemParticles::GetMaxBytesPerParticle(),
              "the largest particle fits the renderer's scratch size");
