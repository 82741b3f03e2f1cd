#pragma once
// Small helpers shared by the 2D physics units: the angle about Z of a world rotation, the
// rotation about Z by an angle, a component's transform, the transform change flags, and the
// temporary point buffers of shape building.
#include <cmath>
#include <cstddef>
#include <memory>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"

enum Physics2DTransformFlags
{
    kPhysics2DMoved = 1,
    kPhysics2DTurned = 2,
    kPhysics2DScaled = 8,
    kPhysics2DParentChanged = 0x20,
};

inline float Physics2DZAngle(const Quaternionf& q) { return 2.0f * std::atan2(q.z, q.w); }

inline Quaternionf Physics2DZRotation(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

inline Transform* Physics2DTransformOf(Component& component)
{
    GameObject* owner = component.GetGameObject();
    return owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
}

// A temporary array of count items: inside the object while they need under kStackBytes, so a
// short shape builds without touching the heap; from the heap otherwise.
template <class T, size_t kStackBytes = 2000>
class Physics2DTempBuffer
{
public:
    explicit Physics2DTempBuffer(size_t count) : m_Count(count)
    {
        if (count * sizeof(T) >= kStackBytes)
        {
            m_Heap.reset(new T[count]);
            m_Data = m_Heap.get();
        }
        else
            m_Data = m_Inline;
    }
    Physics2DTempBuffer(const Physics2DTempBuffer&) = delete;
    Physics2DTempBuffer& operator=(const Physics2DTempBuffer&) = delete;

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Count; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    bool OnHeap() const { return m_Heap != nullptr; }

private:
    static constexpr size_t kInlineCount = (kStackBytes - 1) / sizeof(T);
    T m_Inline[kInlineCount];
    std::unique_ptr<T[]> m_Heap;
    T* m_Data = nullptr;
    size_t m_Count = 0;
};
