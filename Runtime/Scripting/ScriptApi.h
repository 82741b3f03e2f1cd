#pragma once
// ScriptApi: the one layer through which engine code reaches the managed run time:
// classes, fields, methods, invocation, objects, strings, arrays, GC handles, raised
// exceptions, attached threads, and the pairing of engine objects with their wrappers.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Thread.h"

typedef tressel::Class* ScriptingClassPtr;
typedef tressel::Method* ScriptingMethodPtr;
typedef tressel::Field* ScriptingFieldPtr;
typedef tressel::Type* ScriptingTypePtr;
typedef tressel::Image* ScriptingImagePtr;
typedef tressel::Assembly* ScriptingAssemblyPtr;
typedef tressel::Domain* ScriptingDomainPtr;
typedef tressel::Object* ScriptingObjectPtr;
typedef tressel::Object* ScriptingExceptionPtr;
typedef tressel::Array* ScriptingArrayPtr;
typedef tressel::String* ScriptingStringPtr;
typedef tressel::Thread* ScriptingThreadPtr;
typedef tressel::MethodHandle ScriptingMethodHandle;
typedef uint32_t ScriptingGCHandle;

struct ScriptingArguments;

// Instance layout of MovraEngine.Object and so of every managed engine class: the
// header, the native object's instance identifier, and the cached native pointer.
struct ScriptingObjectWrapper : tressel::Object
{
    int32_t m_InstanceID;
    ::Object* m_CachedPtr;
};

namespace ScriptApi
{
// Classes and types.
ScriptingClassPtr FindClass(const char* assemblyFileName, const char* nameSpace, const char* name);
ScriptingClassPtr FindClassInEngineAssembly(const char* name, bool optional = false);
ScriptingClassPtr FindClassInEngineAssembly(const char* name, const char* nameSpace, bool optional = false);
inline const char* ClassName(ScriptingClassPtr klass) { return tressel::ClassName(klass); }
inline const char* ClassNamespace(ScriptingClassPtr klass) { return tressel::ClassNamespace(klass); }
inline ScriptingClassPtr ClassParent(ScriptingClassPtr klass) { return tressel::ClassParent(klass); }
inline ScriptingImagePtr ClassImage(ScriptingClassPtr klass) { return tressel::ClassImage(klass); }
inline ScriptingTypePtr ClassType(ScriptingClassPtr klass) { return tressel::ClassType(klass); }
inline ScriptingClassPtr ClassFromType(ScriptingTypePtr type) { return tressel::ClassFromType(type); }
inline int TypeCode(ScriptingTypePtr type) { return tressel::TypeCode(type); }
// The full name in memory the caller frees with free().
char* TypeName(ScriptingTypePtr type);
inline ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) { return tressel::ClassFromSystemType(type); }
inline ScriptingClassPtr ClassOrItemClassOfType(ScriptingTypePtr type) { return tressel::ClassOrItemClassOfType(type); }
inline ScriptingClassPtr ClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return tressel::ClassFromName(image, nameSpace, name);
}
inline ScriptingImagePtr CoreLibraryImage() { return tressel::CoreLibraryImage(); }
inline const char* AssemblyImageName(ScriptingAssemblyPtr assembly) { return tressel::AssemblyImageName(assembly); }
inline ScriptingObjectPtr TypeObjectForClass(ScriptingClassPtr klass) { return tressel::TypeObjectForClass(klass); }
inline ScriptingTypePtr ElementType(ScriptingClassPtr klass) { return tressel::ElementType(klass); }
inline ScriptingClassPtr ArrayClass(ScriptingClassPtr itemClass, int rank) { return tressel::ArrayClass(itemClass, rank); }
inline bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) { return tressel::IsSubclassOf(klass, base); }
inline uint32_t ClassFlags(ScriptingClassPtr klass) { return tressel::ClassFlags(klass); }
inline bool ClassIsValueType(ScriptingClassPtr klass) { return tressel::ClassIsValueType(klass); }
inline bool ClassIsEnum(ScriptingClassPtr klass) { return tressel::ClassIsEnum(klass); }
inline bool ClassIsGeneric(ScriptingClassPtr klass) { return tressel::ClassIsGeneric(klass); }
inline bool ClassIsAbstract(ScriptingClassPtr klass) { return tressel::ClassIsAbstract(klass); }
inline bool ClassIsInterface(ScriptingClassPtr klass) { return tressel::ClassIsInterface(klass); }
inline int ArrayClassItemSize(ScriptingClassPtr arrayClass) { return tressel::ArrayClassItemSize(arrayClass); }
inline int ClassInstanceSize(ScriptingClassPtr klass) { return tressel::ClassInstanceSize(klass); }
inline int ClassValueSize(ScriptingClassPtr klass) { return tressel::ClassValueSize(klass); }
inline bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return tressel::ClassHasAttribute(klass, attribute);
}
inline bool IsListClass(ScriptingClassPtr klass) { return tressel::IsListClass(klass); }
inline ScriptingFieldPtr ListItemsField(ScriptingClassPtr klass) { return tressel::ListItemsField(klass); }
// "Unsupported enum type '<type>' used for field '<field>' in class '<class>'"; the caller reports it.
std::string UnsupportedEnumMessage(ScriptingFieldPtr field);
// The same text naming `enumClass` (the element class of a list field) as the enum type.
std::string UnsupportedEnumMessage(ScriptingFieldPtr field, ScriptingClassPtr enumClass);

// Fields.
inline void CollectFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    tressel::CollectFields(klass, out);
}
inline ScriptingFieldPtr FieldByName(ScriptingClassPtr klass, const char* name) { return tressel::FieldByName(klass, name); }
inline const char* FieldName(ScriptingFieldPtr field) { return tressel::FieldName(field); }
inline ScriptingTypePtr FieldType(ScriptingFieldPtr field) { return tressel::FieldType(field); }
inline ScriptingClassPtr FieldParent(ScriptingFieldPtr field) { return tressel::FieldParent(field); }
inline int FieldOffset(ScriptingFieldPtr field) { return tressel::FieldOffset(field); }
inline uint32_t FieldAttributes(ScriptingFieldPtr field) { return tressel::FieldAttributes(field); }
inline bool IsFieldPublic(uint32_t attributes) { return tressel::IsFieldPublic(attributes); }
inline bool FieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return tressel::FieldHasAttribute(klass, field, attribute);
}

// Methods. Search flags: 1 instance only, 2 static only, 4 no parameters, 8 this class only.
enum
{
    kMethodInstanceOnly = tressel::kFindInstanceOnly,
    kMethodStaticOnly = tressel::kFindStaticOnly,
    kMethodNoParameters = tressel::kFindNoParameters,
    kMethodThisClassOnly = tressel::kFindThisClassOnly,
};
inline ScriptingMethodHandle FindMethod(ScriptingClassPtr klass, const char* name, int argumentCount, int flags = 0)
{
    return tressel::FindMethod(klass, name, argumentCount, flags);
}
inline void CollectMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle>& out)
{
    tressel::CollectMethods(klass, out);
}
inline void CollectMethodsFiltered(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle>& out, int flags)
{
    tressel::CollectMethodsFiltered(klass, out, flags);
}
inline const char* MethodName(ScriptingMethodPtr method) { return tressel::MethodName(method); }
inline ScriptingClassPtr MethodClass(ScriptingMethodPtr method) { return tressel::MethodClass(method); }
inline int MethodParamCount(ScriptingMethodPtr method) { return tressel::MethodParamCount(method); }
inline ScriptingTypePtr MethodParamType(ScriptingMethodPtr method, int index) { return tressel::MethodParamType(method, index); }
inline ScriptingTypePtr MethodReturnType(ScriptingMethodPtr method) { return tressel::MethodReturnType(method); }
inline bool MethodIsInstance(ScriptingMethodPtr method) { return tressel::MethodIsInstance(method); }
inline bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return tressel::MethodHasAttribute(method, attribute);
}
inline ScriptingMethodHandle VirtualMethodFor(ScriptingObjectPtr object, ScriptingMethodHandle method)
{
    return tressel::VirtualMethodFor(object, method);
}
// Runs the method; a managed exception gives null and lands in *exception. With
// `convert`, the argument pointers are boxed objects converted to the parameter types.
ScriptingObjectPtr InvokeMethod(ScriptingMethodHandle method, ScriptingObjectPtr object, ScriptingArguments* arguments,
                                ScriptingExceptionPtr* exception, bool convert);

// Objects, strings and arrays.
inline ScriptingObjectPtr NewObject(ScriptingClassPtr klass) { return tressel::NewObject(klass); }
// Runs the default constructor; an exception it raises is logged.
void ConstructObject(ScriptingObjectPtr object);
inline void ConstructObjectRaw(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    tressel::ConstructObjectRaw(object, exception);
}
inline ScriptingClassPtr ObjectClass(ScriptingObjectPtr object) { return tressel::ObjectClass(object); }
// Engine text to managed strings and back through the engine's own conversions: malformed
// UTF-8 gives an empty string (a sequence cut off by the end keeps the units before it); an
// unpaired surrogate becomes the three-byte form of its own value. Null gives null (and the
// empty engine string).
ScriptingStringPtr NewString(const char* utf8);
ScriptingStringPtr NewStringWithLength(const char* utf8, size_t byteLength);
std::string StringToUtf8(ScriptingStringPtr string);
inline int StringLengthOrZero(ScriptingStringPtr const* slot) { return tressel::StringLengthOrZero(*slot); }
inline std::string StringFieldToUtf8(ScriptingStringPtr const* slot) { return StringToUtf8(*slot); }
inline bool ReferenceIsNull(ScriptingObjectPtr const* slot) { return tressel::ReferenceIsNull(slot); }
inline ScriptingObjectPtr ReadReference(ScriptingObjectPtr const* slot) { return tressel::ReadReference(slot); }
inline ScriptingArrayPtr NewArray(ScriptingClassPtr itemClass, int length) { return tressel::NewArray(itemClass, length); }
inline uint32_t ArrayLength(ScriptingArrayPtr array) { return tressel::ArrayLength(array); }
inline void* ArrayElementAddress(ScriptingArrayPtr array, int index, int itemSize)
{
    return tressel::ArrayElementAddress(array, index, itemSize);
}
inline ScriptingObjectPtr* ArrayElement(ScriptingArrayPtr array, int index) { return tressel::ArrayElement(array, index); }
inline ScriptingObjectPtr ReadArrayElement(ScriptingArrayPtr array, int index)
{
    return tressel::ReadArrayElement(array, index);
}
inline void SetArrayElementRef(ScriptingArrayPtr array, int index, ScriptingObjectPtr value)
{
    tressel::SetArrayElementRef(array, index, value);
}
// A wrapper of the managed class registered for the class ID or its nearest base;
// no constructor runs, and the caller binds it.
ScriptingObjectPtr NewWrapperForClassID(int classID);

// Handles, domain, threads and the collector.
inline ScriptingGCHandle NewGCHandle(ScriptingObjectPtr object) { return tressel::NewGCHandle(object); }
inline ScriptingObjectPtr GCHandleTarget(ScriptingGCHandle handle) { return tressel::GCHandleTarget(handle); }
inline void FreeGCHandle(ScriptingGCHandle handle) { tressel::FreeGCHandle(handle); }
inline ScriptingDomainPtr GetDomain() { return tressel::GetDomain(); }
inline ScriptingThreadPtr RuntimeThreadAttach(ScriptingDomainPtr domain) { return tressel::RuntimeThreadAttach(domain); }
inline void DetachThread(ScriptingThreadPtr thread) { tressel::DetachThread(thread); }
// Counted attach through the four-entry table; null when every entry belongs to another
// thread, and such a thread must stay out of managed code.
inline ScriptingThreadPtr AttachCurrentThread(ScriptingDomainPtr domain) { return tressel::AttachCurrentThread(domain); }
inline bool DetachCurrentThread() { return tressel::DetachCurrentThread(); }
inline bool CurrentThreadIsAttached() { return tressel::CurrentThreadIsAttached(); }
inline void CollectGarbage() { tressel::CollectGarbage(); }
inline tressel::LivenessState* LivenessBegin(ScriptingClassPtr filter, int maxCount,
                                             tressel::LivenessObjectCallback callback, void* userData,
                                             tressel::LivenessWorldCallback stopWorld,
                                             tressel::LivenessWorldCallback restartWorld)
{
    return tressel::LivenessBegin(filter, maxCount, callback, userData, stopWorld, restartWorld);
}
inline void LivenessFromRoot(ScriptingObjectPtr root, tressel::LivenessState* state) { tressel::LivenessFromRoot(root, state); }
inline void LivenessFromStatics(tressel::LivenessState* state) { tressel::LivenessFromStatics(state); }
inline void LivenessEnd(tressel::LivenessState* state) { tressel::LivenessEnd(state); }

// Releases the native record held in a managed handle object's field once: the field
// is cleared before the record is freed, so a finalizer and Dispose never free it twice.
template <class R, class Free>
bool ReleaseHandleRecord(R*& field, Free free)
{
    return tressel::ReleaseRecordField(field, free);
}

// Managed engine objects.
inline int32_t GetInstanceID(ScriptingObjectPtr object)
{
    return object ? static_cast<ScriptingObjectWrapper*>(object)->m_InstanceID : 0;
}
inline void SetInstanceID(ScriptingObjectPtr object, int32_t instanceID)
{
    static_cast<ScriptingObjectWrapper*>(object)->m_InstanceID = instanceID;
}
inline ::Object* GetCachedNativePtr(ScriptingObjectPtr object)
{
    return object ? static_cast<ScriptingObjectWrapper*>(object)->m_CachedPtr : nullptr;
}
inline void SetCachedNativePtr(ScriptingObjectPtr object, ::Object* native)
{
    static_cast<ScriptingObjectWrapper*>(object)->m_CachedPtr = native;
}

// The native object of a managed engine object, of class T (by T::kClassId) or derived:
// the cached pointer unchecked, else the instance ID resolved (loading when needed) and
// class-tested. Null for a null reference or an instance ID of 0.
template <class T = ::Object>
T* ObjectFromManaged(ScriptingObjectPtr object)
{
    int32_t instanceID = GetInstanceID(object);
    if (instanceID == 0)
        return nullptr;
    if (::Object* cached = GetCachedNativePtr(object))
        return static_cast<T*>(cached);
    return static_cast<T*>(ObjectIfDerived(PPtrResolve(instanceID), T::kClassId));
}

// As ObjectFromManaged; no object raises System.NullReferenceException with an empty message.
template <class T = ::Object>
T* ObjectFromManagedChecked(ScriptingObjectPtr object)
{
    T* native = ObjectFromManaged<T>(object);
    if (native == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return native;
}

// Exception raisers: the message is formatted into 5,120 bytes (longer text is cut),
// the exception raised, and native frames up to the managed handler are unwound.
[[noreturn]] void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseMovraException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReference(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceEmpty();
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void CheckNotNull(const void* pointer) { tressel::CheckNotNull(pointer); }
inline void CheckNotNull(uint32_t handle) { tressel::CheckNotNull(handle); }
} // namespace ScriptApi
