#pragma once
// The toolkit's pooled objects: the rich-text engine's poolable base, and a small typed pool
// that keeps released objects for reuse and owns them. Main thread only.
#include <memory>
#include <vector>

#include "game/rich-text/core/ObjectPool.h"

namespace XUI
{
// The rich-text engine's poolable base: told when it is taken from and given back to a pool.
using PoolableObject = MarkupEngine::PoolableObject;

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
