#pragma once
// The script behaviour (class ID 114): the engine component that carries a managed
// script instance, held through the object's managed handle. Without a game object it
// is the native half of a scriptable object. This holds the script binding (script
// asset, class, kind, instance) and the destruction guard; the per-phase script calls
// come with the script method table.
#include <cstdint>
#include <string>

#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scripting/ScriptApi.h"

class MovraScript;

class MovraBehaviour : public Behaviour
{
public:
    static constexpr int kClassId = 114;
    static const char* GetClassStringStatic() { return "MovraBehaviour"; }
    MovraBehaviour(MemoryLabel label, int mode);
    ~MovraBehaviour() override;

    const char* GetName() const override;
    void SetName(const char* name) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    bool IsScriptComponent() const override { return true; }
    void WillDestroyComponent() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Binds the script asset by instance ID and (re)creates the instance; an existing
    // managed object becomes the instance instead of a new one.
    void SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing = nullptr);
    // Binds the script of the class (its asset when there is one) and creates or binds
    // the instance.
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    // Warns while playing when the script does not resolve to a class.
    void CheckScriptPresent();

    ScriptingObjectPtr GetInstance() const { return static_cast<ScriptingObjectPtr>(GetManagedObject()); }
    int32_t GetScriptInstanceID() const { return m_Script; }
    MovraScript* GetScript() const;
    ScriptingClassPtr GetScriptClass() const { return m_ScriptClass; }
    // The kind of the bound class; -1 without a binding.
    int GetScriptKind() const { return m_HasBinding ? m_ScriptKind : -1; }
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsDestroying() const { return m_Destroying != 0; }

private:
    void ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MovraScript* script);
    void ReleaseScript();

    int32_t m_Script = 0;
    std::string m_Name;
    bool m_HasBinding = false;
    ScriptingClassPtr m_ScriptClass = nullptr;
    int m_ScriptKind = -1;
    uint8_t m_Destroying = 0;
};

// For objects created from managed code: default values, reset, then after-load (mode 4).
void ResetAndAwakeNewObject(Object& object);

// Adds the class registrations of Behaviour (when missing) and MovraBehaviour (class ID
// 114); before RegisterAllClasses.
void RegisterMovraBehaviourClass();
