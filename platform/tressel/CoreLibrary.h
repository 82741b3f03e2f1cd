#pragma once
// The core library image ("mscorlib.dll"): System.Object, the primitives, strings,
// arrays, types, delegates, exceptions, the generic list, the string builder,
// encodings, the activator and the collector's class.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"

namespace tressel
{
constexpr const char* kCoreLibraryImageName = "mscorlib.dll";

struct SystemException : Exception
{
};
struct NullReferenceException : SystemException
{
};
struct IndexOutOfRangeException : SystemException
{
};
struct ArgumentException : SystemException
{
};
struct ArgumentNullException : ArgumentException
{
};
struct ArgumentOutOfRangeException : ArgumentException
{
};
struct InvalidCastException : SystemException
{
};
struct InvalidOperationException : SystemException
{
};
struct ObjectDisposedException : InvalidOperationException
{
};
struct NotSupportedException : SystemException
{
};
struct FormatException : SystemException
{
};
struct ArithmeticException : SystemException
{
};
struct OverflowException : ArithmeticException
{
};
struct OutOfMemoryException : SystemException
{
};
struct MissingMethodException : SystemException
{
};
struct SecurityException : SystemException
{
};
struct TargetParameterCountException : Exception
{
};

// System.Runtime.Serialization: the named values an object is restored from, and the
// context (its state bits) a restoring constructor is handed.
struct SerializationException : SystemException
{
};
struct SerializationInfo : Object
{
    ArrayOf<String*>* names;
    ArrayOf<Object*>* values;
    int32_t count;

    static SerializationInfo* New();
    // A name given twice, or a null name, raises.
    void AddValue(String* name, Object* value);
    // A missing name raises SerializationException.
    Object* GetValue(String* name);
    // The value of a name, null when the name is missing.
    Object* Find(const char* name) const;
    int32_t get_MemberCount() { return count; }
};
struct StreamingContext
{
    int32_t state;
};
// Exception's restoring constructor: the message, inner exception and stack text stored under
// "Message", "InnerException" and "StackTraceString"; a null info raises ArgumentNullException.
void ConstructExceptionFromInfo(Exception* self, SerializationInfo* info, StreamingContext context);

struct Attribute : Object
{
};
// System.ObsoleteAttribute: a member kept for older callers, with the text naming what replaces
// it; an error mark makes a use of the member an error rather than a warning.
struct ObsoleteAttribute : Attribute
{
    String* message;
    bool error;

    void Construct();
    void ConstructWithMessage(String* text);
    void ConstructWithMessageAndError(String* text, bool isError);
    String* get_Message() { return message; }
    bool get_IsError() { return error; }
};
struct IDisposable : Object
{
};
struct IEnumerator : Object
{
};

// The parameter of the generic definitions ("T").
struct GenericParameter : Object
{
};
// The definition "List`1" itself; instantiations share its layout.
struct ListDefinition : List<GenericParameter*>
{
    static inline int32_t s_DefaultCapacity = 4;
};

// Makes sure the core library's registrations are linked in; called by Initialize.
void RegisterCoreLibrary();
} // namespace tressel
