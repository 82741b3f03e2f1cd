#pragma once
// Pools of short-lived managed objects, above all lists: released instances wait on a
// stack and are handed out again, so the steady state allocates nothing. ListPool<T>
// is the one static pool of lists of T, which empties every list given back.
#include <gc/gc_allocator.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace MovraEngine::UI
{
namespace detail
{
void LogAlreadyReleased();

// A new instance of a managed class with its parameterless constructor.
template <class T>
T* CreatePooled()
{
    if constexpr (tressel::detail::ListTraits<T>::value)
        return tressel::NewList<typename tressel::detail::ListTraits<T>::Item>();
    else
    {
        T* object = static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
        if constexpr (requires { object->Construct(); })
            object->Construct();
        return object;
    }
}
} // namespace detail

template <class T>
class ObjectPool
{
public:
    using Action = void (*)(T*);

    explicit ObjectPool(Action getAction = nullptr, Action releaseAction = nullptr)
        : m_GetAction(getAction), m_ReleaseAction(releaseAction)
    {
    }

    int32_t get_countAll() const { return m_CountAll; }
    int32_t get_countInactive() const { return static_cast<int32_t>(m_FreeStack.size()); }
    int32_t get_countActive() const { return m_CountAll - get_countInactive(); }

    T* Get()
    {
        T* instance;
        if (m_FreeStack.empty())
        {
            instance = detail::CreatePooled<T>();
            ++m_CountAll;
        }
        else
        {
            instance = m_FreeStack.back();
            m_FreeStack.pop_back();
        }
        if (m_GetAction != nullptr)
            m_GetAction(instance);
        return instance;
    }

    // An instance already on the free stack, wherever it sits, is refused with an error
    // and stored no second time: two later Gets would otherwise hand it to two users.
    void Release(T* instance)
    {
        if (std::find(m_FreeStack.begin(), m_FreeStack.end(), instance) != m_FreeStack.end())
        {
            detail::LogAlreadyReleased();
            return;
        }
        if (m_ReleaseAction != nullptr)
            m_ReleaseAction(instance);
        m_FreeStack.push_back(instance);
    }

private:
    std::vector<T*, traceable_allocator<T*>> m_FreeStack;
    Action m_GetAction;
    Action m_ReleaseAction;
    int32_t m_CountAll = 0;
};

template <class T>
struct ListPool
{
    static tressel::List<T>* Get() { return Pool().Get(); }
    static void Release(tressel::List<T>* list) { Pool().Release(list); }
    static ObjectPool<tressel::List<T>>& Pool()
    {
        static ObjectPool<tressel::List<T>> pool(nullptr, &Empty);
        return pool;
    }

private:
    static void Empty(tressel::List<T>* list) { tressel::ListClear(list); }
};
} // namespace MovraEngine::UI
