#pragma once
// The class library's Protocol Buffers serialiser: the wire-level writer and reader
// (field headers, varints of every width, byte strings, length-prefixed sub-items and
// groups, unknown fields kept as extension data) and the keyed type-model base that
// generated models derive from. Varints and keys go through protobuf's coded streams;
// the merge rules are this library's own: byte strings read twice are joined, a bool
// other than 0 or 1 and an int32 that does not fit 32 bits are errors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <google/protobuf/io/coded_stream.h>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Object.h"

namespace tressel::protobuf
{
constexpr const char* kProtobufImageName = "Tressel.Protobuf.dll";

// Sub-items and groups nest at most this deep on reading.
constexpr int32_t kMaxReadDepth = 100;

enum class WireType : int32_t
{
    None = -1,
    Varint = 0,
    Fixed64 = 1,
    String = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};

using ByteArray = ArrayOf<uint8_t>;

// The serialiser's error: malformed input, wire-type mismatches, unmapped enumeration
// values, unexpected subtypes.
struct ProtoException : Exception
{
};

// Unknown fields read into a message: each field's header and value, in the order read.
struct ExtensionData : Object
{
    ByteArray* buffer;
    int32_t length;

    void Append(const uint8_t* data, size_t size);
    const uint8_t* Data() const { return buffer ? buffer->Items() : nullptr; }
};

// Base of every message that keeps the unknown fields read into it.
struct Extensible : Object
{
    ExtensionData* extensionObject;

    // The extension data; with `createIfMissing` an empty one is made when there is none.
    ExtensionData* GetExtension(bool createIfMissing);
};

// Handed out by StartSubItem and given back to EndSubItem.
struct SubItemToken
{
    int64_t value;
};

class ProtoWriter
{
public:
    ProtoWriter();
    ProtoWriter(const ProtoWriter&) = delete;
    ProtoWriter& operator=(const ProtoWriter&) = delete;

    // The key (field number * 8 + wire type) as a varint; the next value must suit the wire type.
    void WriteFieldHeader(int32_t fieldNumber, WireType wireType)
    {
        if (m_WireType != WireType::None || fieldNumber <= 0 || fieldNumber > kMaxFieldNumber)
            ThrowBadHeader(fieldNumber);
        WriteVarint((uint64_t(uint32_t(fieldNumber)) << 3) | uint64_t(wireType));
        m_WireType = wireType;
    }
    // Negative int32 and int64 values take ten bytes (sign-extended to 64 bits).
    void WriteInt32(int32_t value) { WriteVarintValue(uint64_t(int64_t(value))); }
    void WriteInt64(int64_t value) { WriteVarintValue(uint64_t(value)); }
    void WriteUInt32(uint32_t value) { WriteVarintValue(value); }
    void WriteUInt64(uint64_t value) { WriteVarintValue(value); }
    void WriteBoolean(bool value) { WriteVarintValue(value ? 1 : 0); }
    // Length, then the bytes; a null array raises ArgumentNullException.
    void WriteBytes(ByteArray* bytes);
    void WriteBytes(const uint8_t* data, size_t size);
    // What is written until EndSubItem becomes the value of the preceding
    // length-delimited header, with its length in front.
    SubItemToken StartSubItem(Object* instance);
    void EndSubItem(SubItemToken token);
    // The unknown fields stored in the message, byte for byte; nothing when there are none.
    void AppendExtensionData(Extensible* instance);

    [[noreturn]] void ThrowEnumException(const Class* enumClass, int64_t value);
    [[noreturn]] static void ThrowUnexpectedSubtype(const Class* expected, const Class* actual);

    const uint8_t* Data() const { return m_Data; }
    size_t Length() const { return m_Size; }
    // Drops everything written after `length`, with any sub-item left open.
    void Truncate(size_t length);
    ByteArray* ToArray() const;

private:
    static constexpr int32_t kMaxFieldNumber = (1 << 29) - 1;

    // Back to an earlier length and sub-item depth.
    void Rewind(size_t length, int32_t depth);

    uint8_t* Room(size_t bytes)
    {
        if (m_Capacity - m_Size < bytes)
            Grow(bytes);
        return m_Data + m_Size;
    }
    void Grow(size_t bytes);
    void WriteVarint(uint64_t value)
    {
        uint8_t* at = Room(10);
        m_Size += size_t(google::protobuf::io::CodedOutputStream::WriteVarint64ToArray(value, at) - at);
    }
    void WriteVarintValue(uint64_t value)
    {
        if (m_WireType != WireType::Varint)
            ThrowBadValue(WireType::Varint);
        m_WireType = WireType::None;
        WriteVarint(value);
    }
    void ExpectValue(WireType wireType)
    {
        if (m_WireType != wireType)
            ThrowBadValue(wireType);
        m_WireType = WireType::None;
    }
    [[noreturn]] void ThrowBadHeader(int32_t fieldNumber);
    [[noreturn]] void ThrowBadValue(WireType wireType);

    std::unique_ptr<uint8_t[]> m_Storage;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    WireType m_WireType = WireType::None;
    int32_t m_Depth = 0;
};

class ProtoReader
{
public:
    // Reads the bytes in place; they must stay alive while the reader is used.
    ProtoReader(const uint8_t* data, size_t size);
    ProtoReader(const ProtoReader&) = delete;
    ProtoReader& operator=(const ProtoReader&) = delete;

    // The next field number, or 0 at the end of the input or of the current sub-item.
    int32_t ReadFieldHeader();
    // Consumes the next header and answers true when it carries the field number;
    // otherwise consumes nothing.
    bool TryReadFieldHeader(int32_t fieldNumber);
    int32_t FieldNumber() const { return m_FieldNumber; }
    WireType GetWireType() const { return m_WireType; }
    // Bytes consumed so far.
    size_t Position() const { return size_t(m_Input.CurrentPosition()); }

    // Integers accept the varint, 64-bit and 32-bit wire types. A 32-bit value read
    // from a varint must fit 32 bits (the ten-byte form of a negative int32 excepted).
    int32_t ReadInt32();
    int64_t ReadInt64();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    // Only 0 and 1.
    bool ReadBoolean();
    // The current string with the field's bytes appended; a zero-length field gives the
    // current string, or an empty one when there was none.
    ByteArray* AppendBytes(ByteArray* value);

    // Accepts a length-delimited value or a group.
    SubItemToken StartSubItem();
    void EndSubItem(SubItemToken token);
    // True while the current sub-item has bytes left; values are then read as `wireType`.
    bool HasSubValue(WireType wireType);
    // Registers an object the reader created; reference tracking is not used by the
    // models built on this reader, so nothing is kept.
    void NoteObject(Object* object);
    // Copies the current field (header and value) into the message's extension data.
    void AppendExtensionData(Extensible* instance);
    void SkipField();

    [[noreturn]] void ThrowEnumException(const Class* enumClass, int64_t value);
    [[noreturn]] void ThrowWireTypeException();

private:
    uint64_t ReadRawVarint();
    uint64_t ReadFixed64();
    uint32_t ReadFixed32();
    int32_t ReadLength();
    void EnterNesting();
    void SkipGroup(int32_t fieldNumber);
    [[noreturn]] void ThrowTruncated();

    google::protobuf::io::CodedInputStream m_Input;
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_FieldStart = 0;
    int32_t m_FieldNumber = 0;
    WireType m_WireType = WireType::None;
    int32_t m_Depth = 0;
    // Field number of the innermost open group, 0 when the innermost item is not a group.
    int32_t m_GroupField = 0;
    bool m_GroupEnded = false;
};

// Base of generated type models. A model knows a fixed set of types, each under a
// key; the entry points below find the key of a value's type and call the model's
// keyed operations.
struct TypeModel : Object
{
    // Virtual operations of the model (managed virtual slots).
    // int32 GetKey(Type type); void Serialize(int32 key, object value, writer);
    // object Deserialize(int32 key, object value, reader)

    // The value's bytes (a message, or an enumeration value in a box). A type the model
    // does not know raises InvalidOperationException.
    ByteArray* SerializeToArray(Object* value);
    // Reads a value of the type from the bytes, into `value` when it is not null.
    Object* DeserializeFromArray(ByteArray* data, Object* value, TypeObject* type);
};

// "Unable to cast object of type 'A' to type 'B'."
[[noreturn]] void RaiseInvalidCastOfObject(const Class* from, const Class* to);
[[noreturn]] void RaiseArgumentNull(const char* parameter);

// Keeps the library's registrations in the program; called by the models' own
// registration functions.
void RegisterProtobufLibrary();
} // namespace tressel::protobuf
