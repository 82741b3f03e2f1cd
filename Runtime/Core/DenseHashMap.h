/*
 * Stores key and value pairs directly in the bucket array, where a bucket's key alone tells
 * whether it is live, empty or erased. An owner first calls set_empty_key, which allocates the
 * table, and set_deleted_key before erasing. Lookups and insertions share FindPosition; an
 * insertion first lets ResizeDelta shrink or grow the table. Erasing just overwrites the bucket
 * and notes that a shrink may be due, which the next insertion or resize acts on. Size changes go
 * through CopyIntoSelf, which rehashes the live entries into a second table and swaps it in, so
 * they invalidate iterators.
 */
#pragma once
// Open-addressing hash map with one dense, power-of-two bucket array and no per-entry
// allocation: the container behind the instance-identifier map, the graphics devices'
// name maps and the particle collision plane cache. Keys are marked free by an "empty"
// key and erased by a "deleted" key, both chosen by the owner and never storable.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "base/Logging.h"

// Robert Jenkins' 32-bit integer mix of the key's low 32 bits; wider keys still compare in full.
struct DenseHashMapIntHash
{
    template <class Key>
    size_t operator()(Key key) const
    {
        // Key must convert to an integer. Keys that differ only above bit 31, such as 1 and
        // 4294967297, start at the same bucket and are told apart by probing.
        uint32_t a = static_cast<uint32_t>(static_cast<uint64_t>(key));
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

template <class Key, class Value, class Hash = DenseHashMapIntHash, class KeyEqual = std::equal_to<Key>,
          class Allocator = std::allocator<std::pair<const Key, Value>>>
class DenseHashMap
{
public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<const Key, Value> value_type;
    typedef size_t size_type;
    typedef Hash hasher;
    typedef KeyEqual key_equal;
    // The allocator may be given for another type; it is rebound to allocate whole buckets.
    typedef typename std::allocator_traits<Allocator>::template rebind_alloc<value_type> allocator_type;

    // Must itself be a power of two, since MinBucketsFor doubles from it and the probe masks rely
    // on the result.
    enum : size_type { kMinBuckets = 32 };

    // Walks the raw bucket array, stepping over empty and erased buckets. It holds plain pointers
    // into the table, so a rebuild or clear leaves it dangling, whereas erasing keeps the array in
    // place and a loop may go on after it.
    template <bool IsConst>
    class IteratorBase
    {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef typename DenseHashMap::value_type value_type;
        typedef std::ptrdiff_t difference_type;
        typedef std::conditional_t<IsConst, const value_type*, value_type*> pointer;
        typedef std::conditional_t<IsConst, const value_type&, value_type&> reference;
        typedef std::conditional_t<IsConst, const DenseHashMap*, DenseHashMap*> MapPointer;

        IteratorBase() = default;
        IteratorBase(MapPointer map, pointer pos, pointer end, bool skip) : m_Map(map), m_Pos(pos), m_End(end)
        {
            // begin asks for skipping because the first bucket may be free; find and end already
            // know their exact position.
            if (skip)
                SkipFree();
        }
        // A mutable iterator converts to a const one.
        template <bool OtherConst, class = std::enable_if_t<IsConst && !OtherConst>>
        IteratorBase(const IteratorBase<OtherConst>& other) : m_Map(other.m_Map), m_Pos(other.m_Pos), m_End(other.m_End)
        {
        }

        reference operator*() const { return *m_Pos; }
        pointer operator->() const { return m_Pos; }
        IteratorBase& operator++()
        {
            ++m_Pos;
            SkipFree();
            return *this;
        }
        IteratorBase operator++(int)
        {
            IteratorBase old(*this);
            ++*this;
            return old;
        }
        friend bool operator==(const IteratorBase& a, const IteratorBase& b) { return a.m_Pos == b.m_Pos; }
        friend bool operator!=(const IteratorBase& a, const IteratorBase& b) { return a.m_Pos != b.m_Pos; }

    private:
        template <bool>
        friend class IteratorBase;
        friend class DenseHashMap;

        void SkipFree()
        {
            // The end test comes first, as m_End lies one past the last bucket and must not be
            // read.
            while (m_Pos != m_End && m_Map->IsFreeBucket(*m_Pos))
                ++m_Pos;
        }

        MapPointer m_Map = nullptr;
        pointer m_Pos = nullptr;
        pointer m_End = nullptr;
    };
    typedef IteratorBase<false> iterator;
    typedef IteratorBase<true> const_iterator;

    // The table is sized for the expected entries now but allocated by set_empty_key.
    explicit DenseHashMap(size_type expectedEntries = 0, const Hash& hash = Hash(), const KeyEqual& equal = KeyEqual(),
                          const Allocator& allocator = Allocator())
        : m_Hash(hash), m_Equal(equal), m_Allocator(allocator), m_BucketCount(MinBucketsFor(expectedEntries, 0))
    {
        // The thresholds follow the planned bucket count even though no table exists yet.
        ResetThresholds();
    }

    DenseHashMap(const DenseHashMap& other)
        : m_Hash(other.m_Hash), m_Equal(other.m_Equal),
          m_Allocator(std::allocator_traits<allocator_type>::select_on_container_copy_construction(other.m_Allocator)),
          m_BucketCount(other.m_BucketCount)
    {
        ResetThresholds();
        CopyKeysFrom(other);
        // The copy is sized for the live entries and leaves erased buckets behind, so its bucket
        // count can be smaller than the source's. A source without a table passes on just its
        // planned size and keys.
        if (other.m_Table)
            CopyFrom(other, 0);
    }

    // The source ends up as a freshly built map: no table and no keys, so it needs set_empty_key
    // again before it can take entries.
    DenseHashMap(DenseHashMap&& other) noexcept
        : m_Hash(other.m_Hash), m_Equal(other.m_Equal), m_Allocator(other.m_Allocator), m_BucketCount(kMinBuckets)
    {
        ResetThresholds();
        swap(other);
    }

    // Taking the argument by value covers copy and move alike; the old contents leave with the
    // parameter when it is destroyed.
    DenseHashMap& operator=(DenseHashMap other)
    {
        swap(other);
        return *this;
    }

    ~DenseHashMap()
    {
        FreeTable();
        // The keys live in raw storage, so they are destroyed by hand, and only when the flag says
        // that one was constructed.
        if (m_UseEmpty)
            DestroyKey(m_EmptyKeyStorage);
        if (m_UseDeleted)
            DestroyKey(m_DeletedKeyStorage);
    }

    // Marks free buckets; set once, before any insertion, and allocates the table.
    bool set_empty_key(const Key& key)
    {
        if (m_UseEmpty)
        {
            ErrorString("DenseHashMap: the empty key is already set");
            return false;
        }
        if (m_UseDeleted && m_Equal(key, m_DeletedKey()))
        {
            ErrorString("DenseHashMap: the empty key must differ from the deleted key");
            return false;
        }
        m_UseEmpty = true;
        // The key has to exist before the allocation, because AllocateTable copies it into each
        // bucket.
        ConstructKey(m_EmptyKeyStorage, key);
        return AllocateTable(m_BucketCount);
    }

    // Marks erased buckets; erasing is refused until it is set.
    bool set_deleted_key(const Key& key)
    {
        if (m_UseEmpty && m_Equal(key, m_EmptyKey()))
        {
            ErrorString("DenseHashMap: the deleted key must differ from the empty key");
            return false;
        }
        // Buckets erased under an earlier deleted key would read as live entries afterwards.
        if (m_NumDeleted > 0 && !CopyIntoSelf(m_BucketCount))
            return false;
        // The old key is destroyed only after the rebuild above, which still needs it to recognise
        // the erased buckets it leaves out.
        if (m_UseDeleted)
            DestroyKey(m_DeletedKeyStorage);
        m_UseDeleted = true;
        ConstructKey(m_DeletedKeyStorage, key);
        return true;
    }

    // Valid once the key has been set.
    const Key& empty_key() const { return m_EmptyKey(); }
    const Key& deleted_key() const { return m_DeletedKey(); }

    // Without a table both pointers are null and the size is 0, so begin equals end.
    iterator begin() { return iterator(this, m_Table, m_Table + TableSize(), true); }
    iterator end() { return iterator(this, m_Table + TableSize(), m_Table + TableSize(), false); }
    const_iterator begin() const { return const_iterator(this, m_Table, m_Table + TableSize(), true); }
    const_iterator end() const { return const_iterator(this, m_Table + TableSize(), m_Table + TableSize(), false); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // m_NumElements still counts erased buckets, so they are taken off here.
    size_type size() const { return m_NumElements - m_NumDeleted; }
    bool empty() const { return size() == 0; }
    size_type bucket_count() const { return m_BucketCount; }
    size_type grow_threshold() const { return m_GrowThreshold; }
    size_type shrink_threshold() const { return m_ShrinkThreshold; }
    size_type num_deleted() const { return m_NumDeleted; }

    iterator find(const Key& key)
    {
        // The size test also keeps a map without a table away from FindPosition. Reserved keys are
        // turned away because they would match free buckets as if those were entries.
        if (size() == 0 || IsReservedKey(key))
            return end();
        const Probe probe = FindPosition(key);
        if (!probe.found)
            return end();
        return iterator(this, m_Table + probe.index, m_Table + m_BucketCount, false);
    }

    const_iterator find(const Key& key) const
    {
        if (size() == 0 || IsReservedKey(key))
            return end();
        const Probe probe = FindPosition(key);
        if (!probe.found)
            return end();
        return const_iterator(this, m_Table + probe.index, m_Table + m_BucketCount, false);
    }

    size_type count(const Key& key) const { return find(key) != end() ? 1 : 0; }

    // Keeps the stored value when the key is present (the flag is then false).
    std::pair<iterator, bool> insert(const value_type& entry)
    {
        if (!CheckStorableKey(entry.first))
            return std::make_pair(end(), false);
        // Runs before the key is looked up, so even inserting a key that is already present can
        // rebuild the table and invalidate iterators.
        ResizeDelta(1, 0);
        if (!m_Table)
        {
            ErrorString("DenseHashMap: no room to insert");
            return std::make_pair(end(), false);
        }
        return InsertNoResize(entry.first, entry.second);
    }

    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return insert(value_type(key, value)); }

    size_type erase(const Key& key)
    {
        if (!m_UseDeleted)
        {
            ErrorString("DenseHashMap: erasing needs a deleted key");
            return 0;
        }
        iterator it = find(key);
        if (it == end())
            return 0;
        // The table is not shrunk here; that waits for the next insertion or resize, so other
        // iterators stay usable.
        MarkDeleted(it.m_Pos);
        return 1;
    }

    void erase(iterator it)
    {
        if (it == end())
            return;
        if (!m_UseDeleted)
        {
            ErrorString("DenseHashMap: erasing needs a deleted key");
            return;
        }
        MarkDeleted(it.m_Pos);
    }

    // Back to an empty table of the minimum size.
    void clear()
    {
        // Without an empty key there is no table to drop and nothing to fill a new one with.
        if (!m_UseEmpty)
            return;
        FreeTable();
        m_NumElements = 0;
        m_NumDeleted = 0;
        AllocateTable(kMinBuckets);
    }

    // Room for the given number of entries without growing again; also applies a pending shrink.
    void resize(size_type entries)
    {
        // A request for 0 entries forces the shrink check even when nothing was erased since the
        // last one.
        if (m_ConsiderShrink || entries == 0)
            MaybeShrink();
        // In a new map of 32 buckets, resize(100) goes to 256: half of 128 is 64, which is too
        // few, while half of 256 is 128.
        if (entries > m_NumElements)
            ResizeDelta(entries - m_NumElements, 0);
    }

    void swap(DenseHashMap& other)
    {
        using std::swap;
        swap(m_Hash, other.m_Hash);
        swap(m_Equal, other.m_Equal);
        // When the allocators stay put, the tables still change hands, so both maps must have
        // allocators that can free each other's memory.
        if constexpr (std::allocator_traits<allocator_type>::propagate_on_container_swap::value)
            swap(m_Allocator, other.m_Allocator);
        SwapKey(m_UseEmpty, m_EmptyKeyStorage, other.m_UseEmpty, other.m_EmptyKeyStorage);
        SwapKey(m_UseDeleted, m_DeletedKeyStorage, other.m_UseDeleted, other.m_DeletedKeyStorage);
        swap(m_Table, other.m_Table);
        swap(m_BucketCount, other.m_BucketCount);
        swap(m_NumElements, other.m_NumElements);
        swap(m_NumDeleted, other.m_NumDeleted);
        // Both thresholds are derived from the bucket count just exchanged. This also clears a
        // pending shrink in either map until the next erase.
        ResetThresholds();
        other.ResetThresholds();
    }

    allocator_type get_allocator() const { return m_Allocator; }

private:
    typedef std::allocator_traits<allocator_type> AllocTraits;

    struct Probe
    {
        bool found;
        size_type index; // the key's bucket when found, else where it would be inserted
    };

    // Keys are kept in raw storage so that a key type without a default constructor works.
    typedef std::aligned_storage_t<sizeof(Key), alignof(Key)> KeyStorage;

    // Requires m_UseEmpty; before that the storage holds no Key object. The same goes for
    // m_DeletedKey and m_UseDeleted.
    const Key& m_EmptyKey() const { return *std::launder(reinterpret_cast<const Key*>(&m_EmptyKeyStorage)); }
    const Key& m_DeletedKey() const { return *std::launder(reinterpret_cast<const Key*>(&m_DeletedKeyStorage)); }

    static void ConstructKey(KeyStorage& storage, const Key& key) { new (&storage) Key(key); }
    static void DestroyKey(KeyStorage& storage) { std::launder(reinterpret_cast<Key*>(&storage))->~Key(); }

    // Moves constructed keys between raw storages so that each flag goes on matching whether its
    // storage holds an object, which the destructor depends on. When just one side has a key, it
    // is copied over and destroyed at its old place; when neither has, only the equal flags are
    // exchanged.
    static void SwapKey(bool& useA, KeyStorage& a, bool& useB, KeyStorage& b)
    {
        if (useA && useB)
        {
            Key tmp(*std::launder(reinterpret_cast<Key*>(&a)));
            DestroyKey(a);
            ConstructKey(a, *std::launder(reinterpret_cast<Key*>(&b)));
            DestroyKey(b);
            ConstructKey(b, tmp);
        }
        else if (useA)
        {
            ConstructKey(b, *std::launder(reinterpret_cast<Key*>(&a)));
            DestroyKey(a);
        }
        else if (useB)
        {
            ConstructKey(a, *std::launder(reinterpret_cast<Key*>(&b)));
            DestroyKey(b);
        }
        std::swap(useA, useB);
    }

    // For a map that has no keys yet: it constructs into the storage without destroying anything
    // there.
    void CopyKeysFrom(const DenseHashMap& other)
    {
        if (other.m_UseEmpty)
        {
            m_UseEmpty = true;
            ConstructKey(m_EmptyKeyStorage, other.m_EmptyKey());
        }
        if (other.m_UseDeleted)
        {
            m_UseDeleted = true;
            ConstructKey(m_DeletedKeyStorage, other.m_DeletedKey());
        }
    }

    // m_BucketCount can be a mere plan before set_empty_key, so iteration must use this count
    // instead.
    size_type TableSize() const { return m_Table ? m_BucketCount : 0; }

    bool IsFreeBucket(const value_type& bucket) const
    {
        // Iteration treats both kinds as free, while FindPosition must tell them apart: an empty
        // bucket ends a search and an erased one does not.
        return m_Equal(bucket.first, m_EmptyKey()) || (m_UseDeleted && m_Equal(bucket.first, m_DeletedKey()));
    }

    bool CheckStorableKey(const Key& key) const
    {
        if (!m_UseEmpty)
        {
            ErrorString("DenseHashMap: inserting needs an empty key");
            return false;
        }
        if (m_Equal(key, m_EmptyKey()))
        {
            ErrorString("DenseHashMap: the empty key cannot be inserted");
            return false;
        }
        if (m_UseDeleted && m_Equal(key, m_DeletedKey()))
        {
            ErrorString("DenseHashMap: the deleted key cannot be inserted");
            return false;
        }
        return true;
    }

    // Smallest power of two from the minimum up that is at least minBuckets and of which
    // half exceeds the entries.
    static size_type MinBucketsFor(size_type entries, size_type minBuckets)
    {
        // Entries must stay below half: 15 fit in 32 buckets, whereas 16 already lead to 64.
        size_type size = kMinBuckets;
        while (size < minBuckets || size / 2 <= entries)
            size *= 2;
        return size;
    }

    void ResetThresholds()
    {
        // For 32 buckets the limits are 16 and 6, for 128 they are 64 and 25, the fraction being
        // cut off.
        m_GrowThreshold = static_cast<size_type>(m_BucketCount * 0.5);
        m_ShrinkThreshold = static_cast<size_type>(m_BucketCount * 0.2);
        m_ConsiderShrink = false;
    }

    // Triangular probing: the n-th collision moves n buckets further. The searched key is
    // never the empty or deleted key (callers check), so it is compared first.
    Probe FindPosition(const Key& key) const
    {
        // The mask replaces a modulo and works because the bucket count is a power of two. With
        // such a count the growing steps also reach every bucket, so the loop ends as long as one
        // bucket is empty. From bucket 5 the order is 5, 6, 8, 11, 15.
        const size_type mask = m_BucketCount - 1;
        const Key& emptyKey = m_EmptyKey();
        size_type index = m_Hash(key) & mask;
        size_type insertAt = static_cast<size_type>(-1);
        for (size_type step = 1;; ++step)
        {
            const Key& here = m_Table[index].first;
            if (m_Equal(here, key))
                return Probe{true, index};
            if (m_Equal(here, emptyKey))
                return Probe{false, insertAt == static_cast<size_type>(-1) ? index : insertAt};
            // Only the first erased bucket is remembered, and the search goes on: the key may sit
            // further along, stored while this bucket was still occupied. Reusing it at once could
            // store the key twice.
            if (insertAt == static_cast<size_type>(-1) && m_UseDeleted && m_Equal(here, m_DeletedKey()))
                insertAt = index;
            index = (index + step) & mask;
        }
    }

    bool IsReservedKey(const Key& key) const
    {
        return !m_UseEmpty || m_Equal(key, m_EmptyKey()) || (m_UseDeleted && m_Equal(key, m_DeletedKey()));
    }

    std::pair<iterator, bool> InsertNoResize(const Key& key, const Value& value)
    {
        const Probe probe = FindPosition(key);
        iterator it(this, m_Table + probe.index, m_Table + m_BucketCount, false);
        if (probe.found)
            return std::make_pair(it, false);
        if (m_UseDeleted && m_Equal(m_Table[probe.index].first, m_DeletedKey()))
        {
            // An erased bucket is still included in m_NumElements, so reusing it lowers just the
            // erased count.
            --m_NumDeleted;
        }
        else
        {
            // Only after the table could not be grown: one bucket stays free so that probes end.
            if (m_NumElements + 1 >= m_BucketCount)
            {
                // With 32 buckets this is reached at 31 occupied ones; filling the last would
                // leave FindPosition no empty key to stop at.
                ErrorString("DenseHashMap: no room to insert");
                return std::make_pair(end(), false);
            }
            ++m_NumElements;
        }
        SetBucket(m_Table + probe.index, key, value);
        return std::make_pair(it, true);
    }

    void MarkDeleted(value_type* bucket)
    {
        // The default Value replaces the stored one right away, so whatever the old value held is
        // released now rather than at the next rebuild. The bucket stays counted in m_NumElements
        // because it still lengthens probes.
        SetBucket(bucket, m_DeletedKey(), Value());
        ++m_NumDeleted;
        m_ConsiderShrink = true;
    }

    void SetBucket(value_type* bucket, const Key& key, const Value& value)
    {
        // The key in a bucket is const and cannot be assigned, so the pair is destroyed and built
        // anew. Neither argument may refer into this bucket, as it is gone before they are read.
        AllocTraits::destroy(m_Allocator, bucket);
        AllocTraits::construct(m_Allocator, bucket, key, value);
    }

    bool ResizeDelta(size_type delta, size_type minBuckets)
    {
        bool changed = false;
        // A pending shrink goes first, so that the growth test below uses the resulting counts.
        if (m_ConsiderShrink)
            changed = MaybeShrink();
        if (m_BucketCount > minBuckets && m_NumElements + delta <= m_GrowThreshold)
            return changed;
        // Erased buckets count here but not in the rebuild: with 32 buckets and 16 occupied, 10 of
        // them erased, one more entry asks for 64, yet the 6 live ones plus the new one are
        // rebuilt into 32 clean buckets.
        const size_type needed = MinBucketsFor(m_NumElements + delta, minBuckets);
        if (needed <= m_BucketCount)
            return changed;
        // Erased buckets are dropped by the rebuild, so size it for the live entries.
        return CopyIntoSelf(MinBucketsFor(size() + delta, minBuckets)) || changed;
    }

    bool MaybeShrink()
    {
        bool changed = false;
        const size_type live = size();
        if (live < m_ShrinkThreshold && m_BucketCount > kMinBuckets)
        {
            // With 512 buckets and 20 live entries the target goes 256, 128, 64: 100 is below both
            // 256 and 128, and at 64 the loop stops. CopyIntoSelf may still raise the target if
            // the entries need more room.
            size_type target = m_BucketCount / 2;
            // An exact fifth: truncating it would keep, say, 25 entries in 128 buckets.
            while (target > 65 && live * 5 < target)
                target /= 2;
            changed = CopyIntoSelf(target);
        }
        // Cleared even when the rebuild failed, so a shrink is not retried on each insertion but
        // after the next erase.
        m_ConsiderShrink = false;
        return changed;
    }

    // Keeps the current table when the new one cannot be allocated.
    bool CopyIntoSelf(size_type minBuckets)
    {
        // Old and new table exist side by side until the swap, which is what lets a failed
        // allocation leave this map unchanged. The old table is then freed with the temporary.
        DenseHashMap rebuilt(0, m_Hash, m_Equal, m_Allocator);
        rebuilt.CopyKeysFrom(*this);
        if (!rebuilt.CopyFrom(*this, minBuckets))
            return false;
        swap(rebuilt);
        return true;
    }

    // Rehashes the live entries of source into a fresh table of at least minBuckets buckets.
    bool CopyFrom(const DenseHashMap& source, size_type minBuckets)
    {
        FreeTable();
        m_NumElements = 0;
        m_NumDeleted = 0;
        if (!AllocateTable(MinBucketsFor(source.size(), minBuckets)))
            return false;
        const size_type mask = m_BucketCount - 1;
        for (const_iterator it = source.begin(); it != source.end(); ++it)
        {
            size_type index = m_Hash(it->first) & mask;
            // The source's keys are unique and the fresh table has no erased buckets, so looking
            // for the first empty bucket is enough and no keys need comparing with each other.
            for (size_type step = 1; !m_Equal(m_Table[index].first, m_EmptyKey()); ++step)
                index = (index + step) & mask;
            SetBucket(m_Table + index, it->first, it->second);
            ++m_NumElements;
        }
        return true;
    }

    bool AllocateTable(size_type buckets)
    {
        m_BucketCount = buckets;
        m_Table = AllocTraits::allocate(m_Allocator, buckets);
        // Serves allocators that report failure with null; std::allocator throws instead.
        if (!m_Table)
        {
            ErrorStringMsg("DenseHashMap: could not allocate %zu buckets", buckets);
            ResetThresholds();
            return false;
        }
        // Free buckets hold constructed pairs too, so their keys can be compared, and SetBucket
        // and FreeTable can destroy any bucket without asking whether it is in use. Value
        // therefore needs a default constructor.
        for (size_type i = 0; i < buckets; ++i)
            AllocTraits::construct(m_Allocator, m_Table + i, m_EmptyKey(), Value());
        ResetThresholds();
        return true;
    }

    void FreeTable()
    {
        if (!m_Table)
            return;
        // m_BucketCount must still be the count this table was allocated with, so the table is
        // freed before AllocateTable sets a new one.
        for (size_type i = 0; i < m_BucketCount; ++i)
            AllocTraits::destroy(m_Allocator, m_Table + i);
        AllocTraits::deallocate(m_Allocator, m_Table, m_BucketCount);
        m_Table = nullptr;
    }

    Hash m_Hash;
    KeyEqual m_Equal;
    allocator_type m_Allocator;
    // Erased buckets not yet reused; a part of m_NumElements, and back to 0 after a rebuild.
    size_type m_NumDeleted = 0;
    // This flag and the next one tell whether the matching key storage holds a constructed object.
    bool m_UseDeleted = false;
    bool m_UseEmpty = false;
    KeyStorage m_DeletedKeyStorage;
    KeyStorage m_EmptyKeyStorage;
    // Null until the empty key is set, and again after a failed allocation in clear.
    value_type* m_Table = nullptr;
    size_type m_BucketCount;
    size_type m_NumElements = 0; // occupied buckets, erased ones included
    size_type m_ShrinkThreshold = 0;
    size_type m_GrowThreshold = 0;
    // Set by erasing and acted on by the next insertion or resize, which spares a run of erasures
    // repeated rebuilds.
    bool m_ConsiderShrink = false;
};
