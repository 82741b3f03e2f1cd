/*
 * The array is in one of two states, told apart by m_Referred: non-null means the items are
 * referred to, null means they are in m_Owned. While it refers, m_Owned stays empty. Const members
 * read whichever state is current. Changing members first leave the referred state, through Own
 * when the old items still matter and through Release when they are about to be replaced, which
 * saves a useless copy.
 */
#pragma once
// An array of plain records that either owns its items or refers to items it does not own:
// the bytes of a resource image, which lives as long as the persistent manager's entry for
// its file and so outlasts every object read from it. Reading never copies; the first
// change (or mutable access) copies referred items into memory of the array's own, so the
// image itself is never written.
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

template <class T>
class InPlaceArray
{
    // Referred items are raw bytes viewed as T with no constructor run, and that only works for
    // plain records.
    static_assert(std::is_trivially_copyable_v<T>, "only plain records can be referred to in place");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;

    InPlaceArray() = default;
    explicit InPlaceArray(size_t count) : m_Owned(count) {}
    InPlaceArray(size_t count, const T& value) : m_Owned(count, value) {}
    InPlaceArray(std::initializer_list<T> items) : m_Owned(items) {}
    // The second template parameter drops this overload for types that cannot be dereferenced.
    // InPlaceArray<int>(3, 7) therefore means three items of value 7 and not a range from 3 to 7.
    template <class Iterator, class = decltype(*std::declval<Iterator>())>
    InPlaceArray(Iterator first, Iterator last) : m_Owned(first, last)
    {
    }
    InPlaceArray(const std::vector<T>& items) : m_Owned(items) {}
    InPlaceArray(std::vector<T>&& items) : m_Owned(std::move(items)) {}
    // Copying a referred array copies the pointer and not the items, so both arrays then refer to
    // the same memory, and each makes its own copy only when it is changed.
    InPlaceArray(const InPlaceArray&) = default;
    InPlaceArray& operator=(const InPlaceArray&) = default;
    InPlaceArray(InPlaceArray&& other) noexcept
        : m_Owned(std::move(other.m_Owned)), m_Referred(other.m_Referred), m_ReferredSize(other.m_ReferredSize)
    {
        // The source must drop its reference, or it would still show the items after being moved
        // from.
        other.m_Referred = nullptr;
        other.m_ReferredSize = 0;
    }
    InPlaceArray& operator=(InPlaceArray&& other) noexcept
    {
        if (this != &other)
        {
            m_Owned = std::move(other.m_Owned);
            m_Referred = other.m_Referred;
            m_ReferredSize = other.m_ReferredSize;
            other.m_Referred = nullptr;
            other.m_ReferredSize = 0;
        }
        return *this;
    }
    InPlaceArray& operator=(std::initializer_list<T> items)
    {
        // Nothing is copied out first, since the old items are replaced anyway.
        Release();
        m_Owned.assign(items);
        return *this;
    }
    InPlaceArray& operator=(const std::vector<T>& items)
    {
        Release();
        m_Owned = items;
        return *this;
    }

    // Refers to count items at items without copying or owning them; what the array owned is
    // freed. The items must outlive the array's use of them.
    void Refer(const T* items, size_t count)
    {
        std::vector<T>().swap(m_Owned);
        // A count of 0 leaves the array in the owned state with no items, so IsReferred is then
        // false even if a pointer was passed.
        m_Referred = count != 0 ? items : nullptr;
        m_ReferredSize = count != 0 ? count : 0;
    }
    bool IsReferred() const { return m_Referred != nullptr; }

    size_t size() const { return m_Referred ? m_ReferredSize : m_Owned.size(); }
    bool empty() const { return size() == 0; }
    // Reports no spare room while referring, because an append has to copy the items first.
    size_t capacity() const { return m_Referred ? m_ReferredSize : m_Owned.capacity(); }

    const T* data() const { return m_Referred ? m_Referred : m_Owned.data(); }
    // On a non-const array even a plain read comes through here and copies referred items; begin,
    // end, operator[], front and back do the same. Read through a const reference, or cbegin and
    // cend, to keep the reference.
    T* data()
    {
        Own();
        return m_Owned.data();
    }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T& operator[](size_t i) const { return data()[i]; }
    T& operator[](size_t i) { return data()[i]; }
    const T& front() const { return data()[0]; }
    T& front() { return data()[0]; }
    const T& back() const { return data()[size() - 1]; }
    T& back() { return data()[size() - 1]; }

    void clear()
    {
        // Drops a reference without copying. Owned capacity is kept for reuse.
        Release();
        m_Owned.clear();
    }
    void resize(size_t count)
    {
        // Existing items must survive a resize, so they are copied in before the vector changes
        // size.
        Own();
        m_Owned.resize(count);
    }
    void resize(size_t count, const T& value)
    {
        Own();
        m_Owned.resize(count, value);
    }
    void reserve(size_t count)
    {
        Own();
        m_Owned.reserve(count);
    }
    void shrink_to_fit()
    {
        // Referred items have no spare capacity to give back, and calling Own here would allocate
        // memory instead of saving it.
        if (!m_Referred)
            m_Owned.shrink_to_fit();
    }
    void push_back(const T& value)
    {
        // With 3 referred items, Own copies the 3 and the append makes 4 in m_Owned; the referred
        // memory still holds 3.
        Own();
        m_Owned.push_back(value);
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        Own();
        return m_Owned.emplace_back(std::forward<Args>(args)...);
    }
    void pop_back()
    {
        Own();
        m_Owned.pop_back();
    }
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        Release();
        m_Owned.assign(first, last);
    }
    void assign(size_t count, const T& value)
    {
        Release();
        m_Owned.assign(count, value);
    }
    T* insert(const T* position, const T& value)
    {
        const size_t at = static_cast<size_t>(position - data());
        Own();
        return &*m_Owned.insert(m_Owned.begin() + static_cast<ptrdiff_t>(at), value);
    }
    T* insert(const T* position, size_t count, const T& value)
    {
        const size_t at = static_cast<size_t>(position - data());
        Own();
        m_Owned.insert(m_Owned.begin() + static_cast<ptrdiff_t>(at), count, value);
        // The result is rebuilt from the index because the insertion may have moved the vector's
        // storage.
        return m_Owned.data() + at;
    }
    template <class Iterator, class = decltype(*std::declval<Iterator>())>
    T* insert(const T* position, Iterator first, Iterator last)
    {
        const size_t at = static_cast<size_t>(position - data());
        Own();
        m_Owned.insert(m_Owned.begin() + static_cast<ptrdiff_t>(at), first, last);
        return m_Owned.data() + at;
    }
    T* erase(const T* position) { return erase(position, position + 1); }
    T* erase(const T* first, const T* last)
    {
        const size_t from = static_cast<size_t>(first - data());
        const size_t to = static_cast<size_t>(last - data());
        Own();
        m_Owned.erase(m_Owned.begin() + static_cast<ptrdiff_t>(from), m_Owned.begin() + static_cast<ptrdiff_t>(to));
        return m_Owned.data() + from;
    }
    void swap(InPlaceArray& other) noexcept
    {
        m_Owned.swap(other.m_Owned);
        std::swap(m_Referred, other.m_Referred);
        std::swap(m_ReferredSize, other.m_ReferredSize);
    }

    // Copies in either state and leaves this array's reference in place.
    std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

    friend bool operator==(const InPlaceArray& a, const InPlaceArray& b)
    {
        if (a.size() != b.size())
            return false;
        // Both sides are const, so comparing never turns referred items into owned ones.
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

private:
    // Referred items become items of the array's own.
    void Own()
    {
        if (!m_Referred)
            return;
        // The copy is complete before any member changes, so if the allocation throws, the array
        // still refers to its items.
        std::vector<T> copy(m_Referred, m_Referred + m_ReferredSize);
        m_Owned.swap(copy);
        m_Referred = nullptr;
        m_ReferredSize = 0;
    }
    // Only forgets the reference. The items belong to someone else and are not freed, and m_Owned
    // is left for the caller to fill or clear.
    void Release()
    {
        m_Referred = nullptr;
        m_ReferredSize = 0;
    }

    std::vector<T> m_Owned;
    const T* m_Referred = nullptr;
    size_t m_ReferredSize = 0;
};

template <class Item>
struct SerializeTraits<InPlaceArray<Item>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(InPlaceArray<Item>& data, TransferFunction& transfer)
    {
        // The array itself is passed on, with no vector in between, so nothing here forces a copy.
        transfer.TransferSTLArray(data);
    }
};
