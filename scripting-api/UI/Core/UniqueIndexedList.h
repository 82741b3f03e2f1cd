#pragma once
// A list without duplicates: membership and position in constant time through a map
// from item to index, removal in constant time by moving the last item into the hole
// (so order is not kept; Sort restores one). Both containers live in memory the
// collector scans, so the items may be managed references.
#include <gc/gc_allocator.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"

namespace MovraEngine::UI
{
namespace detail
{
[[noreturn]] void RaiseInsertNotSupported();
[[noreturn]] void RaiseEnumerationNotImplemented();
[[noreturn]] void RaiseIndexOutOfRange();
} // namespace detail

template <class T>
class UniqueIndexedList
{
public:
    using Items = std::vector<T, traceable_allocator<T>>;
    using IndexMap = std::unordered_map<T, int32_t, std::hash<T>, std::equal_to<T>,
                                        traceable_allocator<std::pair<const T, int32_t>>>;

    void Add(T item)
    {
        if (m_IndexOf.count(item) != 0)
            return;
        m_Items.push_back(item);
        Index(item, static_cast<int32_t>(m_Items.size() - 1));
    }

    bool Remove(T item)
    {
        auto found = m_IndexOf.find(item);
        if (found == m_IndexOf.end())
            return false;
        RemoveAt(found->second);
        return true;
    }

    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        Unindex(m_Items[static_cast<size_t>(index)]);
        const size_t last = m_Items.size() - 1;
        if (static_cast<size_t>(index) != last)
        {
            T moved = m_Items[last];
            m_Items[static_cast<size_t>(index)] = moved;
            m_IndexOf[moved] = index;
        }
        m_Items.pop_back();
    }

    void Clear()
    {
        m_Items.clear();
        while (!m_IndexOf.empty())
            Recycle(m_IndexOf.extract(m_IndexOf.begin()));
    }

    bool Contains(T item) const { return m_IndexOf.count(item) != 0; }
    int32_t IndexOf(T item) const
    {
        auto found = m_IndexOf.find(item);
        return found == m_IndexOf.end() ? -1 : found->second;
    }
    int32_t get_Count() const { return static_cast<int32_t>(m_Items.size()); }
    bool get_IsReadOnly() const { return false; }

    void CopyTo(T* array, int32_t arrayLength, int32_t startIndex) const
    {
        if (array == nullptr)
            tressel::RaiseNullReferenceEmpty();
        if (startIndex < 0 || static_cast<int64_t>(startIndex) + get_Count() > arrayLength)
            tressel::RaiseArgumentException("Destination array was not long enough.");
        std::copy(m_Items.begin(), m_Items.end(), array + startIndex);
    }

    T get_Item(int32_t index) const
    {
        CheckIndex(index);
        return m_Items[static_cast<size_t>(index)];
    }

    void set_Item(int32_t index, T value)
    {
        CheckIndex(index);
        T old = m_Items[static_cast<size_t>(index)];
        Unindex(old);
        m_Items[static_cast<size_t>(index)] = value;
        auto found = m_IndexOf.find(value);
        if (found != m_IndexOf.end())
            found->second = index;
        else
            Index(value, index);
    }

    // Removes every item the predicate holds for; the item moved into a hole is tested next.
    template <class Predicate>
    int32_t RemoveAll(Predicate predicate)
    {
        int32_t removed = 0;
        size_t i = 0;
        while (i < m_Items.size())
        {
            if (predicate(m_Items[i]))
            {
                Remove(m_Items[i]);
                ++removed;
            }
            else
                ++i;
        }
        return removed;
    }

    // `comparison` answers negative, zero or positive, as a managed comparison does.
    template <class Comparison>
    void Sort(Comparison comparison)
    {
        std::stable_sort(m_Items.begin(), m_Items.end(),
                         [&](const T& lhs, const T& rhs) { return comparison(lhs, rhs) < 0; });
        for (size_t i = 0; i < m_Items.size(); ++i)
            m_IndexOf[m_Items[i]] = static_cast<int32_t>(i);
    }

    // Positions mean nothing here: refused.
    [[noreturn]] void Insert(int32_t, T) { detail::RaiseInsertNotSupported(); }
    // Callers iterate by index from 0 to Count - 1.
    [[noreturn]] void GetEnumerator() { detail::RaiseEnumerationNotImplemented(); }

private:
    using Node = typename IndexMap::node_type;

    // Map entries are kept for reuse once their item leaves, so a list that is filled and
    // emptied again and again (a rebuild queue, say) stops allocating once it has grown.
    void Index(T item, int32_t index)
    {
        if (m_FreeNodes.empty())
        {
            m_IndexOf.emplace(item, index);
            return;
        }
        Node node = std::move(m_FreeNodes.back());
        m_FreeNodes.pop_back();
        node.key() = item;
        node.mapped() = index;
        m_IndexOf.insert(std::move(node));
    }
    void Unindex(T item)
    {
        auto found = m_IndexOf.find(item);
        if (found != m_IndexOf.end())
            Recycle(m_IndexOf.extract(found));
    }
    void Recycle(Node node)
    {
        node.key() = T(); // holds no item alive
        m_FreeNodes.push_back(std::move(node));
    }

    void CheckIndex(int32_t index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_Items.size())
            detail::RaiseIndexOutOfRange();
    }

    Items m_Items;
    IndexMap m_IndexOf;
    std::vector<Node> m_FreeNodes;
};
} // namespace MovraEngine::UI
