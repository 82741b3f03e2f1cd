/*
 * Turns an animated attribute, identified by a class and a CRC-32 name hash, into a BoundCurve
 * through which sampled values are read and written. AnimationBindingRegistry first sends bindings
 * with a custom type to the IAnimationBinding in that slot; the others are resolved through field
 * tables, made on first use from an object's type tree and searched by hash. A successful field
 * bind stores a raw address and a kind, so BoundCurve later reads or writes memory without another
 * lookup. Native class tables last as long as the registry, while script tables are dropped
 * through a global callback.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Animation/RendererAnimationBinding.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraBehaviourPropertyBinding.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace AnimationBindingUnit
{
constexpr float kBoolThreshold = 0.001f;
constexpr int kGameObjectClassId = 1;
constexpr int kAnimatorClassId = 95;
constexpr int kMovraBehaviourClassId = 114;
constexpr int kFirstModuleSlot = 20;
// The load mode that tells a component animation changed its stored fields.
constexpr int kAnimatedFieldsLoadMode = 16;

constexpr int kRendererBindingClassId = 25;

bool AsBool(float value) { return value > kBoolThreshold || value < -kBoolThreshold; }

// The bindings that the registry supplies itself. CreateRegistry fills their slots from here and
// Unregister falls back to them; for other slots the answer is null, which means there is nothing
// to fall back to.
IAnimationBinding* BuiltinBindingOf(int slot)
{
    if (slot == kBindRendererMaterialSlot)
        return &GetRendererAnimationBinding();
    if (slot == kBindRendererMaterialProperty)
        return &GetRendererMaterialAnimationBinding();
    return nullptr;
}

// A free function, so that it can be handed to the scripting module as a plain function pointer.
// It goes through Get, which creates the registry if it does not exist yet.
void RegistrarThunk(int classID, int slot, IAnimationBinding* binding)
{
    AnimationBindingRegistry::Get().Register(classID, slot, binding);
}

// Owned by CreateRegistry and DestroyRegistry. It is null before the first and after the second,
// and Get fills it on demand.
AnimationBindingRegistry* g_Registry = nullptr;

// Run from global callback list 1: the script field tables name classes of a scripting
// domain that may be gone.
void ClearScriptTablesOfRegistry()
{
    // Tests the pointer directly instead of calling Get, which would create a registry merely to
    // clear its empty tables.
    if (g_Registry != nullptr)
        g_Registry->ClearScriptTables();
}

// The game object's script behaviour for the script of that instance ID: one whose class is the
// script's class or derives from it. A reference that is not a script names no class: none.
MovraBehaviour* FindScriptBehaviour(GameObject& gameObject, int32_t script)
{
    MovraScript* asset = script != 0 ? dynamic_cast<MovraScript*>(PPtrResolve(script)) : nullptr;
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    return dynamic_cast<MovraBehaviour*>(FindComponentOfScriptClass(gameObject, kMovraBehaviourClassId, klass));
}

// The managed field of that name in the class or the nearest of its parents.
ScriptingFieldPtr FieldInClassOrParents(ScriptingClassPtr klass, const char* name)
{
    // Starts at the class itself, so a field that hides one of the same name in a parent is the
    // one found.
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptApi::ClassParent(current))
        if (ScriptingFieldPtr field = ScriptApi::FieldByName(current, name))
            return field;
    return nullptr;
}

constexpr uint32_t kExcludedFromAnimation = 0x800000;
constexpr uint32_t kUInt8IsBool = 0x100;

// The attribute id of a node: its parent's running CRC-32, a point, and its name.
uLong NodeCrc(const TypeTreeNode& node, uLong parentCrc, bool topLevel)
{
    // CRC-32 can be continued from an earlier result, so the id of a nested field equals the hash
    // of its full dotted path. For a child "r" below the top-level "m_Color", feeding "." and "r"
    // into the parent's value gives the same number as AnimationAttributeHash for "m_Color.r".
    uLong crc = parentCrc;
    if (!topLevel)
        crc = crc32(crc, reinterpret_cast<const Bytef*>("."), 1);
    return crc32(crc, reinterpret_cast<const Bytef*>(node.m_Name.data()), static_cast<uInt>(node.m_Name.size()));
}

int NodeKind(const TypeTreeNode& node)
{
    // The exclusion flag is tested first and wins over the type. It covers this node alone: both
    // collectors still descend into its children. A UInt8 counts as a boolean only when its own
    // flag says so; otherwise it is left unbound like other integers.
    if ((node.m_MetaFlag & kExcludedFromAnimation) != 0)
        return kUnbound;
    if (node.m_Type == "float")
        return kBindFieldFloat;
    if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kUInt8IsBool) != 0))
        return kBindFieldBool;
    return kUnbound;
}

// Float and boolean fields of a native object's type tree, by dotted path.
void CollectTypeTreeRecords(const TypeTreeNode& node, uLong parentCrc, bool topLevel,
                            std::vector<AnimationBindingRegistry::FieldRecord>& records)
{
    const uLong crc = NodeCrc(node, parentCrc, topLevel);
    const int kind = NodeKind(node);
    // An offset of -1 marks a node without a place in the object, so there would be no address to
    // write to. The last member of the record, a class ID, is used by script references only and
    // is -1 here.
    if (kind != kUnbound && node.m_ByteOffset != -1)
        records.push_back({static_cast<uint32_t>(crc), node.m_ByteOffset, kind, -1});
    for (const TypeTreeNode& child : node.m_Children)
        CollectTypeTreeRecords(child, crc, false, records);
}

// A script behaviour's stored fields, from its type tree: floats and booleans by the offset of
// their data in the managed instance, and top-level references to engine objects.
struct ScriptInstanceView
{
    // The managed instance a type tree was generated from, with its size in bytes. Addresses in
    // the tree are turned into offsets against it, so the tree and the view must come from the
    // same behaviour.
    uintptr_t instance;
    int size;
    ScriptingClassPtr klass;
};

void CollectScriptTypeTreeRecords(const TypeTreeNode& node, uLong parentCrc, bool topLevel,
                                  const ScriptInstanceView& view,
                                  std::vector<AnimationBindingRegistry::FieldRecord>& records)
{
    const uLong crc = NodeCrc(node, parentCrc, topLevel);
    const int kind = NodeKind(node);
    if (kind != kUnbound)
    {
        // Data outside the instance (a nested class's own object) is not bindable.
        const uintptr_t address = reinterpret_cast<uintptr_t>(node.m_DirectPtr);
        // The lower bound is tested first because the subtraction is unsigned and would wrap for
        // an address below the instance. With an instance at 1000 and a size of 64, data at 1040
        // is stored as offset 40, while data at 1064 is rejected. Keeping offsets instead of
        // addresses lets one table serve other instances of the class.
        if (address >= view.instance && address - view.instance < static_cast<uintptr_t>(view.size))
            records.push_back({static_cast<uint32_t>(crc), static_cast<int32_t>(address - view.instance), kind, -1});
    }
    else if (topLevel)
    {
        // Only a direct field of the script can be a reference target, because the name is looked
        // up in the script's own class and its parents. A nested node's name would be searched for
        // in the wrong class.
        ScriptingFieldPtr field = FieldInClassOrParents(view.klass, node.m_Name.c_str());
        ScriptingTypePtr type = field != nullptr ? ScriptApi::FieldType(field) : nullptr;
        if (type != nullptr && ScriptApi::TypeCode(type) == tressel::kTypeCodeClass)
        {
            ScriptingClassPtr fieldClass = ScriptApi::ClassFromType(type);
            ScriptingManager* manager = GetScriptingManager();
            const int classID = fieldClass != nullptr && manager != nullptr ? manager->NativeClassIDFor(fieldClass) : -1;
            const int offset = ScriptApi::FieldOffset(field);
            // Accepts only field types that map to a native class other than the script behaviour
            // class, and only when the whole pointer lies inside the instance. The class ID is
            // kept in the record because BindScriptField returns it as the result of the bind.
            if (classID != -1 && classID != 0 && classID != kMovraBehaviourClassId && offset >= 0 &&
                offset + static_cast<int>(sizeof(void*)) <= view.size)
                records.push_back({static_cast<uint32_t>(crc), offset, kBindScriptReference, classID});
        }
    }
    for (const TypeTreeNode& child : node.m_Children)
        CollectScriptTypeTreeRecords(child, crc, false, view, records);
}

const AnimationBindingRegistry::FieldRecord* FindFieldRecord(const AnimationBindingRegistry::FieldTable& table,
                                                             uint32_t attribute)
{
    // Binary search, so the records must be sorted by attribute; both table builders sort before a
    // table is used. The final test is needed because lower_bound stops at the first id that is
    // not smaller, which may be a different one.
    auto found = std::lower_bound(table.records.begin(), table.records.end(), attribute,
                                  [](const AnimationBindingRegistry::FieldRecord& record, uint32_t id) {
                                      return record.attribute < id;
                                  });
    return found != table.records.end() && found->attribute == attribute ? &*found : nullptr;
}
} // namespace AnimationBindingUnit

using namespace AnimationBindingUnit;

uint32_t AnimationAttributeHash(const char* text, size_t length)
{
    // The one name hash of animation: the standard CRC-32 (zlib's), also for Kelvo ids.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes an unsigned int of length a call: longer texts go in pieces.
    while (length > 0)
    {
        // A piece is at most 0x40000000 bytes. A text of 0x50000000 bytes is hashed as 0x40000000
        // and then 0x10000000 bytes, with the same result as a single pass. A length of zero skips
        // the loop and gives 0.
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text), piece);
        text += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(crc);
}

// Writes the value by the kind chosen at bind time. True means that a field in memory was written
// directly and its value changed; activation and custom bindings give false whatever happened. The
// field cases follow targetPtr without a check, so the curve must have been bound and its target
// must still exist.
bool BoundCurve::SetFloatValue(float value) const
{
    switch (targetType)
    {
    case kBindFieldFloat:
    {
        float* field = static_cast<float*>(targetPtr);
        // Not-equal, so a NaN always counts as a change.
        const bool changed = *field != value;
        *field = value;
        return changed;
    }
    case kBindFieldBool:
    {
        uint8_t* field = static_cast<uint8_t*>(targetPtr);
        const uint8_t next = AsBool(value) ? 1 : 0;
        // Compares truth values and not bytes: a stored 2 that becomes 1 is not reported as a
        // change, although the byte is rewritten to 1.
        const bool changed = (*field != 0) != (next != 0);
        *field = next;
        return changed;
    }
    case kBindGameObjectActive:
        if (GameObject* gameObject = dynamic_cast<GameObject*>(targetObject))
            gameObject->SetActivation(AsBool(value));
        return false;
    default:
        // targetType holds either one of the kinds above or, from kFirstModuleSlot up, the slot of
        // a custom binding. An unbound curve therefore passes through here without effect.
        if (customBinding != nullptr && targetType >= kFirstModuleSlot)
            customBinding->SetFloatValue(*this, value);
        return false;
    }
}

// Mirrors SetFloatValue: booleans and the active state read as exactly 1 or 0, and a curve without
// a usable target reads as 0. The active state is the object's own flag, which is also what
// SetFloatValue switches.
float BoundCurve::GetFloatValue() const
{
    switch (targetType)
    {
    case kBindFieldFloat:
        return *static_cast<const float*>(targetPtr);
    case kBindFieldBool:
        return *static_cast<const uint8_t*>(targetPtr) != 0 ? 1.0f : 0.0f;
    case kBindGameObjectActive:
    {
        GameObject* gameObject = dynamic_cast<GameObject*>(targetObject);
        return gameObject != nullptr && gameObject->IsSelfActive() ? 1.0f : 0.0f;
    }
    default:
        return customBinding != nullptr && targetType >= kFirstModuleSlot ? customBinding->GetFloatValue(*this) : 0.0f;
    }
}

bool BoundCurve::SetPPtrValue(int instanceID) const
{
    if (targetType == kBindScriptReference)
    {
        // The field holds the managed wrapper of the referenced object (null for none).
        Object* object = instanceID != 0 ? PPtrResolve(instanceID) : nullptr;
        // An ID that no longer resolves to an object is written as null, just like ID 0, so the
        // field does not keep its former reference.
        ScriptingObjectPtr wrapper = object != nullptr ? GetScriptingWrapper(object) : nullptr;
        ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(targetPtr);
        const bool changed = *field != wrapper;
        *field = wrapper;
        return changed;
    }
    if (customBinding != nullptr && targetType >= kFirstModuleSlot)
        customBinding->SetPPtrValue(*this, instanceID);
    return false;
}

int BoundCurve::GetPPtrValue() const
{
    if (targetType == kBindScriptReference)
        return ScriptApi::GetInstanceID(*static_cast<ScriptingObjectPtr*>(targetPtr));
    return customBinding != nullptr && targetType >= kFirstModuleSlot ? customBinding->GetPPtrValue(*this) : 0;
}

// Runs the object's load hook with the animation mode, so that it can react to fields that were
// changed behind its back through targetPtr. The setters do not call this themselves; they only
// report the change.
void BoundCurve::NotifyTarget(Object& object) { object.OnAfterLoad(kAnimatedFieldsLoadMode); }

AnimationBindingRegistry::AnimationBindingRegistry()
{
    m_IsActiveHash = AnimationAttributeHash("m_IsActive", strlen("m_IsActive"));
}

void AnimationBindingRegistry::CreateRegistry()
{
    using namespace AnimationBindingUnit;
    // Get may have created the registry before the startup callback runs, so a second call must do
    // nothing. g_Registry is assigned before RegistrarThunk is handed out, because the thunk uses
    // Get and would otherwise create another registry.
    if (g_Registry != nullptr)
        return;
    g_Registry = new AnimationBindingRegistry();
    GetGlobalCallbackLists()[kAnimationModuleCallbacks].Register(&ClearScriptTablesOfRegistry);
    // Script behaviours hand their binding over through the scripting module's registrar;
    // one registered before the registry existed is picked up here.
    SetAnimationBindingRegistrar(&RegistrarThunk);
    if (MovraBehaviourPropertyBinding* behaviourBinding = GetMovraBehaviourBinding())
        g_Registry->Register(kMovraBehaviourClassId, kMovraBehaviourBindingTypeIndex, behaviourBinding);
    // The renderer's class sits below this module, so its two bindings are registered here.
    g_Registry->Register(kRendererBindingClassId, kBindRendererMaterialSlot, BuiltinBindingOf(kBindRendererMaterialSlot));
    g_Registry->Register(kRendererBindingClassId, kBindRendererMaterialProperty,
                         BuiltinBindingOf(kBindRendererMaterialProperty));
}

void AnimationBindingRegistry::DestroyRegistry()
{
    using namespace AnimationBindingUnit;
    GetGlobalCallbackLists()[kAnimationModuleCallbacks].Unregister(&ClearScriptTablesOfRegistry);
    delete g_Registry;
    g_Registry = nullptr;
}

AnimationBindingRegistry& AnimationBindingRegistry::Get()
{
    if (AnimationBindingUnit::g_Registry == nullptr)
        CreateRegistry();
    return *AnimationBindingUnit::g_Registry;
}

namespace AnimationBindingUnit
{
// The initialiser runs during static initialisation and hooks creation and destruction into the
// program's startup callbacks.
void* s_RegistryCallbacks = RegisterStartupCallbacks(&s_RegistryCallbacks, &AnimationBindingRegistry::CreateRegistry,
                                                     &AnimationBindingRegistry::DestroyRegistry, 0);
}

// The class ID is ignored: a binding is found by its slot alone, and a later registration in the
// same slot replaces the earlier one. Slots below kFirstModuleSlot belong to the built-in kinds
// and are silently refused.
void AnimationBindingRegistry::Register(int, int slot, IAnimationBinding* binding)
{
    if (slot < kFirstModuleSlot || slot >= kBindingSlotCount)
        return;
    m_Bindings[slot] = binding;
}

// Acts only while the slot still holds this very binding, so a late call cannot remove a
// successor. When the built-in binding itself is unregistered the slot becomes null, since
// restoring it would undo the request.
void AnimationBindingRegistry::Unregister(int slot, IAnimationBinding* binding)
{
    // A slot the registry fills itself gets its own binding back.
    if (slot >= kFirstModuleSlot && slot < kBindingSlotCount && m_Bindings[slot] == binding)
        m_Bindings[slot] = BuiltinBindingOf(slot) != binding ? BuiltinBindingOf(slot) : nullptr;
}

IAnimationBinding* AnimationBindingRegistry::GetBinding(int slot) const
{
    // The slot may come straight from a binding's customType, so it is checked before it is used
    // as an index.
    if (slot < 0 || slot >= kBindingSlotCount)
        return nullptr;
    // The script behaviours' binding may have been freed and remade since it registered.
    if (slot == kMovraBehaviourBindingTypeIndex && m_Bindings[slot] != GetMovraBehaviourBinding())
        return GetMovraBehaviourBinding();
    return m_Bindings[slot];
}

// Asks the custom bindings in ascending slot order, and the first that accepts the attribute wins,
// so the slot number decides when two would accept it. On failure the caller's binding is left as
// it was.
bool AnimationBindingRegistry::ParseCustomAttribute(int classID, const std::string& attribute, bool pptrCurve,
                                                    GenericBinding& binding) const
{
    for (int slot = kFirstModuleSlot; slot < kBindingSlotCount; ++slot)
    {
        IAnimationBinding* custom = GetBinding(slot);
        // Each parser works on a fresh copy, so whatever a refusing one wrote is not passed on to
        // the next. Slot, class and curve type are set after parsing and override what the parser
        // put there.
        GenericBinding parsed = binding;
        if (custom == nullptr || !custom->ParseAttribute(attribute, pptrCurve, parsed))
            continue;
        binding = parsed;
        binding.customType = static_cast<uint8_t>(slot);
        binding.classID = static_cast<uint16_t>(classID);
        binding.isPPtrCurve = pptrCurve ? 1 : 0;
        return true;
    }
    return false;
}

int AnimationBindingRegistry::BindCustom(const GenericBinding& binding, Object& gameObjectObject, BoundCurve& bound)
{
    GameObject& gameObject = static_cast<GameObject&>(gameObjectObject);
    IAnimationBinding* custom = GetBinding(binding.customType);
    Object* component = binding.classID == kMovraBehaviourClassId
                            ? static_cast<Object*>(FindScriptBehaviour(gameObject, binding.script))
                            : static_cast<Object*>(gameObject.FindComponentDerived(binding.classID));
    if (custom == nullptr || component == nullptr)
        return kBindNoValue;
    // Resolves into a probe and copies it out only on success, so a failed bind leaves the
    // caller's curve as BindFloat or BindPPtr reset it. The target is filled in beforehand so that
    // ResolveTarget has only to add its own details.
    BoundCurve probe;
    probe.targetType = binding.customType;
    probe.customBinding = custom;
    probe.targetObject = component;
    const int result = custom->ResolveTarget(*component, binding, probe);
    if (result != kBindNoValue)
        bound = probe;
    return result;
}

// Finds or builds the table for the behaviour's script class; behaviours of one class share it.
// The result points into m_ScriptTables and ends with ClearScriptTables, so it is meant for
// immediate use, as in BindScriptField.
const AnimationBindingRegistry::FieldTable* AnimationBindingRegistry::ScriptTableFor(MovraBehaviour& behaviour)
{
    ScriptingClassPtr klass = behaviour.GetScriptClass();
    for (const FieldTable& table : m_ScriptTables)
        if (table.scriptClass == klass)
            return &table;
    FieldTable table;
    table.scriptClass = klass;
    TypeTreeNode root;
    GenerateTypeTree(behaviour, root, 0);
    const ScriptInstanceView view{reinterpret_cast<uintptr_t>(behaviour.GetInstance()),
                                  ScriptApi::ClassInstanceSize(klass), klass};
    // Starts with the root's children, so that paths begin with the field name and the root's own
    // name does not enter the hash.
    for (const TypeTreeNode& field : root.m_Children)
        CollectScriptTypeTreeRecords(field, crc32(0L, Z_NULL, 0), true, view, table.records);
    std::sort(table.records.begin(), table.records.end(),
              [](const FieldRecord& a, const FieldRecord& b) { return a.attribute < b.attribute; });
    m_ScriptTables.push_back(std::move(table));
    return &m_ScriptTables.back();
}

int AnimationBindingRegistry::BindScriptField(const GenericBinding& binding, Object& gameObjectObject, bool pptrCurve,
                                              BoundCurve& bound)
{
    GameObject& gameObject = static_cast<GameObject&>(gameObjectObject);
    MovraBehaviour* behaviour = FindScriptBehaviour(gameObject, binding.script);
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr || behaviour->GetScriptClass() == nullptr)
    {
        bound.targetType = kUnbound;
        return kBindNoValue;
    }
    const FieldRecord* found = FindFieldRecord(*ScriptTableFor(*behaviour), binding.attribute);
    if (found == nullptr)
        return kBindNoValue;
    // The curve type must fit the kind of field: a float curve on a reference, or a reference
    // curve on a float or boolean, does not bind. For a reference the result is the native class
    // ID of the field's type instead of a value kind.
    int result = kBindNoValue;
    if (!pptrCurve && found->kind == kBindFieldBool)
        result = kBindBoolValue;
    else if (!pptrCurve && found->kind == kBindFieldFloat)
        result = kBindFloatValue;
    else if (pptrCurve && found->kind == kBindScriptReference)
        result = found->classID;
    if (result == kBindNoValue)
        return kBindNoValue;
    bound.targetObject = behaviour;
    // This is an address inside the managed instance itself, so the curve is valid only as long as
    // that instance is; a new instance needs a new bind.
    bound.targetPtr = reinterpret_cast<char*>(instance) + found->offset;
    bound.targetType = found->kind;
    return result;
}

// Resets the curve and then picks a route, with the custom type tested first because a custom
// binding may name the script class as well. The result tells the kind of value, or kBindNoValue
// when nothing was found.
int AnimationBindingRegistry::BindFloat(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    bound = BoundCurve();
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject == nullptr)
        return kBindNoValue;
    if (binding.customType != 0)
        return BindCustom(binding, *gameObject, bound);
    if (binding.classID == kMovraBehaviourClassId)
        return BindScriptField(binding, *gameObject, false, bound);
    // The result is a float value although the curve stays unbound, so a caller cannot take a
    // result other than kBindNoValue as proof that there is a target.
    if (binding.classID == kAnimatorClassId)
        return kBindFloatValue; // fed by the controller's parameters, never bound here
    if (binding.classID == kGameObjectClassId)
    {
        // An animation never switches off the game object of its own root.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return kBindNoValue;
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = gameObject;
        return kBindBoolValue;
    }
    return BindComponentField(binding, *gameObject, bound);
}

// The caller must have checked that classID is in range, as BindComponentField does. The outer
// vector gets its full size on first use and does not grow afterwards, so pointers to its tables
// stay valid.
const AnimationBindingRegistry::FieldTable* AnimationBindingRegistry::ClassTableFor(Object& component, int classID)
{
    if (m_ClassTables.empty())
    {
        m_ClassTables.resize(kClassTableCount);
        m_ClassTableBuilt.assign(kClassTableCount, 0);
    }
    FieldTable& table = m_ClassTables[static_cast<size_t>(classID)];
    // A separate flag is needed because a class without bindable fields has an empty table, which
    // would otherwise be built again at each bind.
    if (!m_ClassTableBuilt[static_cast<size_t>(classID)])
    {
        // Built once per class, from the first component met.
        TypeTreeNode root;
        GenerateTypeTree(component, root, 0);
        for (const TypeTreeNode& field : root.m_Children)
            CollectTypeTreeRecords(field, crc32(0L, Z_NULL, 0), true, table.records);
        std::sort(table.records.begin(), table.records.end(),
                  [](const FieldRecord& a, const FieldRecord& b) { return a.attribute < b.attribute; });
        m_ClassTableBuilt[static_cast<size_t>(classID)] = 1;
    }
    return &table;
}

int AnimationBindingRegistry::BindComponentField(const GenericBinding& binding, Object& gameObjectObject,
                                                 BoundCurve& bound)
{
    // Classes beyond the table have no slot and stay unbound.
    if (binding.classID >= kClassTableCount)
        return kBindNoValue;
    GameObject& gameObject = static_cast<GameObject&>(gameObjectObject);
    Component* component = gameObject.FindComponentDerived(binding.classID);
    if (component == nullptr)
        return kBindNoValue;
    // The table belongs to the component's own class: a derived class may add fields.
    const int classID = component->GetClassID();
    // Checked again because this ID can differ from the one in the binding: the lookup also
    // accepts derived classes, and a derived ID may lie beyond the table even when the requested
    // one does not.
    if (classID < 0 || classID >= kClassTableCount)
        return kBindNoValue;
    const FieldRecord* record = FindFieldRecord(*ClassTableFor(*component, classID), binding.attribute);
    if (record == nullptr)
        return kBindNoValue;
    bound.targetObject = component;
    bound.targetPtr = reinterpret_cast<char*>(component) + record->offset;
    bound.targetType = record->kind;
    // Two outcomes are enough, because CollectTypeTreeRecords stores only float and boolean
    // records.
    return record->kind == kBindFieldBool ? kBindBoolValue : kBindFloatValue;
}

int AnimationBindingRegistry::BindPPtr(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    bound = BoundCurve();
    GameObject* gameObject = transform.GetGameObject();
    if (gameObject == nullptr)
        return kBindNoValue;
    if (binding.customType != 0)
        return BindCustom(binding, *gameObject, bound);
    if (binding.classID == kMovraBehaviourClassId)
        return BindScriptField(binding, *gameObject, true, bound);
    // Plain component fields are not tried here, as the class tables hold no references.
    // References on native components can bind only through a custom binding.
    return kBindNoValue;
}

// The tables are keyed by class pointers, which mean nothing once their scripting domain is gone.
// ScriptTableFor builds them again on demand; the native class tables do not depend on the domain
// and stay.
void AnimationBindingRegistry::ClearScriptTables() { m_ScriptTables.clear(); }
