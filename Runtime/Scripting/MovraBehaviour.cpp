#include "Runtime/Scripting/MovraBehaviour.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
void RegisterMovraBehaviour()
{
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(MovraBehaviour::kClassId, Behaviour::kClassId, "MovraBehaviour", sizeof(MovraBehaviour),
                  &ProduceObjectOf<MovraBehaviour>, false);
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(MovraBehaviour)

template <class TransferFunction>
void MovraBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    PPtr<MovraScript> script(m_Script);
    transfer.Transfer(script, "m_Script", 0);
    transfer.Transfer(m_Name, "m_Name", 1);
    if constexpr (TransferFunction::kIsReading)
        SetScript(script.GetInstanceID());
    else if constexpr (TransferFunction::kIsRemap)
    {
        if (script.GetInstanceID() != m_Script)
            SetScript(script.GetInstanceID());
    }
}

MovraBehaviour::MovraBehaviour(MemoryLabel label, int mode) : Behaviour(label, mode) {}

MovraBehaviour::~MovraBehaviour()
{
    LockObjectMap();
    ReleaseScript();
    UnlockObjectMap();
}

const char* MovraBehaviour::GetName() const
{
    if (const_cast<MovraBehaviour*>(this)->GetGameObject() != nullptr)
        return Behaviour::GetName();
    return m_Name.c_str();
}

void MovraBehaviour::SetName(const char* name)
{
    if (GetGameObject() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name = name ? name : "";
}

void MovraBehaviour::WillDestroyComponent()
{
    if (m_Destroying)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a MovraBehaviour");
        return;
    }
    m_Destroying = 1;
}

MovraScript* MovraBehaviour::GetScript() const
{
    return static_cast<MovraScript*>(ObjectIfDerived(PPtrResolve(m_Script), MovraScript::kClassId));
}

std::string MovraBehaviour::GetScriptClassName() const
{
    if (MovraScript* script = GetScript())
        return script->GetScriptClassName();
    return m_ScriptClass ? ScriptApi::ClassName(m_ScriptClass) : std::string();
}

std::string MovraBehaviour::GetScriptFullClassName() const
{
    if (MovraScript* script = GetScript())
        return script->GetFullClassName();
    if (m_ScriptClass == nullptr)
        return std::string();
    const std::string nameSpace = ScriptApi::ClassNamespace(m_ScriptClass);
    const std::string name = ScriptApi::ClassName(m_ScriptClass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

void MovraBehaviour::SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing)
{
    if (scriptInstanceID == m_Script)
    {
        CheckScriptPresent();
        return;
    }
    m_Script = scriptInstanceID;
    MovraScript* script = GetScript();
    ChangeScriptClass(script ? script->GetClass() : nullptr, existing);
}

void MovraBehaviour::CheckScriptPresent()
{
    if (m_ScriptClass == nullptr && IsWorldPlaying())
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

void MovraBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    if (klass == nullptr)
    {
        CheckScriptPresent();
        return;
    }
    ScriptingManager* manager = GetScriptingManager();
    if (MovraScript* script = manager ? manager->FindScriptForClass(klass) : nullptr)
    {
        if (IsValidScriptKind(script->GetScriptType()))
        {
            SetScript(script->GetInstanceID(), existing);
            return;
        }
        ErrorStringMsg("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                       ScriptApi::ClassName(klass));
    }
    ChangeScriptClass(klass, existing);
}

void MovraBehaviour::ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildScriptInstance(klass, existing, GetScript());
    if (wasAdded)
        AddToManager();
}

void MovraBehaviour::ReleaseScript()
{
    SetManagedWrapper(nullptr);
    m_HasBinding = false;
    m_ScriptClass = nullptr;
    m_ScriptKind = -1;
}

void MovraBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MovraScript* script)
{
    ReleaseScript();
    m_ScriptClass = script ? script->GetClass() : klass;
    m_ScriptKind = ScriptKindForClass(m_ScriptClass);
    m_HasBinding = true;
    if (!IsValidScriptKind(m_ScriptKind))
    {
        if (IsWorldPlaying())
            WarningStringObject(ScriptKindMessage(m_ScriptKind, GetScriptFullClassName()), GetInstanceID());
        return;
    }
    if (existing != nullptr)
    {
        BindScriptingWrapper(existing, this);
        return;
    }
    ScriptingObjectPtr instance = ScriptApi::NewObject(m_ScriptClass);
    if (instance == nullptr)
    {
        if (IsWorldPlaying())
            WarningStringMsg("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str());
        return;
    }
    // Bound before its constructor runs, so a scriptable object's constructor finds its
    // native half already there.
    BindScriptingWrapper(instance, this);
    ScriptingExceptionPtr exception = nullptr;
    ScriptApi::ConstructObjectRaw(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, ScriptApi::GetInstanceID(instance), nullptr);
}

void ResetAndAwakeNewObject(Object& object)
{
    object.SetDefaultValues();
    object.Reset();
    object.OnAfterLoad(4);
}

namespace
{
int32_t MovraBehaviourExecutionOrder(Object* scriptComponent)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(scriptComponent);
    MovraScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    return script != nullptr ? script->GetExecutionOrder() : 0;
}
}

void RegisterMovraBehaviourClass()
{
    if (!HasClassRegistration(Behaviour::kClassId))
        RegisterBehaviourClass();
    AddClassRegistration(MovraBehaviour::kClassId, &RegisterMovraBehaviour);
    // Loading, cloning and activation wake script components in their scripts' order.
    LoadAwakeQueue::SetScriptExecutionOrderFunction(&MovraBehaviourExecutionOrder);
}
