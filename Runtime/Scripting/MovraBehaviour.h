#pragma once
// The script behaviour (class ID 114): the engine component that carries a managed
// script instance, held through the object's managed handle. Without a game object it
// is the native half of a scriptable object. It binds a script asset to an instance
// of its class, joins the per-phase managers for the methods the script has, turns the
// engine's lifecycle into the script's calls, delivers engine messages and owns the
// behaviour's coroutines and delayed calls by name.
#include <cstdint>
#include <string>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptApi.h"

class MovraScript;
class MovraScriptCache;
class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;
struct ScriptTransferCache;

class MovraBehaviour : public Behaviour
{
public:
    static constexpr int kClassId = 114;
    static const char* GetClassStringStatic() { return "MovraBehaviour"; }
    MovraBehaviour(MemoryLabel label, int mode);
    ~MovraBehaviour() override;

    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int mode) override;
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    bool IsScriptComponent() const override { return true; }
    // Bit 0: the script has "OnCollisionStay"; bit 1: "OnCollisionEnter" or "OnCollisionExit".
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Script binding.
    void SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing = nullptr);
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void SetScriptCache(MovraBehaviour& other);
    void CheckScriptPresent();

    ScriptingObjectPtr GetInstance() const { return static_cast<ScriptingObjectPtr>(GetManagedObject()); }
    int32_t GetScriptInstanceID() const { return m_Script; }
    MovraScript* GetScript() const;
    MovraScriptCache* GetScriptCache() const { return m_Cache; }
    ScriptingClassPtr GetScriptClass() const;
    // The kind of the bound class; -1 without a cache.
    int GetScriptKind() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsDestroying() const { return m_Destroying != 0; }
    bool IsAwakeCalled() const { return m_AwakeCalled != 0; }
    bool IsStartCalled() const { return m_StartCalled != 0; }
    bool GetGUILayoutFlag() const { return m_GUILayout != 0; }

    // Script calls.
    const ScriptingMethodHandle& GetMethod(int index) const;
    bool CallMethodInactive(ScriptingMethodHandle method);
    void CallAwake();
    void CallCachedMethod(int index);
    void CallOnRenderObject();
    bool DoGUI(int layout, int second);
    static void DelayedStartCall(Object* object, void* userData);
    static void RenderImageFilter(Behaviour* behaviour, void* source, void* destination);
    // Before the unused-asset unload deletes the behaviour: a scriptable object's OnDisable,
    // then OnDisableINTERNAL while it lives on; answers whether its instance still does.
    bool CallDisableBeforeUnload();

    // The audio module's custom filter for OnAudioFilterRead, which the module keeps by this
    // behaviour's instance ID: its DSP unit, made with the filter when the script filters and
    // the game object is active; the existing unit only; the unit's bypass flag.
    void* GetOrCreateAudioFilterDSP();
    void* GetAudioFilterDSP();
    void SetAudioFilterBypass(bool bypass);

    // Messages and calls by name.
    int GetMessageInterestMask();
    static bool CanHandleNotifyMessage(void* receiver, int messageId, MessageData& data);
    static void HandleNotifyMessage(void* receiver, int messageId, MessageData& data);
    ScriptingMethodHandle FindMethod(const char* name) const;
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr CallMethodWithArgument(ScriptingMethodHandle method, ScriptingObjectPtr argument,
                                              ScriptingExceptionPtr* exception);
    NativeCoroutine* CallMethodWithArgumentAndCoroutine(ScriptingMethodHandle method, ScriptingObjectPtr argument);
    NativeCoroutine* InvokeCoroutineMethod(ScriptingMethodHandle method, ScriptingObjectPtr result);

    // Coroutines.
    ScriptingObjectPtr StartCoroutineAuto(ScriptingObjectPtr enumerator);
    ScriptingObjectPtr StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByRecord(NativeCoroutine* record);
    void StopAllCoroutines();
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }
    int GetCoroutineCount() const;

    // Delayed calls by name.
    void InvokeDelayed(const char* name, float delay);
    static void InvokeCallback(Object* object, void* userData);
    void CancelInvokeAll();
    bool IsInvokingAll();

    // Whether the managed instance still has its native half (a script may destroy
    // its own behaviour from any call).
    bool IsInstanceAlive() const;

    BehaviourListNode& GetGUINode() { return m_GUINode; }
    BehaviourListNode& GetRenderObjectNode() { return m_RenderObjectNode; }

private:
    void ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MovraScript* script);
    void ReleaseScript();
    void DeleteAudioFilter();
    void StartStep();
    void CallStartMethods();
    void AddToBehaviourLists();
    void UnlinkAllNodes();
    void DetachCoroutines();

    int32_t m_Script = 0;
    std::string m_Name;
    MovraScriptCache* m_Cache = nullptr;
    CoroutineListNode m_Coroutines;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    uint8_t m_AwakeCalled = 0;
    uint8_t m_StartCalled = 0;
    uint8_t m_GUILayout = 1;
    uint8_t m_Destroying = 0;
};

// The managed-field transfer of script instances, installed by the field-transfer
// library (which builds on this one).
struct ScriptFieldTransferHooks
{
    void (*write)(BinaryWriteTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MovraScriptCache*);
    void (*read)(BinaryReadTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MovraScriptCache*);
    void (*remap)(PPtrRemapTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MovraScriptCache*);
    void (*typeTree)(TypeTreeBuildTransfer&, ScriptingObjectPtr, ScriptingClassPtr, MovraScriptCache*);
};
void SetScriptFieldTransferHooks(const ScriptFieldTransferHooks* hooks);
const ScriptFieldTransferHooks* GetScriptFieldTransferHooks();

// For objects created from managed code: default values, reset, then after-load (mode 4).
void ResetAndAwakeNewObject(Object& object);

// The wrapper of an object for the managed-field reader; flag 0x800000 looks the object
// up under the object-map lock or loads it from any thread.
ScriptingObjectPtr InstanceIdToScriptingObject(int32_t instanceID, int transferFlags);

// Adds the class registrations of Behaviour (when missing) and MovraBehaviour (class ID
// 114); before RegisterAllClasses.
void RegisterMovraBehaviourClass();
