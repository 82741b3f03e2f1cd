/*
 * Resolves a script asset's stored names to a managed class and holds the result as a counted
 * reference to a per-class record. Loading or creating an asset ends in OnAfterLoad, which looks
 * the class up and passes it to SetClass; GetClass and GetScriptType then read from that record.
 * ScriptKindForClass sorts a class into valid and invalid kinds, and ScriptKindMessage turns the
 * invalid ones into text.
 */
#include "Runtime/Scripting/MovraScript.h"

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"

namespace
{
// After-load mode bit that leaves the class binding alone.
constexpr int kAfterLoadKeepsClass = 2;

void RegisterMovraScript()
{
    // TextAsset goes into the registry first because the next call names it as the parent class.
    EnsureClassRegistered(TextAsset::kClassId);
    RegisterClass(MovraScript::kClassId, TextAsset::kClassId, "MovraScript", sizeof(MovraScript),
                  &ProduceObjectOf<MovraScript>, false);
}
} // namespace

int ScriptKindForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptKindMissing;
    // Abstract and generic are tested before the base classes, so an abstract class derived from
    // the behaviour class gets -4 and not 0.
    if (ScriptApi::ClassIsAbstract(klass))
        return kScriptKindAbstract;
    if (ScriptApi::ClassIsGeneric(klass))
        return kScriptKindGeneric;
    ScriptingManager* manager = GetScriptingManager();
    // The two base classes are known only through the manager, so without one even a proper script
    // class counts as not derived.
    if (manager == nullptr)
        return kScriptKindNotDerived;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    if (common.movraBehaviour != nullptr && ScriptApi::IsSubclassOf(klass, common.movraBehaviour))
        return kScriptKindBehaviour;
    if (common.scriptableObject != nullptr && ScriptApi::IsSubclassOf(klass, common.scriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

std::string ScriptKindMessage(int kind, const std::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
    switch (kind)
    {
    case kScriptKindNotInitialized:
        return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptKindNotDerived:
        return FormatString("The class named '%s' is not derived from MovraBehaviour or ScriptableObject!", name);
    case kScriptKindDoesNotExist:
        return FormatString("The class named '%s' does not exist!", name);
    case kScriptKindAbstract:
        return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptKindInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptKindGeneric:
        return FormatString("The class named '%s' is generic. Generic MovraBehaviours are not supported!", name);
    case kScriptKindMissing:
        return "The referenced script on this Behaviour is missing!";
    default:
        return std::string();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(MovraScript)

MovraScript::MovraScript(MemoryLabel label, int mode) : TextAsset(label, mode) {}

MovraScript::~MovraScript()
{
    if (m_Cache != nullptr)
        m_Cache->Release();
}

ScriptingClassPtr MovraScript::GetClass() const { return m_Cache ? m_Cache->klass : nullptr; }

int MovraScript::GetScriptType() const { return m_Cache ? m_Cache->kind : kScriptKindNotInitialized; }

void MovraScript::OnAfterLoad(int mode)
{
    TextAsset::OnAfterLoad(mode);
    // Only the bit of value 2 matters here: mode 4 resolves the class (4 & 2 is 0), while mode 6
    // keeps the current binding.
    if ((mode & kAfterLoadKeepsClass) == 0)
        RebuildFromNames();
}

std::string MovraScript::GetFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MovraScript::SetClass(ScriptingClassPtr klass)
{
    MovraScriptCache* previous = m_Cache;
    m_Cache = BuildScriptCache(klass, GetInstanceID());
    // The new record is retained before the old one is released. When the class is unchanged both
    // can be the same shared record, and releasing first could delete it while it is still being
    // assigned.
    m_Cache->Retain();
    if (previous != nullptr)
        previous->Release();
}

void MovraScript::RebuildFromNames()
{
    // Names that match no class still produce a record, one with a null class and kind -7, so
    // GetScriptType no longer answers -1 after a failed lookup.
    SetClass(ScriptApi::FindClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MovraScript::Init(const std::string& text, const std::string& className, const std::string& nameSpace,
                       const std::string& assemblyName, bool isEditorScript)
{
    // Only the text and names change here; the class binding stays as it was until
    // RebuildFromNames or OnAfterLoad runs. The manager's set stores the instance ID, not a
    // pointer.
    SetScript(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    if (ScriptingManager* manager = GetScriptingManager())
        manager->GetScripts().insert(GetInstanceID());
}

void MovraScript::InitFromClass(ScriptingClassPtr klass)
{
    // Images are known by their assembly file name already, extension included.
    ScriptingImagePtr image = klass ? ScriptApi::ClassImage(klass) : nullptr;
    Init(std::string(), klass ? ScriptApi::ClassName(klass) : "", klass ? ScriptApi::ClassNamespace(klass) : "",
         image ? image->name : std::string(), false);
}

MovraScript* CreateMovraScriptObject(ScriptingClassPtr klass)
{
    Object* object = ProduceObject(MovraScript::kClassId, 0, MEMORY_LABEL_GAMEOBJECT, kCreateObjectDefault);
    MovraScript* script = dynamic_cast<MovraScript*>(object);
    if (script == nullptr)
    {
        // An object of another type is destroyed here, since the caller gets null and could not
        // reach it.
        if (object != nullptr)
            DestroyObjectNoChecks(object);
        return nullptr;
    }
    script->SetDefaultValues();
    script->InitFromClass(klass);
    // This has to follow InitFromClass: the lookup uses the names stored there and would otherwise
    // search with empty ones.
    script->OnAfterLoad(4);
    return script;
}

void RegisterMovraScriptClass()
{
    AddClassRegistration(MovraScript::kClassId, &RegisterMovraScript);
}
