#pragma once
// The binary write and read transfers: a class walk appends its fields to a block
// stream or fills them from one, scalars in native (little-endian) byte order with
// nothing between fields, alignment to 4 only where the walk asks for it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Reverses the bytes of a scalar in place (streams of the opposite byte order, flag 0x200).
template <class T>
inline void SwapEndianBytes(T& value)
{
    uint8_t bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    memcpy(&value, bytes, sizeof(T));
}

class BinaryTransferFlagStack
{
public:
    explicit BinaryTransferFlagStack(int flags) : m_Flags(flags) {}
    int GetFlags() const { return m_Flags; }
    bool IsSwapping() const { return (m_Flags & kTransferSwapEndianess) != 0; }
    void PushTransferFlags(int flags)
    {
        m_Stack.push_back(m_Flags);
        m_Flags |= flags;
    }
    void PopTransferFlags()
    {
        if (m_Stack.empty())
            return;
        m_Flags = m_Stack.back();
        m_Stack.pop_back();
    }

protected:
    int m_Flags;
    std::vector<int> m_Stack;
};

class BinaryWriteTransfer : public BinaryTransferFlagStack
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsRemap = false;
    static constexpr bool kIsTypeTree = false;

    explicit BinaryWriteTransfer(int flags, int buildTarget = -2) : BinaryTransferFlagStack(flags), m_BuildTarget(buildTarget) {}

    void SetVersion(int) {}
    bool NeedsInstanceIdRemapping() const { return (m_Flags & kTransferNeedsInstanceIdRemapping) != 0; }
    CachedBlockWriter& GetWriter() { return m_Writer; }
    int GetBuildTarget() const { return m_BuildTarget; }
    void* m_UserData = nullptr;

    template <class T>
    void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
        if (SerializeTraits<T>::kAlignAfter)
            Align();
    }

    template <class T>
    void TransferBasicData(const T& data)
    {
        if (sizeof(T) > 1 && IsSwapping())
        {
            T swapped = data;
            SwapEndianBytes(swapped);
            m_Writer.Write(&swapped, sizeof(T));
            return;
        }
        m_Writer.Write(&data, sizeof(T));
    }
    void TransferString(std::string& data);

    template <class Container>
    void TransferSTLArray(Container& data)
    {
        WriteInt32(static_cast<int32_t>(data.size()));
        for (auto& item : data)
            Transfer(item, "data");
    }

    void WriteRaw(const void* data, size_t size) { m_Writer.Write(data, size); }
    void WriteInt32(int32_t value) { TransferBasicData(value); }
    void WriteRawAligned(size_t length, const void* source)
    {
        m_Writer.Write(source, length);
        Align();
    }
    void Align() { m_Writer.Align(); }

private:
    CachedBlockWriter m_Writer;
    int m_BuildTarget;
};

class BinaryReadTransfer : public BinaryTransferFlagStack
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemap = false;
    static constexpr bool kIsTypeTree = false;

    explicit BinaryReadTransfer(int flags) : BinaryTransferFlagStack(flags) {}

    void SetVersion(int) {}
    bool NeedsInstanceIdRemapping() const { return (m_Flags & kTransferNeedsInstanceIdRemapping) != 0; }
    CachedBlockReader& GetReader() { return m_Reader; }
    void* m_UserData = nullptr;

    // The next array or text lies in the resource image: a size and an offset are read instead.
    void RequestResourceImage() { m_ResourceImageRequest = true; }
    // The array a record stores as `field` lies in the resource image: only the read of that
    // field takes this request, so arrays and texts read before it (a name) are read as
    // usual. Several fields may be aimed at in one read; each takes its request once.
    void RequestResourceImageFor(std::string field) { m_ResourceImageFields.push_back(std::move(field)); }
    // Takes the pending request for the next array or text (not one aimed at a field).
    bool TakeResourceImageRequest()
    {
        const bool requested = m_ResourceImageRequest;
        m_ResourceImageRequest = false;
        return requested;
    }
    // Takes the pending request for the next array, or the one aimed at field.
    bool TakeResourceImageRequest(const char* field)
    {
        if (TakeResourceImageRequest())
            return true;
        for (auto it = m_ResourceImageFields.begin(); it != m_ResourceImageFields.end(); ++it)
        {
            if (*it == field)
            {
                m_ResourceImageFields.erase(it);
                return true;
            }
        }
        return false;
    }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        // The field's name lets an array read take a request aimed at that field.
        m_Field = name;
        SerializeTraits<T>::Transfer(data, *this);
        m_Field = nullptr;
        if (SerializeTraits<T>::kAlignAfter)
            Align();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte other than 0 reads as true; never a bool of another value.
            uint8_t value = 0;
            m_Reader.Read(&value, 1);
            data = value != 0;
        }
        else
        {
            m_Reader.Read(&data, sizeof(T));
            if (sizeof(T) > 1 && IsSwapping())
                SwapEndianBytes(data);
        }
    }
    void TransferString(std::string& data);

    template <class Container>
    void TransferSTLArray(Container& data)
    {
        typedef typename Container::value_type Item;
        const char* field = m_Field;
        m_Field = nullptr;
        if (field != nullptr ? TakeResourceImageRequest(field) : TakeResourceImageRequest())
        {
            ReadResourceImageArray(data);
            return;
        }
        int32_t count = 0;
        ReadInt32(&count);
        if (!CheckStoredCount(count, SerializeTraits<Item>::kMinStreamSize))
        {
            data.clear();
            return;
        }
        data.resize(static_cast<size_t>(count));
        for (auto& item : data)
            Transfer(item, "data");
    }

    void ReadRaw(void* destination, size_t length) { m_Reader.Read(destination, length); }
    void ReadRawAligned(size_t length, void* destination);
    void ReadInt32(int32_t* value) { TransferBasicData(*value); }
    void Align() { m_Reader.Align(); }

    // A length or count read from the stream must fit in the bytes left, at the smallest
    // size one item can take; otherwise the data is damaged and the read is refused.
    bool CheckStoredCount(int32_t count, size_t minItemSize);

private:
    // The stream holds the item count and a byte offset into the resource image, where the
    // items lie in their in-memory layout. An array that can refer to storage it does not own
    // refers to them in place; any other array of plain items copies them. A range outside the
    // image (reported by the fetch) leaves the array empty.
    template <class Container>
    void ReadResourceImageArray(Container& data)
    {
        typedef typename Container::value_type Item;
        uint32_t count = 0;
        uint32_t offset = 0;
        TransferBasicData(count);
        TransferBasicData(offset);
        if constexpr (std::is_trivially_copyable_v<Item> && !std::is_same_v<Item, bool> &&
                      requires { data.resize(size_t()); data.data(); })
        {
            const uint8_t* bytes = m_Reader.FetchRange(offset, static_cast<size_t>(count) * sizeof(Item));
            if (bytes == nullptr)
            {
                data.clear();
                return;
            }
            if constexpr (requires { data.Refer(static_cast<const Item*>(nullptr), size_t()); })
            {
                if (reinterpret_cast<uintptr_t>(bytes) % alignof(Item) == 0)
                {
                    data.Refer(reinterpret_cast<const Item*>(bytes), count);
                    return;
                }
            }
            data.resize(count);
            if (count != 0)
                memcpy(static_cast<void*>(data.data()), bytes, static_cast<size_t>(count) * sizeof(Item));
        }
        else
        {
            // Items that are not plain bytes in memory (texts, nested arrays) have no image form.
            ReportNoResourceImageForm(SerializeTraits<Item>::GetTypeString());
            data.clear();
        }
    }
    void ReportNoResourceImageForm(const char* typeName);

    CachedBlockReader m_Reader;
    const char* m_Field = nullptr;
    bool m_ResourceImageRequest = false;
    std::vector<std::string> m_ResourceImageFields;
};
