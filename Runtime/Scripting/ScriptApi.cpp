/*
 * Converts text between UTF-8 and managed strings, runs managed methods and constructors, creates
 * wrappers by class ID and raises managed exceptions, on top of the tressel run time. The raisers
 * that take a format pick an exception class and hand over to RaiseFormatted, which never returns.
 * Wrapper creation and RaiseMovraException look the scripting manager up on each call and check it
 * for null. Nothing is cached here between calls.
 */
#include "Runtime/Scripting/ScriptApi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "base/FormatString.h"
#include "base/UnicodeText.h"

namespace
{
// Formats into a buffer of the exception message size, cutting longer text.
[[noreturn]] void RaiseFormatted(ScriptingClassPtr klass, const char* format, va_list args)
{
    char message[tressel::kExceptionMessageBufferSize];
    std::vsnprintf(message, sizeof(message), format, args);
    // The finished text goes through "%s", so a percent sign in it, say from a formatted-in name,
    // is not read as a second conversion.
    tressel::RaiseExceptionOfClass(klass, "%s", message);
}

ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return tressel::ClassFromName(tressel::CoreLibraryImage(), nameSpace, name);
}
} // namespace

namespace ScriptApi
{
ScriptingStringPtr NewString(const char* utf8)
{
    // The length comes from strlen, so text with embedded zero bytes needs NewStringWithLength.
    return utf8 != nullptr ? NewStringWithLength(utf8, std::strlen(utf8)) : nullptr;
}

ScriptingStringPtr NewStringWithLength(const char* utf8, size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    // One unit per byte is always enough: sequences of one to three bytes give one unit, and a
    // four-byte sequence gives two.
    std::u16string units(byteLength, u'\0');
    size_t count = 0;
    // A failed conversion drops the whole text and yields an empty managed string, not null.
    if (!ConvertUtf8ToUtf16(utf8, byteLength, units.data(), &count))
        count = 0;
    return tressel::NewStringUtf16(units.data(), static_cast<int32_t>(count));
}

std::string StringToUtf8(ScriptingStringPtr string)
{
    if (string == nullptr)
        return std::string();
    const size_t units = static_cast<size_t>(string->length);
    // Four bytes per unit covers the worst case: a lone unit needs at most three and a surrogate
    // pair four for its two units. "abc" reserves 12 bytes and is then cut to 3.
    std::string text(units * 4, '\0');
    size_t bytes = 0;
    ConvertUtf16ToUtf8(string->Chars(), units, text.data(), &bytes);
    text.resize(bytes);
    return text;
}

char* TypeName(ScriptingTypePtr type)
{
    std::string name = tressel::TypeName(type);
    // Allocated with malloc because the caller releases it with free(); the extra byte holds the
    // terminator. Null if the allocation fails.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

std::string UnsupportedEnumMessage(ScriptingFieldPtr field)
{
    return FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                        tressel::TypeName(ScriptApi::FieldType(field)).c_str(), field ? ScriptApi::FieldName(field) : "",
                        field ? ScriptApi::ClassName(ScriptApi::FieldParent(field)) : "");
}

std::string UnsupportedEnumMessage(ScriptingFieldPtr field, ScriptingClassPtr enumClass)
{
    // A null enum class or field leaves its names empty in the message. The temporary full-name
    // string lives until the whole call ends, so its c_str() stays valid while formatting.
    return FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                        enumClass ? tressel::ClassFullName(enumClass).c_str() : "", field ? ScriptApi::FieldName(field) : "",
                        field ? ScriptApi::ClassName(ScriptApi::FieldParent(field)) : "");
}

ScriptingObjectPtr InvokeMethod(ScriptingMethodHandle method, ScriptingObjectPtr object, ScriptingArguments* arguments,
                                ScriptingExceptionPtr* exception, bool convert)
{
    // Null arguments mean a call without parameters. Only the converting path passes a count on;
    // the direct one relies on the array matching the method's signature.
    void** pointers = arguments ? arguments->InArgs() : nullptr;
    if (convert)
        return tressel::InvokeMethodConvert(method.method, object, reinterpret_cast<ScriptingObjectPtr*>(pointers),
                                            arguments ? arguments->Count() : 0, exception);
    return tressel::InvokeMethod(method.method, object, pointers, exception);
}

void ConstructObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    // The exception stops here: it is logged and the caller gets no sign that the constructor
    // failed.
    ScriptingExceptionPtr exception = nullptr;
    ScriptApi::ConstructObjectRaw(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

ScriptingObjectPtr NewWrapperForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return nullptr;
    // Climbs the base classes until one has a managed class. If ID 30 has none but its base 8
    // does, the wrapper is of 8's class. An ID of zero or below ends the walk with null.
    for (int id = classID; id > 0; id = GetBaseClassId(id))
    {
        if (ScriptingClassPtr klass = manager->ClassForClassID(id))
            return ScriptApi::NewObject(klass);
    }
    return nullptr;
}

// The class is looked up in the core library image only; the engine's own exception type goes
// through RaiseMovraException.
void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreClass(nameSpace, name), format, args);
}

void RaiseMovraException(const char* format, ...)
{
    ScriptingManager* manager = GetScriptingManager();
    // The engine exception lives in the engine image, which only the manager can supply.
    ScriptingClassPtr klass =
        manager ? ScriptApi::ClassFromName(manager->GetEngineImage(), "MovraEngine", "MovraException") : nullptr;
    va_list args;
    va_start(args, format);
    RaiseFormatted(klass, format, args);
}

void RaiseIndexOutOfRange(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreClass("System", "IndexOutOfRangeException"), format, args);
}

void RaiseNullReference(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreClass("System", "NullReferenceException"), format, args);
}

void RaiseNullReferenceEmpty() { tressel::RaiseNullReferenceEmpty(); }

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreClass("System", "ArgumentException"), format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Unlike the other fixed core exceptions here, this class sits in System.Security, and the
    // lookup takes the namespace separately from the name.
    RaiseFormatted(CoreClass("System.Security", "SecurityException"), format, args);
}
} // namespace ScriptApi
