/*
 * Holds the run-time class model: classes grouped into images, with their fields, methods,
 * attributes and type objects, and the queries over them. Classes enter undescribed through
 * RegisterClass; DescribeRegisteredClasses, which OpenAssembly also runs, fills them in with base
 * classes first and then applies the attribute tables. Array classes and generic instances are
 * made on first request and kept, so equal requests give the same pointer and classes can be
 * compared by address. That shared state sits in one Registry with a recursive lock, while
 * subclass answers are remembered per thread and voided by a global count.
 */
#include "platform/tressel/Class.h"
#include "platform/tressel/ClassGeneration.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/Logging.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace tressel
{
namespace detail
{
// Bumped whenever a class's place in the hierarchy is set (described, or an array or generic
// instance made): every remembered IsSubclassOf answer of an older count is void.
std::atomic<uint32_t> g_ClassHierarchyGeneration{1};
} // namespace detail

namespace
{
// Registration modules by file name, in the order their first class registered.
struct Registry
{
    std::map<std::string, Image*> images;
    std::vector<Image*> imageOrder;
    // The images handed out by OpenAssembly, in the order first opened; FindClassByTypeName
    // searches these after the core library.
    std::vector<Image*> loaded;
    // Keyed by item class and rank, so Int32[] and Int32[,] are separate entries.
    std::map<std::pair<Class*, int32_t>, Class*> arrayClasses;
    // Keyed by generic definition, then argument.
    std::map<std::pair<Class*, Class*>, Class*> genericInstances;
    // Recursive because holders call each other: OpenAssembly describes classes while holding it,
    // and describing a generic instance can ask for an array class.
    std::recursive_mutex lock;
    Domain domain;
    std::vector<void (*)()> attributeTables;
    // Index of the next table to run. It outlives one describing pass, so a table runs once even
    // though OpenAssembly describes again on later calls.
    size_t attributeTablesApplied = 0;
};

void NoteHierarchyChanged() { detail::g_ClassHierarchyGeneration.fetch_add(1, std::memory_order_acq_rel); }

// The last answers of IsSubclassOf, per thread, direct-mapped by the pair: the walk over a deep
// class's interfaces repeats for every component and event of the same classes.
struct SubclassAnswer
{
    const Class* klass = nullptr;
    const Class* base = nullptr;
    // Zero matches no real count, since the global one starts at 1.
    uint32_t generation = 0;
    bool answer = false;
};
constexpr size_t kSubclassAnswers = 256;
// Only a pointer lives in thread storage: this library also runs inside programs that load it
// later (a script host), where thread storage is a small fixed block shared by every library.
thread_local std::unique_ptr<SubclassAnswer[]> s_SubclassAnswers;

// Climbs the base classes and, at each level, the interfaces with their own interfaces. It is the
// uncached answer behind IsSubclassOf, and both arguments must be non-null.
bool WalkSubclassOf(const Class* klass, const Class* base)
{
    for (const Class* current = klass; current; current = current->parent)
    {
        if (current == base)
            return true;
        // A generic instance also counts as its open definition, so List`1 of String is a subclass
        // of List`1.
        if (current->genericDefinitionClass == base)
            return true;
        for (const Class* implemented : current->interfaces)
            if (implemented != nullptr && WalkSubclassOf(implemented, base))
                return true;
    }
    // Arrays convert to arrays of a base item class, and to System.Object[].
    if (klass->rank > 0 && base->rank == klass->rank && !klass->elementClass->valueType &&
        base->elementClass != nullptr)
        return WalkSubclassOf(klass->elementClass, base->elementClass);
    return false;
}

// Built on first use, because classes register from static start-up code, whose order between
// source files is not fixed.
Registry& GetRegistry()
{
    static Registry* registry = new Registry(); // outlives every static destructor
    return *registry;
}

const char* const kCoreLibraryName = "mscorlib.dll";

// Fills a class in once: type records, base class, inherited table and finalizer, then its own
// members through the describe callback. Null and already described classes return at once.
void EnsureDescribed(Class* klass)
{
    if (klass == nullptr || klass->described)
        return;
    // Set before the work starts, so a describe callback that leads back to this class returns
    // instead of recursing without end.
    klass->described = true;
    klass->byValue = Type{klass, false};
    klass->byReference = Type{klass, true};
    // Interfaces have no base class; their implementers list them instead.
    bool isInterface = (klass->flags & kTypeInterface) != 0;
    // The flags are read before describe runs, so an interface must already carry kTypeInterface
    // at this point.
    Class* parent = klass->parentGetter && !isInterface ? klass->parentGetter() : nullptr;
    if (parent != nullptr)
    {
        // The base must be complete before its table is copied. AddMethod then finds the inherited
        // slots when describe adds overrides; copying later would lose them.
        EnsureDescribed(parent);
        klass->parent = parent;
        klass->vtable = parent->vtable;
        // The base's finalizer is taken only when the class has none of its own.
        if (klass->finalizer == nullptr)
            klass->finalizer = parent->finalizer;
    }
    if (klass->describe)
        klass->describe(klass);
    // Counted after describe, so answers remembered while the class was half filled in are dropped
    // as well.
    NoteHierarchyChanged();
}

// Overrides are matched by name and parameter count, as methods are searched.
bool SameParameterCount(const Method& a, const Method& b)
{
    return a.params.size() == b.params.size();
}

// Type objects live as long as their class: uncollectable, but scanned.
Object* NewTypeObject(Class* klass)
{
    Class* typeClass = ClassOf<TypeObject>();
    TypeObject* object = static_cast<TypeObject*>(GC_MALLOC_UNCOLLECTABLE(sizeof(TypeObject)));
    object->klass = typeClass;
    // Points into the Class itself, so the class must stay at its address for as long as the type
    // object is in use.
    object->type = &klass->byValue;
    return object;
}
} // namespace

// Adds an empty, undescribed class to the image of that name, creating the image and its assembly
// with the first class. The type records are set already here, so other classes can point at
// byValue before this one is described.
Class* RegisterClass(const char* imageName, const char* nameSpace, const char* name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // A reference into the map: a new name yields a null entry, which the assignment below fills.
    Image*& image = registry.images[imageName];
    if (image == nullptr)
    {
        image = new Image();
        image->name = imageName;
        image->assembly = new Assembly{image};
        registry.imageOrder.push_back(image);
    }
    Class* klass = new Class();
    klass->name = name;
    klass->nameSpace = nameSpace;
    klass->image = image;
    klass->byValue = Type{klass, false};
    klass->byReference = Type{klass, true};
    image->classes.push_back(klass);
    return klass;
}

void DescribeRegisteredClasses()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // Indexes and sizes are read afresh on each pass, so classes or images registered while
    // describing are picked up. Iterators would be invalidated by such growth.
    for (size_t i = 0; i < registry.imageOrder.size(); ++i)
        for (size_t k = 0; k < registry.imageOrder[i]->classes.size(); ++k)
            EnsureDescribed(registry.imageOrder[i]->classes[k]);
    // Counted before each runs: a table that looks classes up may describe again.
    while (registry.attributeTablesApplied < registry.attributeTables.size())
        registry.attributeTables[registry.attributeTablesApplied++]();
}

void AddAttributeTable(void (*apply)())
{
    if (apply == nullptr)
        return;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    registry.attributeTables.push_back(apply);
}

// Adds a method to a class whose vtable already starts as a copy of its base's. A virtual method
// takes over the slot with the same name and parameter count, or else gets a new one at the end:
// with 3 inherited slots and no match it becomes slot 3. Parameter types are not compared, so two
// virtual overloads of equal count share a slot.
Method* AddMethod(Class* klass, Method method)
{
    Method& added = klass->methods.emplace_back(std::move(method));
    if (added.flags & kMethodVirtual)
    {
        for (size_t slot = 0; slot < klass->vtable.size(); ++slot)
        {
            Method* base = klass->vtable[slot];
            if (base->name == added.name && SameParameterCount(*base, added))
            {
                added.slot = static_cast<int32_t>(slot);
                // The table holds the address of the element in klass->methods, so methods must
                // not move once added.
                klass->vtable[slot] = &added;
                return &added;
            }
        }
        added.slot = static_cast<int32_t>(klass->vtable.size());
        klass->vtable.push_back(&added);
    }
    return &added;
}

// Appends a field and returns its address inside the class. A null type is logged but the field is
// still added, which is why readers such as InflateGenericClass test field.type before using it.
Field* AddField(Class* klass, const char* name, Type* type, int32_t offset, uint16_t attributes, void* staticAddress)
{
    if (type == nullptr)
        detail::ReportUnregisteredType(klass, name);
    Field& field = klass->fields.emplace_back();
    field.name = name;
    field.type = type;
    field.parent = klass;
    field.offset = offset;
    field.attributes = attributes;
    field.staticAddress = staticAddress;
    return &field;
}

namespace detail
{
void InitMethod(Method& method, Class* klass, const char* name, uint16_t flags, Invoker invoker)
{
    method.name = name;
    method.klass = klass;
    method.flags = flags;
    method.invoker = invoker;
}

// Only logs; registration goes on with the member in place.
void ReportUnregisteredType(const Class* owner, const char* member)
{
    ErrorStringMsg("Tressel: member '%s' of class '%s' uses a type that is not registered", member,
                   ClassFullName(owner).c_str());
}

void RaiseAbstractCall()
{
    RaiseException("System", "InvalidOperationException", "An abstract method has no body to run.");
}
} // namespace detail

// The text belongs to the class, so callers must not free it. These accessors accept a null class
// and return null.
const char* ClassName(const Class* klass) { return klass ? klass->name.c_str() : nullptr; }
const char* ClassNamespace(const Class* klass) { return klass ? klass->nameSpace.c_str() : nullptr; }
Class* ClassParent(const Class* klass) { return klass ? klass->parent : nullptr; }
Image* ClassImage(const Class* klass) { return klass ? klass->image : nullptr; }
Type* ClassType(Class* klass) { return klass ? &klass->byValue : nullptr; }
Class* ClassFromType(const Type* type) { return type ? type->klass : nullptr; }

// By-reference wins over the class's own code: a ref Int32 gives kTypeCodeByRef, not kTypeCodeI4.
// Null gives kTypeCodeEnd.
int TypeCode(const Type* type)
{
    if (type == nullptr)
        return kTypeCodeEnd;
    return type->byRef ? static_cast<int>(kTypeCodeByRef) : static_cast<int>(type->klass->typeCode);
}

// Generic instances are written recursively as definition[argument], for example
// System.Collections.Generic.List`1[System.String]. Array classes need no case of their own
// because their brackets are already part of the name.
std::string ClassFullName(const Class* klass)
{
    if (klass == nullptr)
        return std::string();
    if (klass->genericDefinitionClass)
        return ClassFullName(klass->genericDefinitionClass) + "[" + ClassFullName(klass->genericArgument) + "]";
    return klass->nameSpace.empty() ? klass->name : klass->nameSpace + "." + klass->name;
}

std::string TypeName(const Type* type)
{
    if (type == nullptr)
        return std::string();
    return ClassFullName(type->klass) + (type->byRef ? "&" : "");
}

// Checks the object's class before the cast, so null or an object that is not a type object gives
// null.
Class* ClassFromSystemType(Object* typeObject)
{
    if (typeObject == nullptr || !IsInstanceOf(typeObject, ClassOf<TypeObject>()))
        return nullptr;
    Type* type = static_cast<TypeObject*>(typeObject)->type;
    return type ? type->klass : nullptr;
}

// Makes the type object on first request and keeps it on the class. The lock stops two threads
// from making one each, so type objects of the same class can be compared by address.
Object* TypeObjectForClass(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(GetRegistry().lock);
    if (klass->typeObject == nullptr)
        klass->typeObject = NewTypeObject(klass);
    return klass->typeObject;
}

// Strips a single array level: Int32[][] gives Int32[], and a class that is no array gives itself.
Class* ClassOrItemClassOfType(const Type* type)
{
    if (type == nullptr)
        return nullptr;
    Class* klass = type->klass;
    return klass->rank > 0 ? klass->elementClass : klass;
}

// Exact, case-sensitive match within one image. If a name is registered twice, the earlier class
// is returned.
Class* ClassFromName(Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || nameSpace == nullptr || name == nullptr)
        return nullptr;
    for (Class* klass : image->classes)
        if (klass->name == name && klass->nameSpace == nameSpace)
            return klass;
    return nullptr;
}

// Null until a class of the core library has been registered.
Image* CoreLibraryImage()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    auto it = registry.images.find(kCoreLibraryName);
    return it == registry.images.end() ? nullptr : it->second;
}

const char* AssemblyImageName(const Assembly* assembly)
{
    return assembly && assembly->image ? assembly->image->name.c_str() : nullptr;
}

Type* ElementType(Class* klass)
{
    // A class that names itself as its element class counts as having no element type.
    if (klass == nullptr || klass->elementClass == nullptr || klass->elementClass == klass)
        return nullptr;
    return &klass->elementClass->byValue;
}

// Returns the one class for this item class and rank, making it on first request. It never passes
// through a describe callback, so all its data is set here and it is marked described at once.
// Null item classes and ranks below 1 give null.
Class* ArrayClass(Class* itemClass, int32_t rank)
{
    if (itemClass == nullptr || rank < 1)
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    Class*& arrayClass = registry.arrayClasses[{itemClass, rank}];
    if (arrayClass == nullptr)
    {
        arrayClass = new Class();
        arrayClass->name = itemClass->name;
        arrayClass->name += '[';
        // One comma fewer than the rank: rank 1 gives "[]", rank 3 gives "[,,]".
        arrayClass->name.append(static_cast<size_t>(rank - 1), ',');
        arrayClass->name += ']';
        arrayClass->nameSpace = itemClass->nameSpace;
        arrayClass->image = itemClass->image;
        arrayClass->flags = kTypePublic | kTypeSealed | kTypeSerializable;
        // The size up to the first item; the items themselves are not counted.
        arrayClass->instanceSize = kArrayDataOffset;
        arrayClass->typeCode = rank == 1 ? kTypeCodeSzArray : kTypeCodeArray;
        arrayClass->elementClass = itemClass;
        arrayClass->rank = rank;
        arrayClass->parent = ClassOf<Array>();
        arrayClass->byValue = Type{arrayClass, false};
        arrayClass->byReference = Type{arrayClass, true};
        arrayClass->described = true;
        NoteHierarchyChanged();
    }
    return arrayClass;
}

// Returns the one instance of a generic definition for this argument. Sizes, flags, base class and
// vtable come from the definition; fields are copied with the argument substituted. Gives null if
// either class is null or the definition turns out not to be generic.
Class* InflateGenericClass(Class* definition, Class* argument)
{
    if (definition == nullptr || argument == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    // A class registered from another image's static start-up may ask before the
    // definition's own image was described: describe it first, then check it.
    EnsureDescribed(definition);
    if (!definition->genericDefinition)
        return nullptr;
    // Stays valid while nested calls add entries, as std::map does not move its elements. The new
    // instance is in the map before its fields are filled, so a nested request for the same pair
    // gets this object instead of starting another.
    Class*& instance = registry.genericInstances[{definition, argument}];
    if (instance == nullptr)
    {
        instance = new Class();
        instance->name = definition->name;
        instance->nameSpace = definition->nameSpace;
        instance->image = definition->image;
        instance->flags = definition->flags;
        instance->instanceSize = definition->instanceSize;
        instance->typeCode = kTypeCodeGenericInst;
        instance->parent = definition->parent;
        instance->genericDefinitionClass = definition;
        instance->genericArgument = argument;
        instance->byValue = Type{instance, false};
        instance->byReference = Type{instance, true};
        instance->vtable = definition->vtable;
        instance->described = true;
        // Fields take the argument in place of the parameter (or of its array). The
        // parameter's own class may not be described yet when another image asks first.
        for (const Field& field : definition->fields)
        {
            // Whether a class is a generic parameter is tested just below, so it has to be
            // described first. For a one-dimensional array the item class is what matters.
            if (Class* declared = field.type ? field.type->klass : nullptr)
                EnsureDescribed(declared->rank == 1 ? declared->elementClass : declared);
            // Offset and attributes carry over unchanged; only the owner and, for parameter types,
            // the type are replaced. With String as argument, a field of T becomes String and one
            // of T[] becomes String[].
            Field& copy = instance->fields.emplace_back(field);
            copy.parent = instance;
            Class* fieldClass = field.type ? field.type->klass : nullptr;
            if (fieldClass && fieldClass->genericParameter)
                copy.type = &argument->byValue;
            else if (fieldClass && fieldClass->rank == 1 && fieldClass->elementClass->genericParameter)
                copy.type = &ArrayClass(argument, 1)->byValue;
        }
        NoteHierarchyChanged();
    }
    return instance;
}

namespace
{
// The remembered answer, else the walk; kept out of line so the exact-class answer above it
// costs no frame.
[[gnu::noinline]] bool RememberedSubclassOf(const Class* klass, const Class* base)
{
    // Read before the walk. If the hierarchy changes meanwhile, the answer is stored under the
    // older count and is not used again.
    const uint32_t generation = detail::g_ClassHierarchyGeneration.load(std::memory_order_acquire);
    // The shift drops low address bits, which aligned objects tend to share and which would waste
    // table entries.
    const uintptr_t mix = (reinterpret_cast<uintptr_t>(klass) >> 4) * 0x9E3779B1u ^ (reinterpret_cast<uintptr_t>(base) >> 4);
    if (!s_SubclassAnswers)
        s_SubclassAnswers = std::make_unique<SubclassAnswer[]>(kSubclassAnswers);
    // The mask works as a remainder only while kSubclassAnswers is a power of two. Pairs that land
    // on the same entry overwrite each other, which costs a new walk but never a wrong answer,
    // since the whole pair is compared.
    SubclassAnswer& remembered = s_SubclassAnswers[(mix ^ (mix >> 16)) & (kSubclassAnswers - 1)];
    if (remembered.klass == klass && remembered.base == base && remembered.generation == generation)
        return remembered.answer;
    const bool answer = WalkSubclassOf(klass, base);
    remembered = SubclassAnswer{klass, base, generation, answer};
    return answer;
}
} // namespace

// True for the class itself, its bases, its interfaces and the array and generic cases of
// WalkSubclassOf. A null on either side gives false, which also keeps null pairs out of the
// remembered answers.
bool IsSubclassOf(const Class* klass, const Class* base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (klass == base)
        return true;
    return RememberedSubclassOf(klass, base);
}

bool IsInstanceOf(const Object* object, const Class* klass)
{
    return object != nullptr && IsSubclassOf(object->klass, klass);
}

uint32_t ClassFlags(const Class* klass) { return klass ? klass->flags : 0; }
bool ClassIsValueType(const Class* klass) { return klass && klass->valueType; }
bool ClassIsEnum(const Class* klass) { return klass && klass->enumType; }
// True for an open definition and for an instance made from one.
bool ClassIsGeneric(const Class* klass)
{
    return klass && (klass->genericDefinition || klass->genericDefinitionClass != nullptr);
}
bool ClassIsAbstract(const Class* klass) { return klass && (klass->flags & kTypeAbstract) != 0; }
// A generic parameter also counts as an interface here.
bool ClassIsInterface(const Class* klass)
{
    return klass && ((klass->flags & kTypeInterface) != 0 || klass->genericParameter);
}

// Bytes a value of this class takes in a field or array item. Null and void give 0, and the
// by-reference-like codes give -1 because they have no such size.
int32_t ClassValueSize(const Class* klass)
{
    if (klass == nullptr)
        return 0;
    // Enums are sized by their underlying class, held in elementClass, so an enum over a one-byte
    // class takes 1 byte.
    if (klass->enumType && klass->elementClass)
        return ClassValueSize(klass->elementClass);
    switch (klass->typeCode)
    {
    case kTypeCodeVoid:
        return 0;
    case kTypeCodeBoolean:
    case kTypeCodeI1:
    case kTypeCodeU1:
        return 1;
    case kTypeCodeChar:
    case kTypeCodeI2:
    case kTypeCodeU2:
        return 2;
    case kTypeCodeI4:
    case kTypeCodeU4:
    case kTypeCodeR4:
        return 4;
    case kTypeCodeI8:
    case kTypeCodeU8:
    case kTypeCodeR8:
    case kTypeCodeI:
    case kTypeCodeU:
    case kTypeCodePtr:
        return 8;
    case kTypeCodeTypedByRef:
    case kTypeCodeFnPtr:
    case kTypeCodeByRef:
        return -1;
    default:
        break;
    }
    // Other value types are their instance size without the object header: header plus 12 bytes
    // gives 12. Anything else is stored as an 8-byte reference.
    return klass->valueType ? klass->instanceSize - kObjectHeaderSize : 8;
}

int32_t ArrayClassItemSize(const Class* arrayClass)
{
    if (arrayClass == nullptr || arrayClass->elementClass == nullptr)
        return 0;
    return arrayClass->elementClass->valueType ? ClassValueSize(arrayClass->elementClass) : 8;
}

int32_t ClassInstanceSize(const Class* klass) { return klass ? klass->instanceSize : 0; }

bool ClassHasAttribute(const Class* klass, const Class* attribute)
{
    if (klass == nullptr || attribute == nullptr)
        return false;
    // A derived attribute class satisfies a request for its base. Only this class's own list is
    // searched, not those of its base classes.
    for (const Class* a : klass->attributeClasses)
        if (IsSubclassOf(a, attribute))
            return true;
    return false;
}

// Holds for the open definition and its instances alike, as InflateGenericClass copies name and
// image.
bool IsListClass(const Class* klass)
{
    return klass && klass->name == "List`1" && klass->image == CoreLibraryImage();
}

Field* ListItemsField(Class* klass)
{
    if (!IsListClass(klass) || klass->fields.size() < 2)
        return nullptr;
    // Taken by position, so the order in which the fields of List`1 are added matters here.
    return &klass->fields[1];
}

// Appends to out without clearing it, and takes only fields the class declares itself. The
// pointers refer into klass->fields.
void CollectFields(Class* klass, std::vector<Field*>& out)
{
    if (klass == nullptr)
        return;
    for (Field& field : klass->fields)
        out.push_back(&field);
}

// Looks at this class only; a caller that wants inherited fields has to climb the parents itself.
Field* FieldByName(Class* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (Field& field : klass->fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

const char* FieldName(const Field* field) { return field ? field->name.c_str() : nullptr; }
Type* FieldType(const Field* field) { return field ? field->type : nullptr; }
Class* FieldParent(const Field* field) { return field ? field->parent : nullptr; }
int32_t FieldOffset(const Field* field) { return field ? field->offset : 0; }
uint16_t FieldAttributes(const Field* field) { return field ? field->attributes : 0; }
// The low four bits hold one access value rather than separate flags, so they are compared as a
// whole: 0x16 masks to 6 and passes, 0x11 masks to 1 and fails.
bool IsFieldPublic(uint32_t attributes) { return (attributes & 0xF) == 6; }

bool FieldHasAttribute(const Class*, const Field* field, const Class* attribute)
{
    if (field == nullptr || attribute == nullptr)
        return false;
    for (const Class* a : field->attributeClasses)
        if (IsSubclassOf(a, attribute))
            return true;
    return false;
}

const std::vector<std::string>& FieldFormerNames(const Field* field)
{
    // A lasting empty list, so that a null field can still return a reference.
    static const std::vector<std::string> kNone;
    return field != nullptr ? field->formerNames : kNone;
}

namespace
{
// Every flag given must hold; asking for instance-only and static-only together lets nothing
// through.
bool PassesFilter(const Method& method, int flags)
{
    bool isStatic = (method.flags & kMethodStatic) != 0;
    if ((flags & kFindInstanceOnly) && isStatic)
        return false;
    if ((flags & kFindStaticOnly) && !isStatic)
        return false;
    if ((flags & kFindNoParameters) && !method.params.empty())
        return false;
    return true;
}
} // namespace

// Searches from the class up through its bases and returns the first match, so a derived method
// hides a base method of the same name and count. An argumentCount of -1 accepts any count,
// generic method definitions are passed over, and an empty handle means not found.
MethodHandle FindMethod(Class* klass, const char* name, int argumentCount, int flags)
{
    if (name == nullptr)
        return MethodHandle();
    for (Class* current = klass; current; current = current->parent)
    {
        for (Method& method : current->methods)
        {
            if (method.name != name || method.genericDefinition)
                continue;
            if (argumentCount != -1 && argumentCount != static_cast<int>(method.params.size()))
                continue;
            if (PassesFilter(method, flags))
                return MethodHandle{&method, nullptr};
        }
        if (flags & kFindThisClassOnly)
            break;
    }
    return MethodHandle();
}

void CollectMethods(Class* klass, std::vector<MethodHandle>& out)
{
    if (klass == nullptr)
        return;
    for (Method& method : klass->methods)
        out.push_back(MethodHandle{&method, nullptr});
}

// Unlike FindMethod this does not stop at the first match, so an overridden base method is listed
// after its override.
void CollectMethodsFiltered(Class* klass, std::vector<MethodHandle>& out, int flags)
{
    for (Class* current = klass; current; current = current->parent)
    {
        for (Method& method : current->methods)
            if (PassesFilter(method, flags))
                out.push_back(MethodHandle{&method, nullptr});
        if (flags & kFindThisClassOnly)
            break;
    }
}

const char* MethodName(const Method* method) { return method ? method->name.c_str() : nullptr; }
Class* MethodClass(const Method* method) { return method ? method->klass : nullptr; }
int MethodParamCount(const Method* method) { return method ? static_cast<int>(method->params.size()) : 0; }

Type* MethodParamType(const Method* method, int index)
{
    if (method == nullptr || index < 0 || index >= static_cast<int>(method->params.size()))
        return nullptr;
    return method->params[static_cast<size_t>(index)];
}

Type* MethodReturnType(const Method* method) { return method ? method->returnType : nullptr; }
bool MethodIsInstance(const Method* method) { return method && (method->flags & kMethodStatic) == 0; }

bool MethodHasAttribute(const Method* method, const Class* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return false;
    for (const Class* a : method->attributeClasses)
        if (IsSubclassOf(a, attribute))
            return true;
    return false;
}

// Builds the key that MethodBySignature compares: full type names joined by commas without spaces,
// such as "System.Int32,System.String&". A parameter with no registered type is written as "?".
std::string MethodParameterList(const Method* method)
{
    std::string list;
    if (method == nullptr)
        return list;
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        if (i)
            list += ',';
        list += method->params[i] ? TypeName(method->params[i]) : std::string("?");
    }
    return list;
}

// Compares the list as text, so parameters must be written exactly as MethodParameterList writes
// them. Inherited methods are not searched.
Method* MethodBySignature(Class* klass, const char* name, const char* parameters)
{
    if (klass == nullptr || name == nullptr || parameters == nullptr)
        return nullptr;
    for (Method& method : klass->methods)
        if (method.name == name && MethodParameterList(&method) == parameters)
            return &method;
    return nullptr;
}

bool AddMethodAttribute(Method* method, Class* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return false;
    // Adding the same attribute class twice leaves one entry and still reports success.
    for (const Class* present : method->attributeClasses)
        if (present == attribute)
            return true;
    method->attributeClasses.push_back(attribute);
    return true;
}

bool AddParameterAttribute(Method* method, int index, Class* attribute, const char* argument)
{
    if (method == nullptr || attribute == nullptr || index < 0 || index >= static_cast<int>(method->params.size()))
        return false;
    // The outer list grows only as far as the highest index used, so it can be shorter than
    // params. FindParameterAttribute therefore checks against its size, not the parameter count.
    if (method->paramAttributes.size() <= static_cast<size_t>(index))
        method->paramAttributes.resize(static_cast<size_t>(index) + 1);
    std::vector<ParameterAttribute>& list = method->paramAttributes[static_cast<size_t>(index)];
    for (const ParameterAttribute& present : list)
        if (present.klass == attribute)
            return true;
    ParameterAttribute added;
    added.klass = attribute;
    // Tells a missing argument from an empty one, since both store an empty string.
    added.hasArgument = argument != nullptr;
    added.argument = argument ? argument : "";
    list.push_back(std::move(added));
    return true;
}

const ParameterAttribute* FindParameterAttribute(const Method* method, int index, const Class* attribute)
{
    if (method == nullptr || attribute == nullptr || index < 0 ||
        static_cast<size_t>(index) >= method->paramAttributes.size())
        return nullptr;
    for (const ParameterAttribute& present : method->paramAttributes[static_cast<size_t>(index)])
        if (IsSubclassOf(present.klass, attribute))
            return &present;
    return nullptr;
}

bool MethodParamHasAttribute(const Method* method, int index, const Class* attribute)
{
    return FindParameterAttribute(method, index, attribute) != nullptr;
}

namespace
{
// An attribute object made as the run time makes them: allocated, then its constructor of
// that arity run.
Object* ConstructAttribute(Class* klass, const std::string* argument)
{
    // Bases are left out because their constructors would not set up the derived class. Only the
    // count is matched, so the single parameter must be a string.
    MethodHandle constructor = FindMethod(klass, ".ctor", argument ? 1 : 0, kFindInstanceOnly | kFindThisClassOnly);
    if (!constructor)
    {
        ErrorStringMsg("Tressel: the attribute %s has no constructor taking %d arguments", ClassFullName(klass).c_str(),
                       argument ? 1 : 0);
        return nullptr;
    }
    Object* object = NewObject(klass);
    if (argument)
        Call(constructor.method, object, NewString(argument->c_str()));
    else
        Call(constructor.method, object);
    return object;
}
} // namespace

// Makes a new object on each call, of the class actually attached, which may derive from the one
// asked for. Method attributes store no arguments, so the parameterless constructor is used.
Object* NewMethodAttributeObject(const Method* method, const Class* attribute)
{
    if (method == nullptr || attribute == nullptr)
        return nullptr;
    for (Class* present : method->attributeClasses)
        if (IsSubclassOf(present, attribute))
            return ConstructAttribute(present, nullptr);
    return nullptr;
}

Object* NewParameterAttributeObject(const Method* method, int index, const Class* attribute)
{
    const ParameterAttribute* found = FindParameterAttribute(method, index, attribute);
    if (found == nullptr)
        return nullptr;
    // Passes the stored text only when one was given, which selects the one-parameter constructor.
    return ConstructAttribute(found->klass, found->hasArgument ? &found->argument : nullptr);
}

// Finds the body to run for this object: an interface method by name and count, other virtual
// methods by slot. Null objects and non-virtual methods return the handle unchanged, as does a
// search that finds nothing; the handle's extra is carried over.
MethodHandle VirtualMethodFor(Object* object, MethodHandle handle)
{
    Method* method = handle.method;
    if (object == nullptr || method == nullptr || (method->flags & kMethodVirtual) == 0)
        return handle;
    Class* klass = object->klass;
    // Slots of an interface method number the interface's own table, so they cannot index the
    // object's. The search starts at the object's own class, so the most derived match wins.
    if (ClassIsInterface(method->klass))
    {
        // Interface methods bind by name and parameter count to the class's own method.
        for (Class* current = klass; current; current = current->parent)
            for (Method& candidate : current->methods)
                if (candidate.name == method->name && candidate.params.size() == method->params.size() &&
                    (candidate.flags & kMethodStatic) == 0)
                    return MethodHandle{&candidate, handle.extra};
        return handle;
    }
    // AddMethod gives an override its base's slot, so the base method's number picks the override
    // from the object's table.
    if (method->slot >= 0 && static_cast<size_t>(method->slot) < klass->vtable.size())
        return MethodHandle{klass->vtable[static_cast<size_t>(method->slot)], handle.extra};
    return handle;
}

Domain* GetDomain() { return &GetRegistry().domain; }

// Returns the assembly of an already registered image; nothing is read from disk. The name must
// match the registered one exactly, and unknown or empty names give null. All registered classes
// are described before it returns.
Assembly* OpenAssembly(Domain*, const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    auto it = registry.images.find(fileName);
    if (it == registry.images.end())
        return nullptr;
    DescribeRegisteredClasses();
    Image* image = it->second;
    bool loaded = false;
    // Opening an image again must not list it twice.
    for (Image* l : registry.loaded)
        loaded = loaded || l == image;
    if (!loaded)
        registry.loaded.push_back(image);
    return image->assembly;
}

// Both return the live lists, so a caller must not open assemblies or register classes while
// iterating.
const std::vector<Image*>& LoadedImages() { return GetRegistry().loaded; }

const std::vector<Image*>& RegisteredImages() { return GetRegistry().imageOrder; }

// Finds a class from text such as "System.Int32[][], mscorlib". That splits into assembly
// "mscorlib", rank 2, namespace "System" and name "Int32"; the class found is then wrapped in
// ArrayClass twice.
Class* FindClassByTypeName(const char* typeName)
{
    if (typeName == nullptr)
        return nullptr;
    std::string name = typeName;
    size_t comma = name.find(',');
    std::string assemblyName;
    if (comma != std::string::npos)
    {
        assemblyName = name.substr(comma + 1);
        assemblyName.erase(0, assemblyName.find_first_not_of(' '));
        // If only spaces remain, npos + 1 wraps to 0 and the text is emptied, which then means no
        // restriction to an assembly.
        assemblyName.erase(assemblyName.find_last_not_of(' ') + 1);
        name.erase(comma);
        name.erase(name.find_last_not_of(' ') + 1);
    }
    int rank = 0;
    // Each trailing "[]" is one level of nesting, not a further dimension of one array.
    while (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0)
    {
        name.erase(name.size() - 2);
        ++rank;
    }
    // The last dot separates the namespace; without one the namespace is empty.
    size_t dot = name.rfind('.');
    std::string nameSpace = dot == std::string::npos ? std::string() : name.substr(0, dot);
    std::string shortName = dot == std::string::npos ? name : name.substr(dot + 1);

    Class* found = nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    std::vector<Image*> order;
    // The core library is searched first, even if it was never opened. The entry may be null,
    // hence the test in the loop.
    order.push_back(CoreLibraryImage());
    order.insert(order.end(), registry.loaded.begin(), registry.loaded.end());
    for (Image* image : order)
    {
        if (image == nullptr)
            continue;
        // "Name, Assembly" restricts the search to that assembly (with or without ".dll").
        if (!assemblyName.empty() && image->name != assemblyName && image->name != assemblyName + ".dll")
            continue;
        found = ClassFromName(image, nameSpace.c_str(), shortName.c_str());
        if (found)
            break;
    }
    // Wraps from the inside out: rank 2 turns Int32 into Int32[] and then Int32[][].
    for (int i = 0; found && i < rank; ++i)
        found = ArrayClass(found, 1);
    return found;
}
} // namespace tressel
