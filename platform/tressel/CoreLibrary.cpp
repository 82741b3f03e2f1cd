#include "platform/tressel/CoreLibrary.h"

#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"

namespace tressel
{
namespace
{
constexpr const char* kCore = kCoreLibraryImageName;
constexpr uint32_t kAbstractClass = kTypePublic | kTypeAbstract;
constexpr uint32_t kInterface = kTypePublic | kTypeInterface | kTypeAbstract;
constexpr uint32_t kStaticClass = kTypePublic | kTypeAbstract | kTypeSealed;

// System.Type, System.Activator and System.GC as static members.
struct Activator : Object
{
};
struct CollectorClass : Object
{
};

Object* GetTypeByName(String* name)
{
    CheckNotNull(name);
    return TypeObjectForClass(FindClassByTypeName(StringToUtf8(name).c_str()));
}

Object* ActivatorCreateInstance(Object* type)
{
    if (type == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    return CreateInstance(ClassFromSystemType(type));
}

String* TypeGetFullName(TypeObject* type) { return NewString(TypeName(type->type).c_str()); }

void Collect() { CollectGarbage(); }

String* StringFormat(String* format, ArrayOf<Object*>* arguments) { return FormatComposite(format, arguments); }

String* StringConcat(String* a, String* b)
{
    std::u16string units;
    if (a)
        units.append(a->Chars(), static_cast<size_t>(a->length));
    if (b)
        units.append(b->Chars(), static_cast<size_t>(b->length));
    return NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

char16_t StringGetChar(String* self, int32_t index)
{
    if (index < 0 || index >= self->length)
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return self->Chars()[index];
}

Encoding* GetUTF8() { return EncodingUTF8(); }
Encoding* GetUnicode() { return EncodingUnicode(); }
StringBuilder* MakeBuilder() { return NewStringBuilder(16); }

ClassDef<Object, Object> s_Object(kCore, "System", "Object", nullptr, kTypePublic | kTypeSerializable, kTypeCodeObject);
ClassDef<ValueType> s_ValueType(kCore, "System", "ValueType", nullptr, kAbstractClass | kTypeSerializable);
ClassDef<Enum, ValueType> s_Enum(kCore, "System", "Enum", [](ClassBuilder<Enum>& c) {
    c.Method<static_cast<Object* (*)(TypeObject*, String*)>(&EnumParse)>("Parse");
    c.Method<static_cast<Object* (*)(TypeObject*, String*, bool)>(&EnumParse)>("Parse");
}, kAbstractClass | kTypeSerializable);
ClassDef<void> s_Void(kCore, "System", "Void");
ClassDef<bool> s_Boolean(kCore, "System", "Boolean");
ClassDef<char16_t> s_Char(kCore, "System", "Char");
ClassDef<int8_t> s_SByte(kCore, "System", "SByte");
ClassDef<uint8_t> s_Byte(kCore, "System", "Byte");
ClassDef<int16_t> s_Int16(kCore, "System", "Int16");
ClassDef<uint16_t> s_UInt16(kCore, "System", "UInt16");
ClassDef<int32_t> s_Int32(kCore, "System", "Int32");
ClassDef<uint32_t> s_UInt32(kCore, "System", "UInt32");
ClassDef<int64_t> s_Int64(kCore, "System", "Int64");
ClassDef<uint64_t> s_UInt64(kCore, "System", "UInt64");
ClassDef<float> s_Single(kCore, "System", "Single");
ClassDef<double> s_Double(kCore, "System", "Double");
ClassDef<void*> s_IntPtr(kCore, "System", "IntPtr");

ClassDef<String> s_String(kCore, "System", "String", [](ClassBuilder<String>& c) {
    c.Field("_length", &String::length, kFieldPrivate);
    c.Field("_firstChar", &String::firstChar, kFieldPrivate);
    c.Method<&String::GetLength>("get_Length");
    c.Method<&StringGetChar>("get_Chars_Internal");
    c.Method<&StringFormat>("Format");
    c.Method<&StringConcat>("Concat");
}, kTypePublic | kTypeSealed | kTypeSerializable, kTypeCodeString);

ClassDef<Array> s_Array(kCore, "System", "Array", nullptr, kAbstractClass | kTypeSerializable);

ClassDef<TypeObject> s_Type(kCore, "System", "Type", [](ClassBuilder<TypeObject>& c) {
    c.Field("_impl", &TypeObject::type, kFieldPrivate);
    c.Method<&GetTypeByName>("GetType");
    c.Method<&TypeGetFullName>("get_FullName");
});

ClassDef<Activator> s_Activator(kCore, "System", "Activator", [](ClassBuilder<Activator>& c) {
    c.Method<&ActivatorCreateInstance>("CreateInstance");
}, kStaticClass);

ClassDef<CollectorClass> s_GC(kCore, "System", "GC", [](ClassBuilder<CollectorClass>& c) {
    c.Method<&Collect>("Collect");
    c.Method<&SuppressFinalize>("SuppressFinalize");
    c.Method<&ReRegisterForFinalize>("ReRegisterForFinalize");
}, kStaticClass);

ClassDef<Attribute> s_Attribute(kCore, "System", "Attribute", nullptr, kAbstractClass | kTypeSerializable);
ClassDef<ObsoleteAttribute, Attribute> s_ObsoleteAttribute(kCore, "System", "ObsoleteAttribute",
                                                           [](ClassBuilder<ObsoleteAttribute>& c) {
    c.Field("_message", &ObsoleteAttribute::message, kFieldPrivate);
    c.Field("_error", &ObsoleteAttribute::error, kFieldPrivate);
    c.Constructor<&ObsoleteAttribute::Construct>();
    c.Constructor<&ObsoleteAttribute::ConstructWithMessage>();
    c.Constructor<&ObsoleteAttribute::ConstructWithMessageAndError>();
    c.Method<&ObsoleteAttribute::get_Message>("get_Message");
    c.Method<&ObsoleteAttribute::get_IsError>("get_IsError");
}, kTypePublic | kTypeSealed | kTypeSerializable);

ClassDef<IDisposable> s_IDisposable(kCore, "System", "IDisposable", [](ClassBuilder<IDisposable>& c) {
    c.Abstract<void()>("Dispose");
}, kInterface);

ClassDef<IEnumerator> s_IEnumerator(kCore, "System.Collections", "IEnumerator", [](ClassBuilder<IEnumerator>& c) {
    c.Abstract<bool()>("MoveNext");
    c.Abstract<Object*()>("get_Current");
    c.Abstract<void()>("Reset");
}, kInterface);

ClassDef<Delegate> s_Delegate(kCore, "System", "Delegate", [](ClassBuilder<Delegate>& c) {
    c.Field("_target", &Delegate::target, kFieldPrivate);
    c.Field("_methodPtr", &Delegate::method, kFieldPrivate);
    c.Field("_invocationList", &Delegate::invocationList, kFieldPrivate);
    c.Method<&DelegateCombine>("Combine");
    c.Method<&DelegateRemove>("Remove");
}, kAbstractClass | kTypeSerializable);
ClassDef<MulticastDelegate, Delegate> s_MulticastDelegate(kCore, "System", "MulticastDelegate", nullptr,
                                                           kAbstractClass | kTypeSerializable);

ClassDef<Exception> s_Exception(kCore, "System", "Exception", [](ClassBuilder<Exception>& c) {
    c.Field("_message", &Exception::message, kFieldPrivate);
    c.Field("_stackTraceString", &Exception::stackTrace, kFieldPrivate);
    c.Field("_innerException", &Exception::innerException, kFieldPrivate);
}, kTypePublic | kTypeSerializable);
ClassDef<SystemException, Exception> s_SystemException(kCore, "System", "SystemException");
ClassDef<NullReferenceException, SystemException> s_NullReference(kCore, "System", "NullReferenceException");
ClassDef<IndexOutOfRangeException, SystemException> s_IndexOutOfRange(kCore, "System", "IndexOutOfRangeException");
ClassDef<ArgumentException, SystemException> s_Argument(kCore, "System", "ArgumentException");
ClassDef<ArgumentNullException, ArgumentException> s_ArgumentNull(kCore, "System", "ArgumentNullException");
ClassDef<ArgumentOutOfRangeException, ArgumentException> s_ArgumentOutOfRange(kCore, "System",
                                                                              "ArgumentOutOfRangeException");
ClassDef<InvalidCastException, SystemException> s_InvalidCast(kCore, "System", "InvalidCastException");
ClassDef<InvalidOperationException, SystemException> s_InvalidOperation(kCore, "System", "InvalidOperationException");
ClassDef<ObjectDisposedException, InvalidOperationException> s_ObjectDisposed(kCore, "System",
                                                                              "ObjectDisposedException");
ClassDef<NotSupportedException, SystemException> s_NotSupported(kCore, "System", "NotSupportedException");
ClassDef<FormatException, SystemException> s_Format(kCore, "System", "FormatException");
ClassDef<ArithmeticException, SystemException> s_Arithmetic(kCore, "System", "ArithmeticException");
ClassDef<OverflowException, ArithmeticException> s_Overflow(kCore, "System", "OverflowException");
ClassDef<OutOfMemoryException, SystemException> s_OutOfMemory(kCore, "System", "OutOfMemoryException");
ClassDef<MissingMethodException, SystemException> s_MissingMethod(kCore, "System", "MissingMethodException");
ClassDef<SecurityException, SystemException> s_Security(kCore, "System.Security", "SecurityException");
ClassDef<TargetParameterCountException, Exception> s_TargetParameterCount(kCore, "System.Reflection",
                                                                          "TargetParameterCountException");

ClassDef<GenericParameter> s_GenericParameter(kCore, "", "T", [](ClassBuilder<GenericParameter>& c) {
    c.GetClass()->genericParameter = true;
}, kTypePublic, kTypeCodeVar);

ClassDef<ListDefinition> s_List(kCore, "System.Collections.Generic", "List`1", [](ClassBuilder<ListDefinition>& c) {
    c.GetClass()->genericDefinition = true;
    c.StaticField("DefaultCapacity", &ListDefinition::s_DefaultCapacity, kFieldPrivate | kFieldLiteral);
    c.Field("_items", &ListDefinition::items, kFieldPrivate);
    c.Field("_size", &ListDefinition::size, kFieldPrivate);
    c.Field("_version", &ListDefinition::version, kFieldPrivate);
}, kTypePublic | kTypeSerializable);

ClassDef<StringBuilder> s_StringBuilder(kCore, "System.Text", "StringBuilder", [](ClassBuilder<StringBuilder>& c) {
    c.Field("_chars", &StringBuilder::chars, kFieldPrivate);
    c.Field("_length", &StringBuilder::length, kFieldPrivate);
    c.Method<&MakeBuilder>("Create");
    c.Method<&StringBuilder::Append>("Append");
    c.Method<&StringBuilder::AppendChar>("AppendChar");
    c.Method<&StringBuilder::AppendFormat>("AppendFormat");
    c.Method<&StringBuilder::Clear>("Clear");
    c.Method<&StringBuilder::GetLength>("get_Length");
    c.Virtual<&StringBuilder::ToString>("ToString");
}, kTypePublic | kTypeSealed | kTypeSerializable);

ClassDef<SerializationException, SystemException> s_SerializationException(
    kCore, "System.Runtime.Serialization", "SerializationException");
ClassDef<SerializationInfo> s_SerializationInfo(kCore, "System.Runtime.Serialization", "SerializationInfo",
                                                [](ClassBuilder<SerializationInfo>& c) {
    c.Field("_names", &SerializationInfo::names, kFieldPrivate);
    c.Field("_values", &SerializationInfo::values, kFieldPrivate);
    c.Field("_count", &SerializationInfo::count, kFieldPrivate);
    c.Method<&SerializationInfo::AddValue>("AddValue");
    c.Method<&SerializationInfo::GetValue>("GetValue");
    c.Method<&SerializationInfo::get_MemberCount>("get_MemberCount");
}, kTypePublic | kTypeSealed);
ClassDef<StreamingContext> s_StreamingContext(kCore, "System.Runtime.Serialization", "StreamingContext",
                                              [](ClassBuilder<StreamingContext>& c) {
    c.Field("_state", &StreamingContext::state, kFieldPrivate);
}, kTypePublic | kTypeSerializable);

ClassDef<Encoding> s_Encoding(kCore, "System.Text", "Encoding", [](ClassBuilder<Encoding>& c) {
    c.Field("_codePage", &Encoding::codePage, kFieldPrivate);
    c.Method<&GetUTF8>("get_UTF8");
    c.Method<&GetUnicode>("get_Unicode");
    c.Method<&GetEncoding>("GetEncoding");
    c.Method<&Encoding::GetBytes>("GetBytes");
    c.Method<&Encoding::GetString>("GetString");
}, kTypePublic | kTypeSerializable);
} // namespace

SerializationInfo* SerializationInfo::New()
{
    auto* info = static_cast<SerializationInfo*>(NewObject(ClassOf<SerializationInfo>()));
    info->names = NewArrayOf<String*>(ClassOf<String>(), 4);
    info->values = NewArrayOf<Object*>(ClassOf<Object>(), 4);
    info->count = 0;
    return info;
}

Object* SerializationInfo::Find(const char* name) const
{
    const std::string wanted = name ? name : "";
    for (int32_t i = 0; i < count; ++i)
        if (StringToUtf8(names->Items()[i]) == wanted)
            return values->Items()[i];
    return nullptr;
}

void SerializationInfo::AddValue(String* name, Object* value)
{
    if (name == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    const std::string text = StringToUtf8(name);
    for (int32_t i = 0; i < count; ++i)
        if (StringToUtf8(names->Items()[i]) == text)
            RaiseException("System.Runtime.Serialization", "SerializationException",
                           "Cannot add the same member twice to a SerializationInfo object.");
    if (count == static_cast<int32_t>(names->length))
    {
        // Grown by copying: the arrays are managed, so the collector sees every entry.
        const int32_t grown = count * 2;
        auto* moreNames = NewArrayOf<String*>(ClassOf<String>(), grown);
        auto* moreValues = NewArrayOf<Object*>(ClassOf<Object>(), grown);
        for (int32_t i = 0; i < count; ++i)
        {
            moreNames->Items()[i] = names->Items()[i];
            moreValues->Items()[i] = values->Items()[i];
        }
        names = moreNames;
        values = moreValues;
    }
    names->Items()[count] = name;
    values->Items()[count] = value;
    ++count;
}

Object* SerializationInfo::GetValue(String* name)
{
    if (name == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    const std::string text = StringToUtf8(name);
    for (int32_t i = 0; i < count; ++i)
        if (StringToUtf8(names->Items()[i]) == text)
            return values->Items()[i];
    RaiseException("System.Runtime.Serialization", "SerializationException", "Member '%s' was not found.",
                   text.c_str());
}

void ConstructExceptionFromInfo(Exception* self, SerializationInfo* info, StreamingContext)
{
    if (info == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: info");
    // Only values of the right class are taken: the stored data may come from anywhere.
    const auto asString = [](Object* value) {
        return value != nullptr && value->klass == ClassOf<String>() ? static_cast<String*>(value) : nullptr;
    };
    Object* inner = info->Find("InnerException");
    self->message = asString(info->Find("Message"));
    self->stackTrace = asString(info->Find("StackTraceString"));
    self->innerException =
        inner != nullptr && IsInstanceOf(inner, ClassOf<Exception>()) ? static_cast<Exception*>(inner) : nullptr;
}

void ObsoleteAttribute::Construct()
{
    message = nullptr;
    error = false;
}

void ObsoleteAttribute::ConstructWithMessage(String* text)
{
    message = text;
    error = false;
}

void ObsoleteAttribute::ConstructWithMessageAndError(String* text, bool isError)
{
    message = text;
    error = isError;
}

namespace detail
{
Class* ListDefinitionClass() { return ClassOf<ListDefinition>(); }
} // namespace detail

void RegisterCoreLibrary()
{
    // The definitions above register themselves when this unit is initialised; being
    // called keeps the unit in the program.
}
} // namespace tressel
