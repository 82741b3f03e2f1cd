#pragma once
// A list that lives in an object pool: it empties its inner list when it goes back to
// the pool and keeps the list itself for the next use; and the two keyed maps of the same
// pattern (any key, or text keys). The inner storage is scanned by the collector, so it may
// hold managed references.
#include <gc/gc_allocator.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "base/UnicodeText.h"
#include "game/ui-toolkit/PoolableObject.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
// Written in the brackets of a null item.
inline constexpr const char* kNullItemText = "null";

template <class T> class WrappedList : public PoolableObject
{
public:
    using Inner = std::vector<T, traceable_allocator<T>>;

    void OnAcquire() override {}
    void OnRelease() override { m_List.clear(); }

    int32_t get_Count() const { return static_cast<int32_t>(m_List.size()); }
    void Add(T item) { m_List.push_back(item); }
    Inner& get_List() { return m_List; }
    typename Inner::iterator begin() { return m_List.begin(); }
    typename Inner::iterator end() { return m_List.end(); }

    T get_Item(int32_t index) { return m_List[CheckedIndex(index)]; }
    void set_Item(int32_t index, T item) { m_List[CheckedIndex(index)] = item; }

    // "[a],[b],[null]"; the empty string for an empty list. The text is built in a pooled
    // builder, which goes back to its pool also when an item's text raises.
    std::string ToString() const
    {
        MarkupEngine::PooledStringBuilder* builder = MarkupEngine::PooledStringBuilderPool::Take();
        struct GiveBack
        {
            MarkupEngine::PooledStringBuilder* builder;
            ~GiveBack() { builder->Dispose(); }
        } giveBack{builder};
        for (size_t i = 0; i < m_List.size(); ++i)
        {
            builder->Append(u'[');
            const std::string item = ItemText(m_List[i]);
            builder->Append(Utf8ToUtf16(item.data(), item.size()));
            builder->Append(u']');
            if (i + 1 < m_List.size())
                builder->Append(u',');
        }
        const std::u16string& text = MarkupEngine::PooledStringBuilder::Builder(*builder);
        return Utf16ToUtf8(text.data(), text.size());
    }

private:
    size_t CheckedIndex(int32_t index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_List.size())
            tressel::RaiseException(
                "System", "ArgumentOutOfRangeException",
                "Index was out of range. Must be non-negative and less than the size of the collection.");
        return static_cast<size_t>(index);
    }
    static std::string ItemText(const T& item)
    {
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<tressel::Object, std::remove_pointer_t<T>>)
        {
            if (item == nullptr)
                return kNullItemText;
            return tressel::StringToUtf8(MovraEngine::ObjectToString(item));
        }
        else if constexpr (std::is_pointer_v<T>)
            return item == nullptr ? std::string(kNullItemText) : item->ToString();
        else if constexpr (std::is_arithmetic_v<T>)
            return std::to_string(item);
        else
            return item.ToString();
    }

    Inner m_List;
};

// A keyed map that lives in an object pool, emptied when it goes back and kept for the next
// use. Keys compare by value; the errors carry the class library dictionary's messages (a
// missing key raises the core library's base exception: it has no key-not-found class).
template <class K, class V> class WrappedMap : public PoolableObject
{
public:
    using Inner = std::map<K, V, std::less<K>, traceable_allocator<std::pair<const K, V>>>;

    void OnAcquire() override {}
    void OnRelease() override { m_Map.clear(); }

    int32_t get_Count() const { return static_cast<int32_t>(m_Map.size()); }
    Inner& get_Map() { return m_Map; }
    typename Inner::iterator begin() { return m_Map.begin(); }
    typename Inner::iterator end() { return m_Map.end(); }
    bool ContainsKey(const K& key) const { return m_Map.count(key) != 0; }

    // A key that is there already is refused.
    void Add(const K& key, V value)
    {
        if (!m_Map.emplace(key, value).second)
            tressel::RaiseException("System", "ArgumentException", "An item with the same key has already been added.");
    }
    V get_Item(const K& key) const
    {
        auto found = m_Map.find(key);
        if (found == m_Map.end())
            tressel::RaiseException("System.Collections.Generic", "KeyNotFoundException",
                                    "The given key was not present in the dictionary.");
        return found->second;
    }
    // Adds the key or replaces its value.
    void set_Item(const K& key, V value) { m_Map[key] = value; }

private:
    Inner m_Map;
};

// The keyed map of text keys.
template <class V> class WrappedStringMap : public WrappedMap<std::string, V>
{
};
} // namespace XUI
