/*
 * Reads and writes the protocol buffers wire format for managed objects and gives type models
 * their entry points. TypeModel looks up a key for the object's class, creates a writer or reader
 * on the stack, and calls the model's own Serialize or Deserialize with it. Both sides keep the
 * wire type of the current field header as state, and a value must fit that header. Nested items
 * are opened with a token that must be handed back to close them, innermost first. Unknown fields
 * can be kept as raw bytes in an object's extension data and written out again unchanged.
 */
#include "platform/tressel/Protobuf.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <google/protobuf/io/coded_stream.h>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace tressel::protobuf
{
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

namespace
{
constexpr int kMaxVarintBytes = 10;

const char* WireTypeName(WireType wireType)
{
    switch (wireType)
    {
    case WireType::Varint: return "Varint";
    case WireType::Fixed64: return "Fixed64";
    case WireType::String: return "String";
    case WireType::StartGroup: return "StartGroup";
    case WireType::EndGroup: return "EndGroup";
    case WireType::Fixed32: return "Fixed32";
    default: return "None";
    }
}

[[noreturn]] void RaiseProto(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message is formatted here and handed on through "%s", so a percent sign in an inserted name
// is not read as a format again. Text beyond 511 characters is cut off.
void RaiseProto(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    RaiseExceptionOfClass(ClassOf<ProtoException>(), "%s", message);
}

[[noreturn]] void RaiseOverflow()
{
    RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
}

ByteArray* NewBytes(size_t length)
{
    // Managed array lengths are signed 32-bit numbers, so a larger size must be refused before the
    // cast below.
    if (length > size_t(INT32_MAX))
        RaiseOverflow();
    // Looked up once and kept, which spares the array-class lookup on later calls.
    static Class* s_ByteArrayClass = ArrayClass(ClassOf<uint8_t>(), 1);
    return static_cast<ByteArray*>(NewArrayOfClass(s_ByteArrayClass, static_cast<int32_t>(length)));
}

// The model's own operation of that name, found through its class's virtual slots.
const Method* ModelMethod(TypeModel* model, const char* name, int argumentCount)
{
    CheckNotNull(model);
    // The search starts from the object's actual class, so it finds what a concrete model defines.
    // A method without an invoker cannot be called and is treated as missing.
    MethodHandle handle = FindMethod(ObjectClass(model), name, argumentCount, kFindInstanceOnly);
    if (!handle || handle.method->invoker == nullptr)
        RaiseException("System", "InvalidOperationException", "The type model has no operation %s.", name);
    return handle.method;
}

// GetKey returns its number boxed. A null result becomes -1, and the callers take any negative key
// to mean that the model does not know the class.
int32_t ModelKey(TypeModel* model, Class* klass)
{
    Object* type = TypeObjectForClass(klass);
    Object* key = Call(ModelMethod(model, "GetKey", 1), model, type);
    return key ? *static_cast<int32_t*>(Unbox(key)) : -1;
}
} // namespace

void RaiseInvalidCastOfObject(const Class* from, const Class* to)
{
    RaiseException("System", "InvalidCastException", "Unable to cast object of type '%s' to type '%s'.",
                   ClassFullName(from).c_str(), ClassFullName(to).c_str());
}

void RaiseArgumentNull(const char* parameter)
{
    RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: %s", parameter);
}

// ---------------------------------------------------------------------------------
// Extension data

void ExtensionData::Append(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    size_t capacity = buffer ? buffer->length : 0;
    // The sum is formed in size_t and checked before it is stored in the signed 32-bit length.
    size_t needed = size_t(length) + size;
    if (needed > size_t(INT32_MAX))
        RaiseOverflow();
    if (needed > capacity)
    {
        // Capacity starts at 16 and doubles until the data fits: 100 bytes added to an empty
        // buffer go through 16, 32 and 64 to 128. Where doubling would pass the 32-bit limit, the
        // exact need is taken instead.
        size_t grown = capacity < 16 ? 16 : capacity;
        while (grown < needed)
            grown = grown > size_t(INT32_MAX) / 2 ? needed : grown * 2;
        ByteArray* larger = NewBytes(grown);
        if (length > 0)
            std::memcpy(larger->Items(), buffer->Items(), size_t(length));
        buffer = larger;
    }
    std::memcpy(buffer->Items() + length, data, size);
    length = static_cast<int32_t>(needed);
}

// Without createIfMissing a null result means that no unknown fields were kept. The object is
// created on first use, so instances without such fields carry just the null pointer.
ExtensionData* Extensible::GetExtension(bool createIfMissing)
{
    if (extensionObject == nullptr && createIfMissing)
        extensionObject = static_cast<ExtensionData*>(NewObject(ClassOf<ExtensionData>()));
    return extensionObject;
}

// ---------------------------------------------------------------------------------
// Writer

ProtoWriter::ProtoWriter() { Grow(256); }

// Takes the larger of twice the capacity and the exact need: with 250 of 256 bytes used, Grow(10)
// gives 512 and Grow(1000) gives 1250. The old bytes are copied before m_Storage is replaced,
// because m_Data points into the old block. Pointers taken from the buffer earlier are invalid
// afterwards, while positions stay valid.
void ProtoWriter::Grow(size_t bytes)
{
    size_t capacity = std::max(m_Capacity * 2, m_Size + bytes);
    std::unique_ptr<uint8_t[]> storage(new uint8_t[capacity]);
    if (m_Size > 0)
        std::memcpy(storage.get(), m_Data, m_Size);
    m_Storage = std::move(storage);
    m_Data = m_Storage.get();
    m_Capacity = capacity;
}

void ProtoWriter::ThrowBadValue(WireType wireType)
{
    RaiseProto("A %s value cannot be written after a %s field header.", WireTypeName(wireType),
               WireTypeName(m_WireType));
}

// Serves two failures: a header still waiting for its value is reported first, and otherwise the
// field number is at fault.
void ProtoWriter::ThrowBadHeader(int32_t fieldNumber)
{
    if (m_WireType != WireType::None)
        RaiseProto("A field header cannot follow a %s field header without its value.", WireTypeName(m_WireType));
    RaiseProto("Field number %d is out of range.", fieldNumber);
}

void ProtoWriter::WriteBytes(ByteArray* bytes)
{
    if (bytes == nullptr)
        RaiseArgumentNull("value");
    WriteBytes(bytes->Items(), bytes->length);
}

void ProtoWriter::WriteBytes(const uint8_t* data, size_t size)
{
    // The size goes out as a varint ahead of the bytes. Empty data therefore still writes a length
    // of 0, which keeps an empty value distinct from an absent field.
    ExpectValue(WireType::String);
    WriteVarint(size);
    if (size > 0)
    {
        std::memcpy(Room(size), data, size);
        m_Size += size;
    }
}

SubItemToken ProtoWriter::StartSubItem(Object* instance)
{
    (void)instance;
    ExpectValue(WireType::String);
    // One byte is kept for the length; EndSubItem widens it when the item is longer. It starts
    // as 0 so that an item a failed write leaves open holds no stale byte.
    Room(1);
    // The token is the position of the length byte, not a pointer, so it survives a growing
    // buffer.
    size_t start = m_Size;
    m_Data[m_Size++] = 0;
    ++m_Depth;
    return SubItemToken{int64_t(start)};
}

// Fills in the length once the item's size is known. For an item started at 10 with 200 bytes of
// content, m_Size is 211 and the length needs two bytes: the content moves from 11 to 12, m_Size
// becomes 212, and the length is written at 10. Up to 127 bytes nothing moves. Only bytes after
// the start shift, so the tokens of outer items that are still open remain correct.
void ProtoWriter::EndSubItem(SubItemToken token)
{
    if (m_Depth <= 0 || token.value < 0 || size_t(token.value) >= m_Size + 1)
        RaiseProto("Sub-item ended out of order.");
    if (m_WireType != WireType::None)
        RaiseProto("A sub-item cannot end after a field header without its value.");
    --m_Depth;
    size_t start = size_t(token.value);
    size_t length = m_Size - start - 1;
    size_t prefix = CodedOutputStream::VarintSize64(length);
    if (prefix > 1)
    {
        // Room comes before the addresses are computed, since growing replaces m_Data. The two
        // ranges overlap, which is why memmove is used.
        Room(prefix - 1);
        std::memmove(m_Data + start + prefix, m_Data + start + 1, length);
        m_Size += prefix - 1;
    }
    CodedOutputStream::WriteVarint64ToArray(length, m_Data + start);
}

// The stored bytes already contain their field headers, so they are copied as they stand, without
// a length. A pending header would otherwise take the first of them as its value, hence the check.
void ProtoWriter::AppendExtensionData(Extensible* instance)
{
    CheckNotNull(instance);
    if (m_WireType != WireType::None)
        RaiseProto("Extension data cannot follow a field header without its value.");
    ExtensionData* data = instance->extensionObject;
    if (data == nullptr || data->length == 0)
        return;
    std::memcpy(Room(size_t(data->length)), data->Data(), size_t(data->length));
    m_Size += size_t(data->length);
}

void ProtoWriter::ThrowEnumException(const Class* enumClass, int64_t value)
{
    RaiseProto("No wire value is mapped to %lld of the enumeration %s (writer position %zu).", (long long)value,
               ClassFullName(enumClass).c_str(), m_Size);
}

void ProtoWriter::ThrowUnexpectedSubtype(const Class* expected, const Class* actual)
{
    RaiseProto("Unexpected subtype %s where %s is written.", ClassFullName(actual).c_str(),
               ClassFullName(expected).c_str());
}

void ProtoWriter::Truncate(size_t length) { Rewind(length, 0); }

// Drops everything written after the given length; a length beyond the current size leaves the
// bytes alone. The pending header is forgotten, and the caller supplies the nesting depth that
// belongs to that position. Truncate passes 0, so it suits a position outside all sub-items.
void ProtoWriter::Rewind(size_t length, int32_t depth)
{
    if (length < m_Size)
        m_Size = length;
    m_WireType = WireType::None;
    m_Depth = depth;
}

ByteArray* ProtoWriter::ToArray() const
{
    // The result is a managed copy, independent of the writer's buffer.
    ByteArray* bytes = NewBytes(m_Size);
    if (m_Size > 0)
        std::memcpy(bytes->Items(), m_Data, m_Size);
    return bytes;
}

// ---------------------------------------------------------------------------------
// Reader

namespace
{
int CheckedInputSize(size_t size)
{
    // INT_MAX itself would read as "no limit" to the coded stream.
    if (size >= size_t(INT_MAX))
        RaiseProto("Input of %zu bytes is too long.", size);
    return static_cast<int>(size);
}
} // namespace

// The reader works directly on the caller's bytes, which must stay in place for as long as it is
// used. The size is checked while the stream is being constructed, before it is narrowed to int.
ProtoReader::ProtoReader(const uint8_t* data, size_t size)
    : m_Input(data, CheckedInputSize(size)), m_Data(data), m_Size(size)
{
    // Nesting is limited by m_Depth in EnterNesting, so the stream's own limit is lifted.
    m_Input.SetRecursionLimit(INT_MAX);
}


void ProtoReader::ThrowTruncated()
{
    RaiseProto("Unexpected end of input at position %zu.", Position());
}

void ProtoReader::ThrowWireTypeException()
{
    RaiseProto("Invalid wire type %s for field %d at position %zu.", WireTypeName(m_WireType), m_FieldNumber,
               Position());
}

void ProtoReader::ThrowEnumException(const Class* enumClass, int64_t value)
{
    RaiseProto("No %s enumeration value is mapped to the wire value %lld.", ClassFullName(enumClass).c_str(),
               (long long)value);
}

// Returns the next field number, or 0 at the end of the input, of the sub-item or of the group. A
// header packs both parts into one number: 18 is field 2 (18 >> 3) with wire type 2 (18 & 7), a
// String. A read loop can thus stop at 0 and call EndSubItem.
int32_t ProtoReader::ReadFieldHeader()
{
    // Once the end marker of a group has been read, further calls keep returning 0 until
    // EndSubItem clears the flag, so bytes after the group are not taken for its fields.
    if (m_GroupEnded)
        return 0;
    m_FieldStart = Position();
    uint32_t tag = m_Input.ReadTagNoLastTag();
    if (tag == 0)
    {
        // A tag of 0 can mean a clean end, a header cut short or a bad header. At a clean end
        // nothing is left and the position has not moved; if bytes were consumed before the end,
        // the input was truncated.
        bool atEnd = m_Input.BytesUntilLimit() == 0;
        if (atEnd && Position() == m_FieldStart)
        {
            // The end of the input or of the current sub-item.
            if (m_GroupField != 0)
                RaiseProto("Group %d is not closed before the end of its input.", m_GroupField);
            m_FieldNumber = 0;
            m_WireType = WireType::None;
            return 0;
        }
        if (atEnd)
            ThrowTruncated();
        RaiseProto("Invalid field header at position %zu.", m_FieldStart);
    }
    int32_t fieldNumber = int32_t(tag >> 3);
    WireType wireType = WireType(tag & 7);
    if (fieldNumber == 0 || (tag & 7) > 5)
        RaiseProto("Invalid field header %u at position %zu.", tag, m_FieldStart);
    m_FieldNumber = fieldNumber;
    m_WireType = wireType;
    if (wireType == WireType::EndGroup)
    {
        // m_GroupField is 0 outside a group, and no valid field number is 0, so a stray end marker
        // is refused here as well.
        if (fieldNumber != m_GroupField)
            RaiseProto("Unexpected end of group %d at position %zu.", fieldNumber, m_FieldStart);
        m_GroupEnded = true;
        return 0;
    }
    return fieldNumber;
}

// Lets a caller go on with a run of the same field without returning to its main loop. On a
// mismatch nothing is consumed and false is returned, so the next ReadFieldHeader sees the same
// header and reports any error in it.
bool ProtoReader::TryReadFieldHeader(int32_t fieldNumber)
{
    if (m_GroupEnded || m_Input.BytesUntilLimit() == 0)
        return false;
    size_t start = Position();
    int32_t savedField = m_FieldNumber;
    WireType savedWire = m_WireType;
    const void* data = nullptr;
    int size = 0;
    m_Input.GetDirectBufferPointerInline(&data, &size);
    uint32_t tag = 0;
    const uint8_t* at = static_cast<const uint8_t*>(data);
    // Decode the key without consuming it, and consume only on a match.
    int used = 0;
    uint64_t value = 0;
    // Seven bits come from each byte, lowest first, up to the five bytes a 32-bit key can take.
    // The bytes 0x82 0x01 give 2 + (1 << 7) = 130, which is field 16 with wire type 2. If the
    // bytes run out first, tag stays 0 and the test below fails.
    for (int shift = 0; used < size && used < 5; shift += 7)
    {
        uint8_t b = at[used++];
        value |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
        {
            tag = uint32_t(value);
            break;
        }
    }
    if (tag == 0 || int32_t(tag >> 3) != fieldNumber || (tag & 7) == uint32_t(WireType::EndGroup) || (tag & 7) > 5)
    {
        m_FieldNumber = savedField;
        m_WireType = savedWire;
        return false;
    }
    m_Input.Skip(used);
    m_FieldStart = start;
    m_FieldNumber = fieldNumber;
    m_WireType = WireType(tag & 7);
    return true;
}

uint64_t ProtoReader::ReadRawVarint()
{
    uint64_t value = 0;
    if (!m_Input.ReadVarint64(&value))
    {
        if (m_Input.BytesUntilLimit() == 0)
            ThrowTruncated();
        RaiseProto("Malformed varint at position %zu.", Position());
    }
    return value;
}

uint64_t ProtoReader::ReadFixed64()
{
    uint64_t value = 0;
    if (!m_Input.ReadLittleEndian64(&value))
        ThrowTruncated();
    return value;
}

uint32_t ProtoReader::ReadFixed32()
{
    uint32_t value = 0;
    if (!m_Input.ReadLittleEndian32(&value))
        ThrowTruncated();
    return value;
}

// The length is compared with what remains in the current sub-item before anyone uses it. That
// keeps it within 32 bits and stops AppendBytes from allocating a large array for data that is not
// there.
int32_t ProtoReader::ReadLength()
{
    uint64_t length = ReadRawVarint();
    int remaining = m_Input.BytesUntilLimit();
    if (length > uint64_t(remaining < 0 ? 0 : remaining))
        RaiseProto("Length %llu at position %zu runs past the end of the input.", (unsigned long long)length,
                   Position());
    return static_cast<int32_t>(length);
}

int64_t ProtoReader::ReadInt64()
{
    switch (m_WireType)
    {
    case WireType::Varint: return int64_t(ReadRawVarint());
    case WireType::Fixed64: return int64_t(ReadFixed64());
    // The cast through int32_t extends the sign, so 0xFFFFFFFF reads as -1. ReadUInt64 leaves it
    // out and gives 4294967295 for the same bytes.
    case WireType::Fixed32: return int64_t(int32_t(ReadFixed32()));
    default: ThrowWireTypeException();
    }
}

uint64_t ProtoReader::ReadUInt64()
{
    switch (m_WireType)
    {
    case WireType::Varint: return ReadRawVarint();
    case WireType::Fixed64: return ReadFixed64();
    case WireType::Fixed32: return ReadFixed32();
    default: ThrowWireTypeException();
    }
}

int32_t ProtoReader::ReadInt32()
{
    switch (m_WireType)
    {
    case WireType::Varint:
    {
        uint64_t value = ReadRawVarint();
        // The five-byte form of any 32-bit pattern, or the ten-byte form of a negative int32.
        if (value <= 0xFFFFFFFFull || value >= 0xFFFFFFFF80000000ull)
            return int32_t(uint32_t(value));
        RaiseOverflow();
    }
    case WireType::Fixed64:
    {
        int64_t value = int64_t(ReadFixed64());
        // A wider value is accepted as long as it fits; otherwise the read raises instead of
        // dropping the upper bits.
        if (value < INT32_MIN || value > INT32_MAX)
            RaiseOverflow();
        return int32_t(value);
    }
    case WireType::Fixed32: return int32_t(ReadFixed32());
    default: ThrowWireTypeException();
    }
}

uint32_t ProtoReader::ReadUInt32()
{
    switch (m_WireType)
    {
    case WireType::Varint:
    {
        uint64_t value = ReadRawVarint();
        if (value > 0xFFFFFFFFull)
            RaiseOverflow();
        return uint32_t(value);
    }
    case WireType::Fixed64:
    {
        uint64_t value = ReadFixed64();
        if (value > 0xFFFFFFFFull)
            RaiseOverflow();
        return uint32_t(value);
    }
    case WireType::Fixed32: return ReadFixed32();
    default: ThrowWireTypeException();
    }
}

bool ProtoReader::ReadBoolean()
{
    // Fixed-width encodings are accepted too, through ReadUInt64, which raises for the remaining
    // wire types.
    uint64_t value = m_WireType == WireType::Varint ? ReadRawVarint() : ReadUInt64();
    if (value > 1)
        RaiseProto("Invalid bool value %llu for field %d.", (unsigned long long)value, m_FieldNumber);
    return value == 1;
}

// Joins the field's bytes to those already held, so a 3-byte value and a 2-byte field give a new
// 5-byte array and leave the old one untouched. An empty field returns the existing array itself,
// or a new empty one when there is none, so the result is not null.
ByteArray* ProtoReader::AppendBytes(ByteArray* value)
{
    if (m_WireType != WireType::String)
        ThrowWireTypeException();
    int32_t length = ReadLength();
    if (length == 0)
        return value ? value : NewBytes(0);
    size_t old = value ? value->length : 0;
    ByteArray* joined = NewBytes(old + size_t(length));
    if (old > 0)
        std::memcpy(joined->Items(), value->Items(), old);
    if (!m_Input.ReadRaw(joined->Items() + old, length))
        ThrowTruncated();
    return joined;
}

// Sub-items and skipped groups share this counter, which bounds the recursion of SkipGroup on
// deeply nested input. It is raised after the check, so a refused level is not counted.
void ProtoReader::EnterNesting()
{
    if (m_Depth >= kMaxReadDepth)
        RaiseProto("Sub-items nest deeper than %d at position %zu.", kMaxReadDepth, Position());
    ++m_Depth;
}

// Token layout: bit 62 marks a group; groups keep the outer group's field number,
// length-delimited items the outer limit and group field.
SubItemToken ProtoReader::StartSubItem()
{
    if (m_WireType == WireType::String)
    {
        int32_t length = ReadLength();
        EnterNesting();
        // The limit makes the end of the item look like the end of the input to the reads that
        // follow. PushLimit returns the previous limit, which has to be restored afterwards.
        CodedInputStream::Limit outer = m_Input.PushLimit(length);
        // A field number takes at most 29 bits, so the limit sits above it. An outer limit of 100
        // inside group 3 gives 100 * 536870912 + 3 = 53687091203, and EndSubItem takes both
        // numbers out again.
        int64_t token = (int64_t(uint32_t(outer)) << 29) | int64_t(m_GroupField & ((1 << 29) - 1));
        // Inside a length-delimited item no group is open yet, so an end marker there cannot close
        // a group outside it.
        m_GroupField = 0;
        m_WireType = WireType::None;
        return SubItemToken{token};
    }
    if (m_WireType == WireType::StartGroup)
    {
        EnterNesting();
        int64_t token = (int64_t(1) << 62) | int64_t(m_GroupField);
        m_GroupField = m_FieldNumber;
        m_WireType = WireType::None;
        return SubItemToken{token};
    }
    ThrowWireTypeException();
}

// The token's kind decides what counts as complete: a group needs its end marker to have been
// read, a length-delimited item needs every byte consumed. The outer state is restored after that
// check, and the wire type is cleared because the item was the value of its field.
void ProtoReader::EndSubItem(SubItemToken token)
{
    if (m_Depth <= 0)
        RaiseProto("Sub-item ended out of order.");
    if (token.value & (int64_t(1) << 62))
    {
        if (!m_GroupEnded)
            RaiseProto("Group %d is not closed at position %zu.", m_GroupField, Position());
        m_GroupEnded = false;
        m_GroupField = int32_t(token.value & ((1 << 29) - 1));
    }
    else
    {
        if (m_GroupField != 0 || m_Input.BytesUntilLimit() != 0)
            RaiseProto("Sub-item not read to its end at position %zu.", Position());
        m_Input.PopLimit(CodedInputStream::Limit(uint32_t(uint64_t(token.value) >> 29)));
        m_GroupField = int32_t(token.value & ((1 << 29) - 1));
    }
    --m_Depth;
    m_WireType = WireType::None;
}

// Serves values that follow one another in a length-delimited item without headers of their own.
// The caller names the wire type, which is set anew for each value, and false means that the item
// is used up.
bool ProtoReader::HasSubValue(WireType wireType)
{
    m_WireType = wireType;
    return m_Input.BytesUntilLimit() > 0;
}

void ProtoReader::NoteObject(Object* object) { (void)object; }

// Reads up to the matching end marker. The headers are kept in local variables, so m_FieldNumber,
// m_WireType and m_FieldStart still describe the outer field. Nested groups recurse with their own
// number, so a marker for a different group raises.
void ProtoReader::SkipGroup(int32_t fieldNumber)
{
    EnterNesting();
    for (;;)
    {
        if (m_Input.BytesUntilLimit() == 0)
            RaiseProto("Group %d is not closed before the end of its input.", fieldNumber);
        size_t start = Position();
        uint32_t tag = m_Input.ReadTagNoLastTag();
        if (tag == 0 || (tag >> 3) == 0 || (tag & 7) > 5)
        {
            if (tag == 0 && m_Input.BytesUntilLimit() == 0)
                ThrowTruncated();
            RaiseProto("Invalid field header at position %zu.", start);
        }
        WireType wireType = WireType(tag & 7);
        int32_t number = int32_t(tag >> 3);
        if (wireType == WireType::EndGroup)
        {
            if (number != fieldNumber)
                RaiseProto("Unexpected end of group %d at position %zu.", number, start);
            break;
        }
        switch (wireType)
        {
        case WireType::Varint: ReadRawVarint(); break;
        case WireType::Fixed64: ReadFixed64(); break;
        case WireType::Fixed32: ReadFixed32(); break;
        case WireType::String:
            if (!m_Input.Skip(ReadLength()))
                ThrowTruncated();
            break;
        case WireType::StartGroup: SkipGroup(number); break;
        default: break;
        }
    }
    --m_Depth;
}

// Consumes the value of the current field according to its wire type, then clears the type so that
// the value cannot be read a second time. An end-group marker or a missing header has no value to
// skip and raises.
void ProtoReader::SkipField()
{
    switch (m_WireType)
    {
    case WireType::Varint: ReadRawVarint(); break;
    case WireType::Fixed64: ReadFixed64(); break;
    case WireType::Fixed32: ReadFixed32(); break;
    case WireType::String:
        if (!m_Input.Skip(ReadLength()))
            ThrowTruncated();
        break;
    case WireType::StartGroup: SkipGroup(m_FieldNumber); break;
    default: ThrowWireTypeException();
    }
    m_WireType = WireType::None;
}

void ProtoReader::AppendExtensionData(Extensible* instance)
{
    CheckNotNull(instance);
    // m_FieldStart is where the header began, so the copied range covers header and value and can
    // be written back as it is. For a header at 40 and a value ending at 45, five bytes are kept.
    // The skip comes before the append, so a malformed field raises without storing anything.
    size_t start = m_FieldStart;
    SkipField();
    size_t end = Position();
    instance->GetExtension(true)->Append(m_Data + start, end - start);
}

// ---------------------------------------------------------------------------------
// Type model

ByteArray* TypeModel::SerializeToArray(Object* value)
{
    CheckNotNull(value);
    int32_t key = ModelKey(this, ObjectClass(value));
    if (key < 0)
        RaiseException("System", "InvalidOperationException", "Type is not expected by this model: %s",
                       ClassFullName(ObjectClass(value)).c_str());
    // The writer lives just for this call, and the model gets a plain pointer to it, so the model
    // must not keep that pointer. The bytes are copied into a managed array before the writer goes
    // away.
    ProtoWriter writer;
    ProtoWriter* writerArgument = &writer;
    Call(ModelMethod(this, "Serialize", 3), this, key, value, static_cast<void*>(writerArgument));
    return writer.ToArray();
}

Object* TypeModel::DeserializeFromArray(ByteArray* data, Object* value, TypeObject* type)
{
    CheckNotNull(data);
    if (type == nullptr)
        RaiseArgumentNull("type");
    // The key comes from the requested type, not from value, so value may be null here and is
    // passed on to the model as it is.
    Class* klass = ClassFromSystemType(type);
    int32_t key = ModelKey(this, klass);
    if (key < 0)
        RaiseException("System", "InvalidOperationException", "Type is not expected by this model: %s",
                       ClassFullName(klass).c_str());
    ProtoReader reader(data->Items(), data->length);
    ProtoReader* readerArgument = &reader;
    const Method* deserialize = ModelMethod(this, "Deserialize", 3);
    if (!ClassIsEnum(klass))
        return Call(deserialize, this, key, value, static_cast<void*>(readerArgument));
    // An enumeration value travels as field 1; other fields are skipped.
    while (int32_t field = reader.ReadFieldHeader())
    {
        if (field == 1)
            value = Call(deserialize, this, key, value, static_cast<void*>(readerArgument));
        else
            reader.SkipField();
    }
    return value;
}

namespace
{
constexpr const char* kImage = kProtobufImageName;
constexpr const char* kNamespace = "Tressel.Protobuf";

ClassDef<ProtoException, Exception> s_ProtoException(kImage, kNamespace, "ProtoException");
ClassDef<WireType> s_WireType(kImage, kNamespace, "WireType");
// Each definition registers its class during static initialisation. Fields are named along with
// their member pointers, and the names are what other code and the metadata file see.
ClassDef<ExtensionData> s_ExtensionData(kImage, kNamespace, "ExtensionData", [](ClassBuilder<ExtensionData>& c) {
    c.Field("buffer", &ExtensionData::buffer, kFieldPrivate);
    c.Field("length", &ExtensionData::length, kFieldPrivate);
});
ClassDef<Extensible> s_Extensible(kImage, kNamespace, "Extensible", [](ClassBuilder<Extensible>& c) {
    c.Field("extensionObject", &Extensible::extensionObject, kFieldPrivate);
    c.Method<&Extensible::GetExtension>("GetExtension");
}, kTypePublic | kTypeAbstract);
ClassDef<TypeModel> s_TypeModel(kImage, kNamespace, "TypeModel", [](ClassBuilder<TypeModel>& c) {
    // The abstract signatures have to agree with the calls above in name, argument count and
    // types. The writer or reader is declared as void*, which is why the callers cast their
    // pointers before passing them.
    c.Abstract<int32_t(TypeObject*)>("GetKey");
    c.Abstract<void(int32_t, Object*, void*)>("Serialize");
    c.Abstract<Object*(int32_t, Object*, void*)>("Deserialize");
    c.Method<&TypeModel::SerializeToArray>("SerializeToArray");
    c.Method<&TypeModel::DeserializeFromArray>("DeserializeFromArray");
}, kTypePublic | kTypeAbstract);
} // namespace

void RegisterProtobufLibrary()
{
    // The definitions above register themselves when this unit is initialised; being
    // called keeps the unit in the program.
}
} // namespace tressel::protobuf
