#pragma once
// Instance layouts of the Tressel run time: the header every managed object starts
// with, UTF-16 strings, arrays (header, bounds, length, items) and the core library's
// generic list, plus allocation, boxing and element access on them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tressel
{
struct Class;

// Object header: class pointer, then the monitor word.
struct Object
{
    Class* klass;
    void* monitor;
};
constexpr int32_t kObjectHeaderSize = 16;

// A string holds `length` UTF-16 units from offset 20, followed by a 0 unit.
struct String : Object
{
    int32_t length;
    char16_t firstChar;

    char16_t* Chars() { return &firstChar; }
    const char16_t* Chars() const { return &firstChar; }
    int32_t GetLength() const { return length; }
};
constexpr int32_t kStringCharsOffset = 20;

// An array: header, bounds (null for one-dimensional arrays), the unsigned 32-bit
// length, then the items from offset 32.
struct Array : Object
{
    void* bounds;
    uint32_t length;
    uint32_t reserved;

    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + sizeof(Array); }
};
constexpr int32_t kArrayDataOffset = 32;

// Raises IndexOutOfRangeException unless 0 <= index < length.
void CheckArrayIndex(const Array* array, int32_t index);

template <class T>
struct ArrayOf : Array
{
    T* Items() { return reinterpret_cast<T*>(Data()); }
    // Bounds-checked access; an index out of range raises IndexOutOfRangeException.
    T& operator[](int32_t index)
    {
        CheckArrayIndex(this, index);
        return Items()[index];
    }
};

// Layout of "List`1" of the core library: items array, item count, version.
template <class T>
struct List : Object
{
    ArrayOf<T>* items;
    int32_t size;
    int32_t version;
};

// Boxed value: the header followed by the value's bytes.
inline void* Unbox(Object* boxed) { return reinterpret_cast<unsigned char*>(boxed) + kObjectHeaderSize; }

Class* ObjectClass(const Object* object);

// Allocates a zeroed instance of the class; no constructor runs. Objects of classes
// with a finalizer are registered with the collector for finalization.
Object* NewObject(Class* klass);
// Counting of the objects NewObject makes, per class (off unless asked for: a run that
// reports which classes it reached). The counts are by full class name, ordered by it.
void SetCountingObjects(bool counting);
std::vector<std::pair<std::string, uint64_t>> CountedObjects();
Object* Box(Class* valueClass, const void* value);

String* NewString(const char* utf8);
String* NewStringWithLength(const char* utf8, size_t byteLength);
String* NewStringUtf16(const char16_t* units, int32_t length);
// UTF-16 to UTF-8; null gives the empty string.
std::string StringToUtf8(const String* string);
int32_t StringLengthOrZero(const String* string);
// The run time's string hash: h * 31 + unit over the UTF-16 units, wrapping at 32 bits; null gives 0.
int32_t StringHashCode(std::u16string_view units);
int32_t StringHashCode(const String* string);
// StringToUtf8 of the string held in a slot (a field or an array item).
inline std::string StringFieldToUtf8(String* const* slot) { return StringToUtf8(*slot); }

// A negative length raises OverflowException.
Array* NewArray(Class* itemClass, int32_t length);
// As NewArray, for callers that hold the one-dimensional array class already (it
// skips the array-class lookup on hot paths).
Array* NewArrayOfClass(Class* arrayClass, int32_t length);
uint32_t ArrayLength(const Array* array);
// No bound check: callers check.
void* ArrayElementAddress(Array* array, int32_t index, int32_t itemSize);
Object** ArrayElement(Array* array, int32_t index);
Object* ReadArrayElement(Array* array, int32_t index);
void SetArrayElementRef(Array* array, int32_t index, Object* value);

template <class T>
ArrayOf<T>* NewArrayOf(Class* itemClass, int32_t length)
{
    return static_cast<ArrayOf<T>*>(NewArray(itemClass, length));
}

bool ReferenceIsNull(Object* const* slot);
Object* ReadReference(Object* const* slot);
} // namespace tressel
