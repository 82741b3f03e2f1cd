#pragma once
// How each field shape is transferred: a class describes its fields once, as a walk of
// transfer.Transfer(field, "name", metaFlags) calls, and these traits turn each field
// into bytes, a type-tree node or a reference remap depending on the transfer handed in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Transfer flags: chosen by whoever starts a transfer.
enum TransferFlags
{
    kTransferNeedsInstanceIdRemapping = 0x1, // references in file form, converted through the persistent manager
    kTransferIgnoreDebugProperties = 0x20,   // meta 0x1000 fields get no type-tree index
    kTransferReadFromSerializedFile = 0x100,
    kTransferSwapEndianess = 0x200,
    kTransferIgnorePPtrs = 0x4000,           // in-memory copy: per-instance back references are left out
    kTransferLoadingThread = 0x800000,
    kTransferBuiltinResource = 0x1000000,
};

// Meta flags attached to each described field.
enum TransferMetaFlags
{
    kMetaFlagNone = 0,
    kMetaFlagStrongPPtr = 0x40,
    kMetaFlagDebugProperty = 0x1000,
    kMetaFlagAlignBytes = 0x4000,
    kMetaFlagAnyChildAligns = 0x8000,
};

// Ordered (key, value) pairs kept in a vector; stored as a "map".
template <class Key, class Value>
struct VectorMap
{
    std::vector<std::pair<Key, Value>> entries;
};

template <class T> struct ScalarTypeName;
template <> struct ScalarTypeName<bool> { static const char* Get() { return "bool"; } };
template <> struct ScalarTypeName<char> { static const char* Get() { return "char"; } };
template <> struct ScalarTypeName<int8_t> { static const char* Get() { return "SInt8"; } };
template <> struct ScalarTypeName<uint8_t> { static const char* Get() { return "UInt8"; } };
template <> struct ScalarTypeName<int16_t> { static const char* Get() { return "SInt16"; } };
template <> struct ScalarTypeName<uint16_t> { static const char* Get() { return "UInt16"; } };
template <> struct ScalarTypeName<int32_t> { static const char* Get() { return "int"; } };
template <> struct ScalarTypeName<uint32_t> { static const char* Get() { return "unsigned int"; } };
template <> struct ScalarTypeName<int64_t> { static const char* Get() { return "SInt64"; } };
template <> struct ScalarTypeName<uint64_t> { static const char* Get() { return "UInt64"; } };
template <> struct ScalarTypeName<float> { static const char* Get() { return "float"; } };
template <> struct ScalarTypeName<double> { static const char* Get() { return "double"; } };

// Structures: `template <class TransferFunction> void Transfer(TransferFunction&)` and a
// static GetTypeString(). The stream holds at least nothing for them.
template <class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 0;
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>>
{
    static const char* GetTypeString() { return ScalarTypeName<T>::Get(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = sizeof(T);
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

template <>
struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kAlignAfter = true;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
    }
};

template <class Item, class Allocator>
struct SerializeTraits<std::vector<Item, Allocator>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::vector<Item, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLArray(data);
    }
};

template <class Key, class Value>
struct SerializeTraits<VectorMap<Key, Value>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(VectorMap<Key, Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLArray(data.entries);
    }
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = SerializeTraits<First>::kMinStreamSize + SerializeTraits<Second>::kMinStreamSize;
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};
