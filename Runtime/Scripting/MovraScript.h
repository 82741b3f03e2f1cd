#pragma once
// Script assets: the asset that names a script class (class name, namespace, assembly)
// with its execution order, resolved to the managed class and its script kind. This is
// the part that scriptable-object creation and the script behaviour need; the shared
// per-class method table joins it with the script behaviours.
#include <cstdint>
#include <string>

#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/TextAsset.h"

class MovraScriptCache;

// Script kinds: 0 derives from MovraEngine.MovraBehaviour, 1 from MovraEngine.ScriptableObject,
// 2 counts as valid; negative values are errors.
enum ScriptKind
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindScriptableObjectOther = 2,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindDoesNotExist = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7,
};
inline bool IsValidScriptKind(int kind) { return kind >= 0 && kind <= 2; }
inline bool IsScriptableObjectKind(int kind) { return kind == 1 || kind == 2; }
// The kind a class gets: null -7, abstract -4, generic -6, then 0, 1 or -2.
int ScriptKindForClass(ScriptingClassPtr klass);
// The message of an invalid kind ("Unknown" for an empty name); empty for a valid kind.
std::string ScriptKindMessage(int kind, const std::string& className);

class MovraScript : public TextAsset
{
public:
    static constexpr int kClassId = 115;
    static const char* GetClassStringStatic() { return "MovraScript"; }
    MovraScript(MemoryLabel label, int mode);
    ~MovraScript() override;

    // Resolves the class from the names unless mode has bit 1 (value 2) set.
    void OnAfterLoad(int mode) override;
    bool IsReferenceFree() const override { return true; }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    std::string GetFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    // The data builder stores the class's layout hash here (Init clears it).
    void SetPropertiesHash(uint32_t hash) { m_PropertiesHash = hash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // The resolved class, null before resolution or when the names name nothing.
    ScriptingClassPtr GetClass() const;
    // The kind of the resolved class; -1 before resolution.
    int GetScriptType() const;
    MovraScriptCache* GetScriptCache() const { return m_Cache; }
    void SetClass(ScriptingClassPtr klass);
    void RebuildFromNames();

    // Sets the text and names and enters the script into the scripting manager's set.
    void Init(const std::string& text, const std::string& className, const std::string& nameSpace,
              const std::string& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);

private:
    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MovraScriptCache* m_Cache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

template <class TransferFunction>
void MovraScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
}

// A script asset made at run time for a class that has none; its class is resolved.
MovraScript* CreateMovraScriptObject(ScriptingClassPtr klass);

// Adds the class registration of MovraScript (class ID 115); before RegisterAllClasses.
void RegisterMovraScriptClass();
