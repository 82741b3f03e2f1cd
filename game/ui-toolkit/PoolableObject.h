#pragma once
// The least of the object pools that the rich-text engine builds on: a poolable base told
// when it is taken from and given back to its pool, and a typed pool that keeps released
// objects for reuse. Pools own their objects. Main thread only.
#include <memory>
#include <vector>

namespace XUI
{
class PoolableObject
{
public:
    virtual ~PoolableObject() = default;
    // Runs when the object is taken from its pool (new or reused).
    virtual void OnAcquire() {}
    // Runs when the object goes back to its pool.
    virtual void OnRelease() {}
};

template <class T> class ObjectPool
{
public:
    T* Acquire()
    {
        T* object;
        if (m_Free.empty())
        {
            m_Owned.push_back(std::make_unique<T>());
            object = m_Owned.back().get();
        }
        else
        {
            object = m_Free.back();
            m_Free.pop_back();
        }
        object->OnAcquire();
        return object;
    }
    // An object given back twice is kept once.
    void Release(T* object)
    {
        if (object == nullptr)
            return;
        for (T* free : m_Free)
            if (free == object)
                return;
        object->OnRelease();
        m_Free.push_back(object);
    }
    size_t FreeCount() const { return m_Free.size(); }

private:
    std::vector<std::unique_ptr<T>> m_Owned;
    std::vector<T*> m_Free;
};
} // namespace XUI
