#pragma once
// Building blocks of animation blobs: plain records that refer to one another only by
// self-relative offsets, so a blob stays valid wherever its bytes lie, carved from one
// allocator and released as a whole. Each block knows its four transfers (binary write,
// binary read, reference remap, type tree); the read takes its allocator from the
// transfer's user-data slot, where the blob's owner puts it before transferring.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace Kelvo
{
// Bytes one item takes in the stream (records state theirs as kStreamSize).
template <class T>
constexpr size_t StreamSizeOf()
{
    if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (requires { T::StreamSize(); })
        return T::StreamSize();
    else
        return T::kStreamSize;
}

template <class TransferFunction>
inline memory::Allocator* TransferAllocator(TransferFunction& transfer)
{
    return static_cast<memory::Allocator*>(transfer.m_UserData);
}

// A read that finds a count its stream cannot hold stops here: the reader is marked out of
// range (its owner reports the damaged object) and nothing is allocated for the count.
template <class TransferFunction>
inline bool StreamHolds(TransferFunction& transfer, uint64_t count, size_t itemBytes)
{
    auto& reader = transfer.GetReader();
    if (reader.IsOutOfRange())
        return false;
    const uint64_t left = reader.BytesLeft();
    if (itemBytes == 0 || count <= left / itemBytes)
        return true;
    reader.MarkOutOfRange();
    return false;
}

struct alignas(16) float4
{
    float x, y, z, w;

    static const char* GetTypeString() { return "float4"; }
    static constexpr size_t kStreamSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct alignas(16) xform
{
    float4 t;
    float4 q;
    float4 s;

    static xform Identity() { return {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}; }
    static const char* GetTypeString() { return "xform"; }
    static constexpr size_t kStreamSize = 48;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

// Target address minus own address; 0 is null. The second word is refreshed by the
// transfers and never followed: readers on several threads share one blob.
template <class T>
struct OffsetPtr
{
    int64_t m_Offset = 0;
    T* m_Resolved = nullptr;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + m_Offset);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return m_Offset == 0; }
    void Set(T* target)
    {
        m_Offset = target ? reinterpret_cast<char*>(target) - reinterpret_cast<char*>(this) : 0;
        m_Resolved = target;
    }

    // As the item of a pointer array: the pointer is inline, so it takes its record's bytes,
    // and fresh arrays start all null so that each item gets a record of its own.
    static constexpr size_t StreamSize() { return StreamSizeOf<T>(); }
    static OffsetPtr* NewArray(memory::Allocator& allocator, uint32_t count, size_t)
    {
        void* storage = allocator.Allocate(sizeof(OffsetPtr) * count, 8);
        if (!storage)
            return nullptr;
        memset(storage, 0, sizeof(OffsetPtr) * count);
        return static_cast<OffsetPtr*>(storage);
    }

    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
        {
            T temporary{};
            transfer.Transfer(temporary, "data");
        }
        else if constexpr (!TransferFunction::kIsRemap)
        {
            if (m_Offset == 0)
            {
                memory::Allocator* allocator = TransferAllocator(transfer);
                // At least 8, and more for 16-aligned records: 8 alone would misalign them.
                void* storage = allocator ? allocator->Allocate(sizeof(T), std::max<size_t>(8, alignof(T))) : nullptr;
                if (!storage)
                {
                    // No allocator to hold a target: the fields still pass through the stream.
                    T temporary{};
                    transfer.Transfer(temporary, "data");
                    return;
                }
                memset(storage, 0, sizeof(T));
                Set(new (storage) T());
            }
            m_Resolved = Get();
            transfer.Transfer(*Get(), "data");
        }
    }
};

// Blob array: an item count and an offset pointer to that many contiguous items. The
// type tree gives the item node `ItemFlags`.
template <class T, uint32_t ItemFlags = 0>
struct OffsetPtrArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    uint32_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    T* data() const { return m_Data.Get(); }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Count; }
    T& operator[](size_t index) const { return m_Data.Get()[index]; }

    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
        {
            int32_t count = 0;
            transfer.BeginArrayField("Array", "Array", &count, 0);
            T item{};
            transfer.Transfer(item, "data", ItemFlags);
            transfer.EndArrayField();
        }
        else if constexpr (TransferFunction::kIsReading)
            TransferRead(transfer);
        else if constexpr (TransferFunction::kIsWriting)
            TransferWrite(transfer);
    }

    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer)
    {
        constexpr size_t kItemBytes = StreamSizeOf<T>();
        if (transfer.TakeResourceImageRequest())
        {
            int32_t count = 0;
            int32_t offset = 0;
            transfer.TransferBasicData(count);
            transfer.TransferBasicData(offset);
            transfer.GetReader().FetchRange(static_cast<uint32_t>(offset), static_cast<size_t>(static_cast<uint32_t>(count)) * kItemBytes);
            return;
        }
        uint32_t count = 0;
        transfer.TransferBasicData(count);
        memory::Allocator* allocator = TransferAllocator(transfer);
        if (count == 0 || !StreamHolds(transfer, count, kItemBytes) || !allocator)
        {
            if (count != 0 && !allocator)
                transfer.GetReader().MarkOutOfRange();
            m_Count = 0;
            m_Data.m_Offset = 0;
            m_Data.m_Resolved = nullptr;
            return;
        }
        T* items;
        if constexpr (requires(memory::Allocator& a) { T::NewArray(a, 0u, size_t(4)); })
            items = T::NewArray(*allocator, count, 4);
        else
            items = static_cast<T*>(allocator->Allocate(sizeof(T) * count, alignof(T)));
        if (!items)
        {
            transfer.GetReader().MarkOutOfRange();
            m_Count = 0;
            m_Data.Set(nullptr);
            return;
        }
        m_Count = count;
        m_Data.Set(items);
        if constexpr (std::is_arithmetic_v<T> && sizeof(T) == 4)
        {
            transfer.ReadRaw(items, sizeof(T) * count);
            if (transfer.IsSwapping())
                for (uint32_t i = 0; i < count; ++i)
                    SwapEndianBytes(items[i]);
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
                transfer.Transfer(items[i], "data");
        }
    }

    template <class TransferFunction>
    void TransferWrite(TransferFunction& transfer)
    {
        m_Data.m_Resolved = reinterpret_cast<T*>(reinterpret_cast<char*>(&m_Data) + m_Data.m_Offset);
        WriteItems(transfer, m_Count, m_Data.Get());
    }

    template <class TransferFunction>
    static void WriteItems(TransferFunction& transfer, uint32_t count, T* items)
    {
        transfer.TransferBasicData(count);
        for (uint32_t i = 0; i < count; ++i)
            transfer.Transfer(items[i], "data");
    }
};

// A shared-count array: the count lives in a field of the owner, the items behind `data`.
// Read, each array stores its own stored count in the shared field (the last read wins).
template <class T, class TransferFunction>
void TransferCountedArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name,
                          uint32_t metaFlags = 0)
{
    OffsetPtrArray<T> array;
    if constexpr (TransferFunction::kIsReading)
    {
        transfer.Transfer(array, name, metaFlags);
        count = array.m_Count;
        data.Set(array.data());
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        // Written straight from the owner's items: a temporary array pointing at them would
        // reach them by an offset from its own address, which the optimiser takes for an
        // overrun of the temporary.
        OffsetPtrArray<T>::WriteItems(transfer, data.IsNull() ? 0 : count, data.Get());
        if (SerializeTraits<OffsetPtrArray<T>>::kAlignAfter)
            transfer.Align();
    }
    else
        transfer.Transfer(array, name, metaFlags);
}

// Exactly N items in place; the stream carries a count, N on write. A read keeps at most
// N items and skips the surplus, so the fields after the array stay in step.
template <class T, size_t N>
struct staticvector
{
    T m_Data[N];

    static constexpr size_t kCapacity = N;
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + N; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + N; }

    static const char* GetTypeString() { return "staticvector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsTypeTree)
        {
            int32_t count = static_cast<int32_t>(N);
            transfer.BeginArrayField("Array", "Array", &count, 0);
            T item{};
            transfer.Transfer(item, "data");
            transfer.EndArrayField();
        }
        else if constexpr (TransferFunction::kIsWriting)
        {
            int32_t count = static_cast<int32_t>(N);
            transfer.TransferBasicData(count);
            for (size_t i = 0; i < N; ++i)
                transfer.Transfer(m_Data[i], "data");
        }
        else if constexpr (TransferFunction::kIsReading)
        {
            int32_t stored = 0;
            transfer.TransferBasicData(stored);
            const uint32_t count = static_cast<uint32_t>(stored);
            const size_t n = std::min<size_t>(count, N);
            for (size_t i = 0; i < n; ++i)
                transfer.Transfer(m_Data[i], "data");
            // Surplus items of every kind are skipped (goals too), so the fields after the array
            // are read from their own place rather than from the surplus.
            const uint64_t surplus = count - n;
            if (surplus && StreamHolds(transfer, surplus, StreamSizeOf<T>()))
                transfer.GetReader().Skip(static_cast<size_t>(surplus * StreamSizeOf<T>()));
        }
    }
};
} // namespace Kelvo
