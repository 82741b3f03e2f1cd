/*
 * Keeps a run of bytes in a managed array: buffer is the storage, count says how many bytes from
 * its start are in use, and the rest is spare capacity. The constructors and factories either copy
 * their source into new storage or adopt an array as it is. Appending, inserting and replacing go
 * through Reserve, which may swap in a larger array, so a raw pointer into the old one must not be
 * kept across such a call. Text conversion without a named encoding uses one static encoding
 * shared by all instances. The class definition at the end publishes the members to the managed
 * run time under their string names.
 */
#include "game/net/Octets.h"

#include <cstring>

#include "base/Logging.h"

namespace Game::QNET::Common
{
namespace
{
// Null until GetTextEncoding is first called or SetEncoding stores a choice. The managed static
// field TextEncoding is bound to this same variable, so both sides see one value.
tressel::Encoding* s_TextEncoding = nullptr;

// Separator written after each byte by Dump.
const char kDumpSeparator = ' ';

// No constructor has run on the result. The constructors that only reserve never set count, and
// Reserve reads buffer, so both rely on the new object starting with null and zero fields.
Octets* Allocate()
{
    return static_cast<Octets*>(tressel::NewObject(tressel::ClassOf<Octets>()));
}

// Only the text is checked here. The encoding is dereferenced directly, so the caller must pass
// one that is not null.
ByteArray* EncodeText(tressel::Encoding* encoding, tressel::String* text)
{
    tressel::CheckNotNull(text);
    return encoding->GetBytes(text);
}

tressel::Encoding* EncodingByName(tressel::String* name)
{
    tressel::CheckNotNull(name);
    return tressel::GetEncoding(name);
}
} // namespace

tressel::Encoding* Octets::GetTextEncoding()
{
    // UTF-8 is the default only while nothing has been chosen. An encoding set earlier through
    // SetEncoding is kept.
    if (s_TextEncoding == nullptr)
        s_TextEncoding = tressel::EncodingUTF8();
    return s_TextEncoding;
}

void Octets::SetEncoding(tressel::String* name)
{
    // The lookup runs before the assignment, so a name that raises leaves the previous encoding in
    // force. The change applies to existing objects too, because they hold bytes and no encoding
    // of their own.
    s_TextEncoding = EncodingByName(name);
}

void Octets::Ctor()
{
    Reserve(DefaultSize);
}

void Octets::Ctor(int32_t capacity)
{
    // The capacity is a minimum, rounded up by Reserve: 100 gives 128 bytes, and anything up to 16
    // gives 16. The count stays at zero.
    Reserve(capacity);
}

void Octets::Ctor(Octets* other)
{
    tressel::CheckNotNull(other);
    // Only the used bytes are copied, and the capacity is fitted to them: a source with 20 used
    // bytes in a 1024-byte array gives a copy with capacity 32.
    Ctor(other, 0, other->count);
}

void Octets::Ctor(ByteArray* array)
{
    tressel::CheckNotNull(array);
    Ctor(array, 0, int32_t(array->length));
}

void Octets::Ctor(ByteArray* array, int32_t offset, int32_t length)
{
    // Checked before any storage is reserved, so a bad range fails without an allocation.
    CheckArrayRange(array, offset, length);
    Reserve(length);
    ArrayCopy(array, offset, buffer, 0, length);
    count = length;
}

void Octets::Ctor(Octets* other, int32_t offset, int32_t length)
{
    tressel::CheckNotNull(other);
    // The range is measured against the other object's array, not its count, so it may reach into
    // spare capacity.
    Ctor(other->buffer, offset, length);
}

void Octets::Ctor(tressel::String* text)
{
    Ctor(text, GetTextEncoding());
}

void Octets::Ctor(tressel::String* text, tressel::Encoding* encoding)
{
    tressel::CheckNotNull(encoding);
    // Goes through the copying constructor, so the storage gets a rounded capacity. FromString
    // instead keeps the encoded array itself.
    Ctor(EncodeText(encoding, text));
}

// The length is stored unchecked and must lie between 0 and the array's length. The caller's array
// and this object then share their bytes until a growth or a replaced buffer parts them. The
// capacity is the array's own length, which need not be a power of two.
void Octets::CtorAdopt(ByteArray* array, int32_t length)
{
    buffer = array;
    count = length;
}

Octets* Octets::New()
{
    Octets* o = Allocate();
    o->Ctor();
    return o;
}

Octets* Octets::New(int32_t capacity)
{
    Octets* o = Allocate();
    o->Ctor(capacity);
    return o;
}

Octets* Octets::New(Octets* other)
{
    Octets* o = Allocate();
    o->Ctor(other);
    return o;
}

Octets* Octets::New(ByteArray* array)
{
    Octets* o = Allocate();
    o->Ctor(array);
    return o;
}

Octets* Octets::New(ByteArray* array, int32_t offset, int32_t length)
{
    Octets* o = Allocate();
    o->Ctor(array, offset, length);
    return o;
}

Octets* Octets::New(const void* data, int32_t length)
{
    Octets* o = New(length);
    // With a length of zero the data pointer is not touched and may be null.
    if (length > 0)
        std::memcpy(o->Data(), data, size_t(length));
    // New(length) gives an empty object with enough room, so the count has to be set once the
    // bytes are in.
    o->count = length;
    return o;
}

Octets* Octets::Wrap(ByteArray* array, int32_t length)
{
    Octets* o = Allocate();
    o->CtorAdopt(array, length);
    return o;
}

Octets* Octets::Wrap(ByteArray* array)
{
    tressel::CheckNotNull(array);
    // The whole array counts as used, which leaves no spare room. Wrapping 10 bytes and pushing
    // one more calls Reserve(11), which moves the data to a 16-byte array and ends the sharing.
    return Wrap(array, int32_t(array->length));
}

Octets* Octets::FromString(tressel::String* text, tressel::String* encodingName)
{
    // The encoding name is resolved before the text is looked at, so a bad name is reported first
    // when both are bad.
    ByteArray* bytes = EncodeText(EncodingByName(encodingName), text);
    return Wrap(bytes, int32_t(bytes->length));
}

// Ensures room for n bytes without changing count, and never shrinks. When it grows, buffer
// becomes another array, so pointers from Data and arrays from get_buffer no longer refer to the
// live storage.
Octets* Octets::Reserve(int32_t n)
{
    // The comparison is made in signed 64-bit, so a negative n counts as already satisfied instead
    // of turning into a huge unsigned number.
    if (buffer != nullptr && int64_t(buffer->length) >= n)
        return this;
    // Must come before the loop: past 2^30 the next doubling does not fit in 32 bits, so the loop
    // could not reach n.
    if (n > kMaxCapacity)
        tressel::RaiseException("System", "OutOfMemoryException",
                                "Octets cannot hold %d bytes: the largest capacity is %d bytes.", n, kMaxCapacity);
    // Computed from n alone, not from the old capacity.
    int32_t capacity = kMinCapacity;
    // For n = 100 the capacity goes 16, 32, 64, 128. Since it at least doubles from one power of
    // two to the next, a series of single pushes reallocates rarely.
    while (capacity < n)
        capacity <<= 1;
    ByteArray* grown = NewByteArray(capacity);
    // Only the used bytes move over. Whatever lay in the spare capacity is left behind with the
    // old array.
    if (buffer != nullptr && count > 0)
        std::memcpy(grown->Items(), buffer->Items(), size_t(count));
    buffer = grown;
    return this;
}

Octets* Octets::Resize(int32_t n)
{
    Reserve(n);
    // Bytes that come into use here are not cleared. Going from 10 to 4 and back to 10 within the
    // same storage brings the old six bytes back.
    count = n;
    return this;
}

Octets* Octets::Clear()
{
    // The storage and its contents stay, so refilling up to the old capacity needs no allocation.
    count = 0;
    return this;
}

Octets* Octets::Swap(Octets* other)
{
    tressel::CheckNotNull(other);
    // Exchanges storage without copying bytes. Fields added by a derived type, such as a stream's
    // read position, are not exchanged.
    std::swap(buffer, other->buffer);
    std::swap(count, other->count);
    return this;
}

Octets* Octets::PushByte(uint8_t b)
{
    // Has to run before buffer is read on the next line, because it may replace the array. The
    // 129th byte in a 128-byte array moves the data to 256 bytes.
    Reserve(count + 1);
    buffer->Items()[count++] = b;
    return this;
}

Octets* Octets::Insert(int32_t pos, ByteArray* data, int32_t offset, int32_t length)
{
    // If a check below fails, the capacity may already have grown, but the used bytes and the
    // count are as before.
    Reserve(count + length);
    // Both ranges are checked before the move, so a failing copy cannot leave the used bytes shifted.
    CheckArrayRange(data, offset, length);
    if (pos < 0 || pos > count)
        tressel::RaiseException("System", "ArgumentOutOfRangeException",
                                "Insert position %d lies outside the %d used bytes.", pos, count);
    // Opens the gap, and relies on ArrayCopy coping with overlapping ranges. With 5 used bytes,
    // pos 2 and length 3, bytes 2 to 4 move to 5 to 7, the new data fills 2 to 4 and the count
    // becomes 8. With pos equal to count nothing moves and the insertion is an append.
    ArrayCopy(buffer, pos, buffer, pos + length, count - pos);
    ArrayCopy(data, offset, buffer, pos, length);
    count += length;
    return this;
}

Octets* Octets::Insert(int32_t pos, Octets* x, int32_t offset, int32_t length)
{
    tressel::CheckNotNull(x);
    if (x == this)
    {
        // Inserting a range of itself: copy the range out first, the move would overwrite it.
        ByteArray* copy = NewByteArray(length < 0 ? 0 : length);
        // A negative length gets an empty array above, so this copy is the call that rejects it.
        // With bytes 1 2 3, inserting the object's own first two bytes at position 1 gives 1 1 2 2
        // 3.
        ArrayCopy(buffer, offset, copy, 0, length);
        return Insert(pos, copy, 0, length);
    }
    return Insert(pos, x->buffer, offset, length);
}

Octets* Octets::Insert(int32_t pos, ByteArray* data)
{
    tressel::CheckNotNull(data);
    return Insert(pos, data, 0, int32_t(data->length));
}

Octets* Octets::Insert(int32_t pos, Octets* x)
{
    tressel::CheckNotNull(x);
    // Takes the used bytes only, not the spare capacity. Passing the object itself is allowed,
    // because the overload called here copies the range first.
    return Insert(pos, x, 0, x->count);
}

Octets* Octets::Erase(int32_t from, int32_t to)
{
    // A reversed range would move bytes up and grow the count: refused like any range outside the data.
    if (from < 0 || to < from || to > count)
        tressel::RaiseException("System", "ArgumentOutOfRangeException",
                                "Erase range [%d, %d) lies outside the %d used bytes.", from, to, count);
    // The end is exclusive. With 10 used bytes, Erase(2, 5) moves the five bytes from 5 down to 2
    // and leaves 7. Equal bounds remove nothing, and the capacity does not change.
    ArrayCopy(buffer, to, buffer, from, count - to);
    count -= to - from;
    return this;
}

Octets* Octets::Replace(ByteArray* source, int32_t offset, int32_t length)
{
    try
    {
        // Raised inside the try so that a null source is logged by the same handler as a failed
        // copy.
        if (source == nullptr)
            tressel::RaiseNullReferenceEmpty();
        Reserve(length);
        ArrayCopy(source, offset, buffer, 0, length);
        // Set only after the copy has succeeded, so a failed call keeps the old count, though the
        // capacity may have grown.
        count = length;
        return this;
    }
    catch (const tressel::ManagedException&)
    {
        // The source bytes are not listed: octets carry tokens and keys.
        if (source == nullptr)
        {
            WarningString("Octets.Replace: no source array");
            throw;
        }
        WarningStringMsg("Octets.Replace: copy of %d bytes from offset %d failed", length, offset);
        // The buffer can still be null here when Reserve itself raised on an object without
        // storage.
        if (buffer != nullptr)
            WarningStringMsg("Octets.Replace: source length %u, capacity %u, used %d", source->length,
                             buffer->length, count);
        else
            WarningStringMsg("Octets.Replace: source length %u, used %d", source->length, count);
        throw;
    }
}

Octets* Octets::Replace(Octets* x)
{
    tressel::CheckNotNull(x);
    return Replace(x->buffer, 0, x->count);
}

Octets* Octets::Replace(ByteArray* source)
{
    tressel::CheckNotNull(source);
    return Replace(source, 0, int32_t(source->length));
}

Octets* Octets::Replace(Octets* x, int32_t offset, int32_t length)
{
    tressel::CheckNotNull(x);
    // The offset and length are checked against the other object's capacity, so the range may go
    // past its used bytes.
    return Replace(x->buffer, offset, length);
}

ByteArray* Octets::ToArray()
{
    // The result is exactly count bytes long and independent of the buffer. An empty object gives
    // an empty array, even when it has no storage.
    ByteArray* out = NewByteArray(count);
    if (count > 0)
        std::memcpy(out->Items(), buffer->Items(), size_t(count));
    return out;
}

ByteArray* Octets::GetBytes()
{
    return GetBytes(0, -1);
}

ByteArray* Octets::GetBytes(int32_t offset, int32_t length)
{
    // A negative length means up to the end of the used bytes: with count 10 and offset 4 it
    // becomes 6. An explicit length is bounded by the capacity instead.
    if (length < 0)
        length = count - offset;
    ByteArray* out = NewByteArray(length);
    ArrayCopy(buffer, offset, out, 0, length);
    return out;
}

uint8_t Octets::GetByte(int32_t pos)
{
    // Within the capacity, not the used count.
    return (*buffer)[pos];
}

// Writing past count stores the byte but does not extend the used range. It becomes part of the
// data only once count covers it, for example after Resize.
void Octets::SetByte(int32_t pos, uint8_t b)
{
    (*buffer)[pos] = b;
}

Octets* Octets::Clone()
{
    // Copies the used bytes. Called on a stream through an Octets pointer, it yields a plain
    // Octets without read positions, since this method is not virtual.
    return New(this);
}

tressel::String* Octets::ToString()
{
    return GetString();
}

tressel::String* Octets::GetString()
{
    return GetTextEncoding()->GetString(buffer, 0, count);
}

tressel::String* Octets::GetString(int32_t offset, int32_t length)
{
    return GetTextEncoding()->GetString(buffer, offset, length);
}

tressel::String* Octets::GetString(int32_t offset, int32_t length, tressel::Encoding* encoding)
{
    // Stands outside the try, so a null encoding raises as it is, while decoding failures pass
    // through RaiseSystemError.
    tressel::CheckNotNull(encoding);
    try
    {
        return encoding->GetString(buffer, offset, length);
    }
    catch (const tressel::ManagedException& e)
    {
        RaiseSystemError(e);
    }
}

tressel::String* Octets::GetString(tressel::Encoding* encoding)
{
    return GetString(0, count, encoding);
}

tressel::String* Octets::GetString(int32_t offset, int32_t length, tressel::String* encodingName)
{
    // Left unset on failure, which is fine because RaiseSystemError does not return. A null name
    // fails inside the try as well and takes the same way out.
    tressel::Encoding* encoding;
    try
    {
        encoding = EncodingByName(encodingName);
    }
    catch (const tressel::ManagedException& e)
    {
        RaiseSystemError(e);
    }
    return GetString(offset, length, encoding);
}

tressel::String* Octets::GetString(tressel::String* encodingName)
{
    return GetString(0, count, encodingName);
}

tressel::String* Octets::GetUnicodeString()
{
    // Ignores the shared encoding, so it reads back what SetUnicodeString stored whatever
    // SetEncoding has chosen.
    return tressel::EncodingUnicode()->GetString(buffer, 0, count);
}

void Octets::SetString(tressel::String* text)
{
    ByteArray* bytes = EncodeText(GetTextEncoding(), text);
    // The encoded array replaces the storage instead of being copied into it, so the capacity
    // becomes its exact length and may shrink. Encoding comes first, so a null text leaves the
    // object unchanged.
    buffer = bytes;
    count = int32_t(bytes->length);
}

void Octets::SetUnicodeString(tressel::String* text)
{
    ByteArray* bytes = EncodeText(tressel::EncodingUnicode(), text);
    buffer = bytes;
    count = int32_t(bytes->length);
}

void Octets::Dump()
{
    // Bytes print as unsigned decimals: 1 and 255 give "1 255 " and a line break. An empty object
    // prints just the line break.
    for (int32_t k = 0; k < count; ++k)
        ConsolePrintf("%d%c", buffer->Items()[k], kDumpSeparator);
    ConsolePrintf("\n");
}

int32_t Octets::CompareTo(Octets* other)
{
    tressel::CheckNotNull(other);
    // Length decides before content, so this is not dictionary order: the single byte 9 sorts
    // before the two bytes 1 1.
    if (count != other->count)
        return count - other->count;
    for (int32_t k = 0; k < count; ++k)
    {
        // Widened to int so that the difference keeps its sign, from -255 to 255.
        int32_t a = buffer->Items()[k], b = other->buffer->Items()[k];
        if (a != b)
            return a - b;
    }
    return 0;
}

int32_t Octets::CompareTo(tressel::Object* other)
{
    // An object of another type raises here, whereas Equals answers false for it.
    return CompareTo(static_cast<Octets*>(tressel::CastClass(other, tressel::ClassOf<Octets>())));
}

bool Octets::Equals(tressel::Object* other)
{
    if (other == this)
        return true;
    // Null and other types are unequal rather than a failure: equality is asked by containers.
    if (other == nullptr || !tressel::IsInstanceOf(other, tressel::ClassOf<Octets>()))
        return false;
    // Capacity and stream positions play no part, so a stream equals a plain Octets with the same
    // used bytes.
    return CompareTo(static_cast<Octets*>(other)) == 0;
}

int32_t Octets::GetHashCode()
{
    if (buffer == nullptr)
        return 0;
    if (count < 1)
        return 1;
    // Unsigned arithmetic makes the overflow wrap in a defined way. Bytes 1 and 2 give 1 * 31 + 1
    // = 32, then 32 * 31 + 2 = 994. The hash follows the contents, so an object must not be
    // changed while it serves as a key in a hash container.
    uint32_t h = 1;
    for (int32_t k = 0; k < count; ++k)
        h = h * 31 + buffer->Items()[k];
    return int32_t(h);
}

namespace
{
// Registration needs an address, which this variable provides. The native constructor uses the
// constant itself and does not read this copy.
int32_t s_DefaultSize = Octets::DefaultSize;

using O = Octets;
// The strings are the names managed code binds to, so renaming a C++ method must leave them alone.
// The casts pick one overload each, as the address of an overloaded method is ambiguous without
// them.
tressel::ClassDef<Octets> s_Class(
    kGameImage, "QNET.Common", "Octets",
    [](tressel::ClassBuilder<Octets>& c)
    {
        c.Field("buffer", &O::buffer);
        c.Field("count", &O::count);
        c.StaticField("DefaultSize", &s_DefaultSize, tressel::kFieldPublic | tressel::kFieldInitOnly);
        c.StaticField("TextEncoding", &s_TextEncoding, tressel::kFieldPrivate);
        c.Constructor<static_cast<void (O::*)()>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(int32_t)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(O*)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(ByteArray*)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(ByteArray*, int32_t, int32_t)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(O*, int32_t, int32_t)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(tressel::String*)>(&O::Ctor)>();
        c.Constructor<static_cast<void (O::*)(tressel::String*, tressel::Encoding*)>(&O::Ctor)>();
        // To managed callers this is the constructor taking an array and a length, and it shares
        // the array. The forms taking an array alone or with an offset copy it.
        c.Constructor<&O::CtorAdopt>();
        c.Method<static_cast<O* (*)(ByteArray*, int32_t)>(&O::Wrap)>("Wrap");
        c.Method<static_cast<O* (*)(ByteArray*)>(&O::Wrap)>("Wrap");
        c.Method<&O::FromString>("FromString");
        c.Method<&O::Reserve>("Reserve");
        c.Method<&O::Resize>("Resize");
        c.Method<&O::Clear>("Clear");
        c.Method<&O::Swap>("Swap");
        c.Method<&O::PushByte>("PushByte");
        c.Method<static_cast<O* (O::*)(int32_t, ByteArray*, int32_t, int32_t)>(&O::Insert)>("Insert");
        c.Method<static_cast<O* (O::*)(int32_t, O*, int32_t, int32_t)>(&O::Insert)>("Insert");
        c.Method<static_cast<O* (O::*)(int32_t, ByteArray*)>(&O::Insert)>("Insert");
        c.Method<static_cast<O* (O::*)(int32_t, O*)>(&O::Insert)>("Insert");
        c.Method<&O::Erase>("Erase");
        c.Method<static_cast<O* (O::*)(ByteArray*, int32_t, int32_t)>(&O::Replace)>("Replace");
        c.Method<static_cast<O* (O::*)(O*)>(&O::Replace)>("Replace");
        c.Method<static_cast<O* (O::*)(ByteArray*)>(&O::Replace)>("Replace");
        c.Method<static_cast<O* (O::*)(O*, int32_t, int32_t)>(&O::Replace)>("Replace");
        c.Method<&O::get_size>("get_size");
        c.Method<&O::get_capacity>("get_capacity");
        c.Method<&O::get_buffer>("get_buffer");
        c.Method<&O::ToArray>("ToArray");
        c.Method<static_cast<ByteArray* (O::*)()>(&O::GetBytes)>("GetBytes");
        c.Method<static_cast<ByteArray* (O::*)(int32_t, int32_t)>(&O::GetBytes)>("GetBytes");
        c.Method<&O::GetByte>("GetByte");
        c.Method<&O::SetByte>("SetByte");
        c.Method<&O::Clone>("Clone");
        c.Virtual<&O::ToString>("ToString");
        c.Method<static_cast<tressel::String* (O::*)()>(&O::GetString)>("GetString");
        c.Method<static_cast<tressel::String* (O::*)(int32_t, int32_t)>(&O::GetString)>("GetString");
        c.Method<static_cast<tressel::String* (O::*)(int32_t, int32_t, tressel::Encoding*)>(&O::GetString)>(
            "GetString");
        c.Method<static_cast<tressel::String* (O::*)(tressel::Encoding*)>(&O::GetString)>("GetString");
        c.Method<static_cast<tressel::String* (O::*)(int32_t, int32_t, tressel::String*)>(&O::GetString)>(
            "GetString");
        c.Method<static_cast<tressel::String* (O::*)(tressel::String*)>(&O::GetString)>("GetString");
        c.Method<&O::GetUnicodeString>("GetUnicodeString");
        c.Method<&O::SetString>("SetString");
        c.Method<&O::SetUnicodeString>("SetUnicodeString");
        c.Method<&O::SetEncoding>("SetEncoding");
        c.Method<&O::Dump>("Dump");
        c.Method<static_cast<int32_t (O::*)(O*)>(&O::CompareTo)>("CompareTo");
        c.Method<static_cast<int32_t (O::*)(tressel::Object*)>(&O::CompareTo)>("CompareTo");
        // Registered as virtual so that calls made through a plain object reference arrive here.
        // Equals and GetHashCode must keep reading the same used bytes.
        c.Virtual<&O::Equals>("Equals");
        c.Virtual<&O::GetHashCode>("GetHashCode");
    });
} // namespace
} // namespace Game::QNET::Common
