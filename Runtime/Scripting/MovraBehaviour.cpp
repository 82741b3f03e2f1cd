/*
 * Binds a native behaviour to the managed instance of its script class and makes the script's
 * calls. SetScript and CreateScriptInstance lead to RebuildScriptInstance, which fills m_Cache
 * with the class's method table and creates or adopts the instance. AddToManager then joins the
 * update, GUI and render lists for which the class has a method and calls Awake and OnEnable,
 * while Start waits for StartStep; RemoveFromManager undoes this. Engine messages, delayed calls
 * by name and coroutines find their methods through the same class. A script call may destroy the
 * behaviour, so methods keep the instance in a local and test Gone before they touch members
 * again.
 */
#include "Runtime/Scripting/MovraBehaviour.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Runtime/Camera/RenderObjectCallbacks.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIReceivers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneGeneration.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scripting/MovraBehaviourPropertyBinding.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/MovraScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
// Delayed-call mode of the start call: the start-up, fixed and dynamic passes.
constexpr int kStartCallMode = kRunStartupFrame | kRunFixedFrameRate | kRunDynamicFrameRate;
constexpr float kStartCallDelay = -10.0f;
// Delayed calls by name run in the fixed and dynamic passes.
constexpr int kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate;
constexpr int kEventTypeUsed = 12;
constexpr int kBehaviourCameraClassId = 20;

// Null until hooks are installed; Transfer then stops after the script reference and the name.
const ScriptFieldTransferHooks* g_FieldHooks = nullptr;

void RegisterMovraBehaviour()
{
    // The base class is registered first because the registration below names it as the parent.
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(MovraBehaviour::kClassId, Behaviour::kClassId, "MovraBehaviour", sizeof(MovraBehaviour),
                  &ProduceObjectOf<MovraBehaviour>, false);
}

void InitializeMovraBehaviourClass()
{
    RegisterFallbackHandler(MovraBehaviour::kClassId, &MovraBehaviour::HandleNotifyMessage,
                            &MovraBehaviour::CanHandleNotifyMessage);
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedField("MovraBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    RegisterMovraBehaviourBinding();
    // The casts in these callbacks are unchecked, so a receiver handed to them must be a
    // MovraBehaviour. AddToBehaviourLists links this class's own nodes, whose owner is set in the
    // constructor.
    SetGUIReceiverCall([](Behaviour& receiver, int layout, int second)
                       { return static_cast<MovraBehaviour&>(receiver).DoGUI(layout, second); },
                       [](Behaviour& receiver) { return static_cast<MovraBehaviour&>(receiver).GetGUILayoutFlag(); });
    GetRenderObjectCallbacks().callReceiver = [](Behaviour& receiver)
    { static_cast<MovraBehaviour&>(receiver).CallOnRenderObject(); };
}

void CleanupMovraBehaviourClass() { UnregisterMovraBehaviourBinding(); }

// A script may destroy its own behaviour from any call; its instance then no longer
// points at a native object, and the behaviour must not be touched again.
bool Gone(ScriptingObjectPtr instance) { return instance == nullptr || ScriptApi::GetCachedNativePtr(instance) == nullptr; }

// A behaviour without a game object counts as inactive, so a scriptable object gets no per-frame
// calls and cannot start coroutines through the two managed entry points.
bool GameObjectActive(MovraBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

const CommonScriptingClasses* BehaviourCommonClasses()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

int FindMessage(const char* name)
{
    const MessageRegistry* registry = GetMessageRegistry();
    return registry ? registry->FindMessageId(name) : -1;
}

// A range test on the type codes, with boolean as the lowest that counts: a bool parameter takes
// the numeric branch of CallMethodWithArgument.
bool NumericCode(int code) { return code >= tressel::kTypeCodeBoolean && code <= tressel::kTypeCodeR8; }

// Frees the name copy that InvokeDelayed allocates with malloc, so it must stay paired with free.
void FreeInvokeName(void* userData) { std::free(userData); }
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(MovraBehaviour)

void SetScriptFieldTransferHooks(const ScriptFieldTransferHooks* hooks) { g_FieldHooks = hooks; }
const ScriptFieldTransferHooks* GetScriptFieldTransferHooks() { return g_FieldHooks; }

// Reads or writes the script reference and the name first and the script's own fields last,
// because the fields need an instance of the right class to go into.
template <class TransferFunction>
void MovraBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // The transfer works on a copy. SetScript compares the new ID with m_Script and rebuilds the
    // instance when they differ; reading straight into m_Script would make them equal and leave
    // the old instance in place.
    PPtr<MovraScript> script(m_Script);
    transfer.Transfer(script, "m_Script", 0);
    transfer.Transfer(m_Name, "m_Name", 1);
    if constexpr (TransferFunction::kIsReading)
        SetScript(script.GetInstanceID());
    else if constexpr (TransferFunction::kIsRemap)
    {
        // A remap pass that does not write references back leaves the script and its instance as
        // they are.
        if (transfer.IsWritingPPtrs())
            SetScript(script.GetInstanceID());
    }

    // Fetched after SetScript, which may have replaced the instance. Without one there are no
    // script fields to transfer.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || g_FieldHooks == nullptr)
        return;
    ScriptingClassPtr klass = GetScriptClass();
    // The hooks are chosen by the exact transfer type, so a transfer of another type handles no
    // script fields.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        if (g_FieldHooks->read)
            g_FieldHooks->read(transfer, instance, klass, m_Cache);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (g_FieldHooks->write)
            g_FieldHooks->write(transfer, instance, klass, m_Cache);
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        if (g_FieldHooks->remap)
            g_FieldHooks->remap(transfer, instance, klass, m_Cache);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        if (g_FieldHooks->typeTree)
            g_FieldHooks->typeTree(transfer, instance, klass, m_Cache);
    }
}

MovraBehaviour::MovraBehaviour(MemoryLabel label, int mode) : Behaviour(label, mode)
{
    // A list head that points at itself is an empty circular list; GetCoroutineCount then returns
    // 0, and inserting needs no special case.
    m_Coroutines.previous = m_Coroutines.next = &m_Coroutines;
    m_GUINode.owner = this;
    m_RenderObjectNode.owner = this;
}

// The script goes first, then the coroutines are stopped, both under the object map lock. The
// nodes and any records still linked are detached last, since their links would otherwise point
// into freed memory.
MovraBehaviour::~MovraBehaviour()
{
    LockObjectMap();
    ReleaseScript();
    StopAllCoroutines();
    UnlockObjectMap();
    UnlinkAllNodes();
    DetachCoroutines();
}

void MovraBehaviour::DeleteAudioFilter()
{
    if (IAudio* audio = GetAudioInterface())
        audio->DeleteCustomFilter(this);
}

// An existing filter is used whatever the state of the behaviour. A new one is made if the script
// has the audio filter method and its game object is active; in other cases the result is null.
void* MovraBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetAudioInterface();
    if (audio == nullptr)
        return nullptr;
    void* filter = audio->FindCustomFilter(this);
    if (filter == nullptr && GetMethod(kAudioFilterRead) && GameObjectActive(*this))
        filter = audio->CreateCustomFilter(this);
    return filter != nullptr ? audio->GetOrCreateCustomFilterUnit(filter) : nullptr;
}

// Unlike GetOrCreateAudioFilterDSP, this creates nothing: without a filter it returns null.
void* MovraBehaviour::GetAudioFilterDSP()
{
    IAudio* audio = GetAudioInterface();
    void* filter = audio != nullptr ? audio->FindCustomFilter(this) : nullptr;
    return filter != nullptr ? audio->GetCustomFilterUnit(filter) : nullptr;
}

void MovraBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetAudioInterface();
    if (audio == nullptr)
        return;
    // This goes through the creating lookup, so the call with false at the end of AddToManager is
    // also what first makes the filter of a script that has one.
    if (void* unit = GetOrCreateAudioFilterDSP())
        audio->SetUnitBypass(unit, bypass);
}

bool MovraBehaviour::CleanupBeforeDestroy()
{
    UnlinkAllNodes();
    DeleteAudioFilter();
    // The pointer is cleared with the release, so the ReleaseScript call in the destructor finds
    // null and does not give the reference back twice.
    if (m_Cache != nullptr)
    {
        m_Cache->Release();
        m_Cache = nullptr;
        NoteSceneChanged();
    }
    return Behaviour::CleanupBeforeDestroy();
}

// Runs from RemoveFromManager, from CleanupBeforeDestroy and from the destructor, so a node may
// already be out of its list by the time it is removed here.
void MovraBehaviour::UnlinkAllNodes()
{
    m_RenderObjectNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    GetLateUpdateNode().RemoveFromList();
    GetFixedUpdateNode().RemoveFromList();
    GetUpdateNode().RemoveFromList();
}

// Cuts the records loose without releasing them, since their references belong to whoever still
// waits. With the behaviour cleared, ContinueCoroutine reports a failure instead of stepping a
// record, and the later release finishes it.
void MovraBehaviour::DetachCoroutines()
{
    while (m_Coroutines.next != &m_Coroutines)
    {
        NativeCoroutine* record = static_cast<NativeCoroutine*>(m_Coroutines.next);
        record->RemoveFromList();
        record->behaviour = nullptr;
    }
}

const char* MovraBehaviour::GetName() const
{
    // A component's name comes from the base class; m_Name serves behaviours without a game
    // object, such as scriptable objects. SetName makes the same choice, so the two must stay in
    // step.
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

void MovraBehaviour::Reset()
{
    // Reset is an editing call; a running player never makes it.
    if (!IsWorldPlaying() && GetInstance() != nullptr)
        CallMethodByName("Reset");
}

// Binding.

MovraScript* MovraBehaviour::GetScript() const
{
    // The stored ID is resolved at each call, and an object of another class does not count as a
    // script. Callers must be ready for null.
    return static_cast<MovraScript*>(ObjectIfDerived(PPtrResolve(m_Script), MovraScript::kClassId));
}

ScriptingClassPtr MovraBehaviour::GetScriptClass() const { return m_Cache ? m_Cache->klass : nullptr; }

int MovraBehaviour::GetScriptKind() const { return m_Cache ? m_Cache->kind : -1; }

std::string MovraBehaviour::GetScriptClassName() const
{
    // The script object answers when there is one. The cached class covers behaviours built from a
    // bare class by CreateScriptInstance.
    if (MovraScript* script = GetScript())
        return script->GetScriptClassName();
    ScriptingClassPtr klass = GetScriptClass();
    return klass ? ScriptApi::ClassName(klass) : std::string();
}

std::string MovraBehaviour::GetScriptFullClassName() const
{
    if (MovraScript* script = GetScript())
        return script->GetFullClassName();
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr)
        return std::string();
    const std::string nameSpace = ScriptApi::ClassNamespace(klass);
    const std::string name = ScriptApi::ClassName(klass);
    // Namespace Game and class Door give Game.Door; an empty namespace gives Door without a
    // leading dot.
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

// An unchanged ID keeps the class and the instance and just repeats the missing-script check;
// existing is bound when the ID changes. A null existing means that a new instance is created.
void MovraBehaviour::SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing)
{
    if (scriptInstanceID == m_Script)
    {
        CheckScriptPresent();
        return;
    }
    m_Script = scriptInstanceID;
    MovraScript* script = GetScript();
    // A script read in the same load as this behaviour may not have run its after-load
    // step yet; its class comes from its names either way.
    if (script != nullptr && script->GetScriptCache() == nullptr)
        script->RebuildFromNames();
    ChangeScriptClass(script ? script->GetClass() : nullptr, existing);
}

void MovraBehaviour::CheckScriptPresent()
{
    // Stays silent outside play.
    if ((m_Cache == nullptr || m_Cache->klass == nullptr) && IsWorldPlaying())
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

// Goes through the class's script object where there is one, so that m_Script names it and is
// serialized with the behaviour. A class without one is bound directly and leaves m_Script as it
// was.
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

// Takes over the other behaviour's script or bare class, not its managed object: both paths pass
// no existing instance, so a new one is built when the class is set.
void MovraBehaviour::SetScriptCache(MovraBehaviour& other)
{
    if (other.GetScript() != nullptr)
        SetScript(other.GetScriptInstanceID());
    else
        CreateScriptInstance(other.GetScriptClass(), nullptr);
}

// Leaves the managers around the swap, because list membership and the queued start call depend on
// which methods the class has. The old instance gets its OnDisable before it is let go, and the
// lists are rebuilt from the new method table.
void MovraBehaviour::ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildScriptInstance(klass, existing, GetScript());
    if (wasAdded)
        AddToManager();
}

// Drops the instance and the class reference together, so no method table is left behind without
// its instance. Safe to repeat: a null cache is skipped.
void MovraBehaviour::ReleaseScript()
{
    SetManagedWrapper(nullptr);
    if (m_Cache != nullptr)
    {
        m_Cache->Release();
        m_Cache = nullptr;
        NoteSceneChanged();
    }
}

void MovraBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MovraScript* script)
{
    ReleaseScript();
    // A resolved script object decides the class; klass counts when there is none.
    MovraScriptCache* cache = BuildScriptCache(script ? script->GetClass() : klass, GetInstanceID());
    // This reference belongs to m_Cache and is returned by ReleaseScript or CleanupBeforeDestroy.
    cache->Retain();
    m_Cache = cache;
    // The script class decides which handler interfaces the behaviour implements.
    NoteSceneChanged();
    // An unfit class keeps its cache but gets no instance, so GetScriptClass still answers while
    // the calls that test for an instance do nothing.
    if (!IsValidScriptKind(cache->kind))
    {
        if (IsWorldPlaying())
            WarningStringObject(ScriptKindMessage(cache->kind, GetScriptFullClassName()), GetInstanceID());
        return;
    }
    // An object handed in is bound as it is; its constructor is not called from here.
    if (existing != nullptr)
    {
        BindScriptingWrapper(existing, this);
        return;
    }
    ScriptingObjectPtr instance = ScriptApi::NewObject(cache->klass);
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
    // A constructor that raises is logged, and the instance stays bound.
    if (exception != nullptr)
        LogScriptingException(exception, ScriptApi::GetInstanceID(instance), nullptr);
}

// Calls.

uint32_t MovraBehaviour::GetSupportedMessages()
{
    if (m_Cache == nullptr)
        return 0;
    // In the method table the fixed script methods come first and the messages follow, so message
    // 3 sits at kScriptMethodCount + 3. A negative ID means the message has no entry.
    auto has = [this](const MessageIdentifier& message) {
        return message.messageID >= 0 && !!GetMethod(kScriptMethodCount + message.messageID);
    };
    // Bit 1 stands for stay, bit 2 for enter or exit. A script with OnCollisionStay and
    // OnCollisionExit gives 1 | 2 = 3.
    return (has(kOnCollisionStay) ? 1u : 0u) | (has(kOnCollisionEnter) || has(kOnCollisionExit) ? 2u : 0u);
}

const ScriptingMethodHandle& MovraBehaviour::GetMethod(int index) const
{
    // A static empty handle lets the method return a reference even without a cache; it tests as
    // false, so callers need no separate check.
    static const ScriptingMethodHandle empty;
    return m_Cache ? m_Cache->Method(index) : empty;
}

bool MovraBehaviour::IsInstanceAlive() const { return !Gone(GetInstance()); }

// Invokes without looking at the enabled or active state, which Awake, OnDisable and OnDestroy
// need. CallAwake takes a false result as a failed call.
bool MovraBehaviour::CallMethodInactive(ScriptingMethodHandle method)
{
    return InvokeWithoutArguments(method, GetInstance(), GetInstanceID());
}

void MovraBehaviour::CallAwake()
{
    // Set before the call, so a path that comes back here from inside Awake, for instance by
    // enabling the behaviour, does not call it a second time.
    m_AwakeCalled = 1;
    if (!GetMethod(kAwake))
        return;
    ScriptingObjectPtr instance = GetInstance();
    const bool succeeded = CallMethodInactive(GetMethod(kAwake));
    // An Awake that destroyed its behaviour before raising leaves nothing to disable.
    if (!succeeded && !Gone(instance))
        SetEnabled(false);
}

// Both methods may return an enumerator, which then starts as a coroutine; hence the route through
// CallMethodWithArgumentAndCoroutine.
void MovraBehaviour::CallStartMethods()
{
    ScriptingObjectPtr instance = GetInstance();
    if (GetMethod(kCoroutineMain))
    {
        CallMethodWithArgumentAndCoroutine(GetMethod(kCoroutineMain), nullptr);
        // A Main that destroyed the behaviour leaves no instance for Start.
        if (Gone(instance))
            return;
    }
    if (GetMethod(kCoroutineStart))
        CallMethodWithArgumentAndCoroutine(GetMethod(kCoroutineStart), nullptr);
}

// Runs the start methods once, at whichever comes first: the queued start call, a per-frame call,
// a GUI pass, a render callback or the image filter. If an Update arrives before the queued call,
// Start runs just ahead of it and the queued call then finds the flag set. The flag goes up before
// the call, so a nested request does nothing.
void MovraBehaviour::StartStep()
{
    if (m_StartCalled)
        return;
    m_StartCalled = 1;
    CallStartMethods();
}

void MovraBehaviour::CallCachedMethod(int index)
{
    // Held in a local, because after StartStep the behaviour itself may be gone and this is what
    // Gone is asked about.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_StartCalled)
        StartStep();
    if (Gone(instance))
        return;
    // The class's table read in place: this runs once per behaviour and frame for each phase.
    if (m_Cache == nullptr || static_cast<size_t>(index) >= m_Cache->methods.size())
        return;
    const ScriptingMethodHandle& method = m_Cache->methods[static_cast<size_t>(index)];
    // The active test comes after StartStep, since Start may have deactivated the game object.
    if (!method || !GameObjectActive(*this))
        return;
    InvokeWithoutArguments(method, instance, GetInstanceID());
}

void MovraBehaviour::Update() { CallCachedMethod(kUpdate); }
void MovraBehaviour::FixedUpdate() { CallCachedMethod(kFixedUpdate); }
void MovraBehaviour::LateUpdate() { CallCachedMethod(kLateUpdate); }

void MovraBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    StartStep();
    const ScriptingMethodHandle& method = GetMethod(kRenderObject);
    // A Start that destroyed the behaviour leaves nothing to call, as in the per-frame calls.
    if (!method || Gone(instance) || !GameObjectActive(*this))
        return;
    CallMethodInactive(method);
}

void MovraBehaviour::DelayedStartCall(Object* object, void*)
{
    // An object of another class, or null, gives a null cast and the call is dropped.
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    if (behaviour != nullptr)
        behaviour->StartStep();
}

// Runs one GUI pass and returns whether the script used the current event. Once BeginGUIState has
// run, both ways out must reach EndGUIState, with true after an exception.
bool MovraBehaviour::DoGUI(int layout, int second)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !GetMethod(kGUI))
        return false;
    StartStep();
    // A Start that destroyed the behaviour leaves no pass to open.
    if (Gone(instance))
        return false;
    const CommonScriptingClasses* common = BehaviourCommonClasses();
    // Read before the script runs, since OnGUI may destroy the behaviour and the ID is still
    // needed to report an exception afterwards.
    const int32_t instanceID = GetInstanceID();
    BeginGUIState(*this);
    if (common != nullptr && common->beginGUI)
    {
        ScriptingInvocation begin(common->beginGUI);
        begin.AddInt(second);
        begin.AddInt(instanceID);
        begin.AddInt(layout);
        begin.objectInstanceIDContextForException = instanceID;
        begin.Invoke();
    }
    ScriptingInvocationNoArgs onGUI(GetMethod(kGUI));
    onGUI.object = instance;
    onGUI.objectInstanceIDContextForException = instanceID;
    // Not logged by the invocation, because the managed GUIUtility.EndGUIFromException is asked
    // first. If it handles the exception the pass ends like a normal one; otherwise the exception
    // is logged below and the event counts as unused.
    onGUI.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    onGUI.Invoke(&exception);
    if (exception == nullptr)
    {
        if (common != nullptr && common->endGUI)
        {
            ScriptingInvocation end(common->endGUI);
            end.AddInt(layout);
            end.objectInstanceIDContextForException = instanceID;
            end.Invoke();
        }
        EndGUIState(false);
        return CurrentGUIEventType() == kEventTypeUsed;
    }
    ScriptingInvocation fromException("MovraEngine.dll", "MovraEngine", "GUIUtility", "EndGUIFromException");
    fromException.AddObject(exception);
    const bool handled = fromException.method && fromException.InvokeReturningBool();
    EndGUIState(true);
    if (handled)
        return CurrentGUIEventType() == kEventTypeUsed;
    LogScriptingException(exception, instanceID, "");
    return false;
}

// Returns false when a disable method destroyed the instance, so the caller must not go on with
// it. Scriptable objects get their disable calls here; a component gets its own from
// RemoveFromManager. Without an instance or a script there is nothing to call and the result is
// true.
bool MovraBehaviour::CallDisableBeforeUnload()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || GetScript() == nullptr)
        return true;
    if (IsScriptableObjectKind(GetScriptKind()))
    {
        if (GetMethod(kOnDisable))
            CallMethodInactive(GetMethod(kOnDisable));
        if (!Gone(instance) && GetMethod(kOnDisableINTERNAL))
            CallMethodInactive(GetMethod(kOnDisableINTERNAL));
    }
    return !Gone(instance);
}

// Lifecycle.

void MovraBehaviour::OnAfterLoad(int mode)
{
    GameObject* gameObject = GetGameObject();
    // The collision interest the physics bodies read comes with the script's methods.
    if (gameObject != nullptr)
        gameObject->UpdateSupportedMessages();
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr)
    {
        const bool active = gameObject != nullptr && gameObject->IsActive();
        // The animation callback needs mode bit 16, an active game object and the method itself.
        if ((mode & 16) != 0 && active && GetMethod(kDidApplyAnimationProperties))
            CallMethodInactive(GetMethod(kDidApplyAnimationProperties));
        // Wakes the instances that AddToManager does not reach; an enabled behaviour on an active
        // game object is left to it. A disabled component on an active game object gets Awake
        // without OnEnable, a scriptable object gets both, and a component on an inactive game
        // object gets neither and keeps m_AwakeCalled clear for later.
        if (!(GetEnabled() && active) && !m_AwakeCalled)
        {
            const bool scriptable = IsScriptableObjectKind(GetScriptKind());
            if (active || scriptable)
            {
                CallAwake();
                if (Gone(instance))
                    return;
                if (scriptable && GetMethod(kOnEnable))
                {
                    CallMethodInactive(GetMethod(kOnEnable));
                    if (Gone(instance))
                        return;
                }
            }
        }
    }
    Behaviour::OnAfterLoad(mode);
}

// Joins just the lists whose method the class has, so other behaviours cost nothing per frame. The
// script's execution order sorts the three update lists, with 0 for a bare class.
void MovraBehaviour::AddToBehaviourLists()
{
    MovraScript* script = GetScript();
    const int order = script ? script->GetExecutionOrder() : 0;
    if (GetMethod(kUpdate))
        GetBehaviourManager().AddBehaviour(GetUpdateNode(), order);
    if (GetMethod(kFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(GetFixedUpdateNode(), order);
    if (GetMethod(kLateUpdate))
        GetLateBehaviourManager().AddBehaviour(GetLateUpdateNode(), order);
    if (GetMethod(kRenderObject))
        AddRenderObjectReceiver(m_RenderObjectNode);
    if (GetMethod(kGUI))
        AddGUIReceiver(m_GUINode);
}

void MovraBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // The start call is queued and the lists are joined before Awake runs, so a RemoveFromManager
    // reached from inside Awake or OnEnable finds both and can undo them.
    if (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&MovraBehaviour::DelayedStartCall, this, kStartCallDelay, nullptr, 0.0f, nullptr,
                               kStartCallMode);
    AddToBehaviourLists();
    if (!m_AwakeCalled)
    {
        CallAwake();
        // Awake may have destroyed or disabled the behaviour, and CallAwake disables it when Awake
        // raises. Going on would call OnEnable on a behaviour that has already left.
        if (Gone(instance) || !GetEnabled())
            return;
    }
    if (GetMethod(kOnEnable))
    {
        // Awake may have deactivated the game object, so its state is read again.
        if (GameObjectActive(*this))
            CallMethodInactive(GetMethod(kOnEnable));
        if (Gone(instance) || !GetEnabled())
            return;
    }
    // Image effect on the game object's camera, then the audio filter joins the sound.
    if (GetMethod(kRenderImageFilter))
        if (GameObject* gameObject = GetGameObject())
            if (Object* camera = gameObject->FindComponentExact(kBehaviourCameraClassId))
            {
                const CommonScriptingClasses* common = BehaviourCommonClasses();
                ScriptingMethodPtr method = GetMethod(kRenderImageFilter).method;
                // Two attributes on the method itself say how the camera runs the effect; a
                // missing attribute class counts as not set.
                const bool toLDR = common && common->imageEffectTransformsToLDR &&
                                   ScriptApi::MethodHasAttribute(method, common->imageEffectTransformsToLDR);
                const bool opaque = common && common->imageEffectOpaque &&
                                    ScriptApi::MethodHasAttribute(method, common->imageEffectOpaque);
                AddImageEffect(camera, this, &MovraBehaviour::RenderImageFilter, toLDR, opaque);
            }
    // Turns the bypass off and, for a script with the audio filter method, creates the filter if
    // it does not exist yet.
    SetAudioFilterBypass(false);
}

// The camera's callback for the image effect. Both pointers are cast straight from void, so they
// must have been passed as Object pointers.
void MovraBehaviour::RenderImageFilter(Behaviour* receiver, void* source, void* destination)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(receiver);
    if (behaviour == nullptr)
        return;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        return;
    behaviour->StartStep();
    // A Start that destroyed the behaviour leaves nothing to filter with.
    if (Gone(instance) || !behaviour->GetMethod(kRenderImageFilter))
        return;
    ScriptingInvocation invocation(behaviour->GetMethod(kRenderImageFilter));
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    invocation.AddObject(GetScriptingWrapper(static_cast<Object*>(source)));
    invocation.AddObject(GetScriptingWrapper(static_cast<Object*>(destination)));
    invocation.Invoke();
}

void MovraBehaviour::RemoveFromManager()
{
    // The nodes leave their lists before the instance is tested, so a behaviour without a script
    // instance is unlinked too.
    UnlinkAllNodes();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // The image effect leaves before OnDisable runs: a script that destroys itself there
    // must not leave its camera holding a filter of a freed behaviour.
    if (GetMethod(kRenderImageFilter))
        if (GameObject* gameObject = GetGameObject())
            if (Object* camera = gameObject->FindComponentExact(kBehaviourCameraClassId))
                RemoveImageEffect(camera, this, &MovraBehaviour::RenderImageFilter);
    // A script that never had its Awake gets no OnDisable. Either call may destroy the behaviour,
    // hence the repeated Gone tests down to the end.
    if (!Gone(instance) && m_AwakeCalled)
    {
        if (GetMethod(kOnDisable))
            CallMethodInactive(GetMethod(kOnDisable));
        if (!Gone(instance) && GetMethod(kOnDisableINTERNAL))
            CallMethodInactive(GetMethod(kOnDisableINTERNAL));
    }
    // Cancels a start call that is still queued. AddToManager queues a new one when the behaviour
    // comes back, and StartStep's flag stops Start from running twice.
    if (!Gone(instance) && (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallInvoke(this, &MovraBehaviour::DelayedStartCall, nullptr, nullptr);
    if (!Gone(instance))
        SetAudioFilterBypass(true);
}

void MovraBehaviour::WillDestroyComponent()
{
    // Guards against coming back here from OnDisable or OnDestroy, which would run the destroy
    // calls a second time.
    if (m_Destroying)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a MovraBehaviour");
        return;
    }
    m_Destroying = 1;
    ScriptingObjectPtr instance = GetInstance();
    // An instance that was never awakened gets no OnDestroy. Scriptable objects get their disable
    // calls here first.
    if (instance != nullptr && m_AwakeCalled)
    {
        if (IsScriptableObjectKind(GetScriptKind()))
        {
            if (GetMethod(kOnDisable))
                CallMethodInactive(GetMethod(kOnDisable));
            if (!Gone(instance) && GetMethod(kOnDisableINTERNAL))
                CallMethodInactive(GetMethod(kOnDisableINTERNAL));
        }
        if (!Gone(instance) && GetMethod(kOnDestroy))
            CallMethodInactive(GetMethod(kOnDestroy));
    }
    // The audio module keeps filters by instance ID, which the deletion that follows clears:
    // the filter goes now, after the behaviour has left its managers for good.
    if (!Gone(instance) || instance == nullptr)
        DeleteAudioFilter();
}

void MovraBehaviour::Deactivate(int operation)
{
    // Coroutines end when the behaviour is deactivated; nothing here starts them again on
    // activation.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

// Messages and calls by name.

int MovraBehaviour::GetMessageInterestMask()
{
    // Builds the mask from the messages the script has methods for. A script with OnCollisionExit
    // and OnAnimatorMove gives 2 | 64 = 66; the three 2D collision messages share the single bit
    // 256.
    if (GetInstance() == nullptr)
        return 0;
    auto has = [this](const char* name)
    {
        const int id = FindMessage(name);
        // A name missing from the message registry gives -1 and counts as not handled.
        return id >= 0 && m_Cache != nullptr && m_Cache->MessageMethod(id).method != nullptr;
    };
    int mask = 0;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnWillRenderObject"))
        mask |= 16;
    if (has("OnAnimatorMove"))
        mask |= 64;
    if (has("OnAnimatorIK"))
        mask |= 128;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 256;
    return mask;
}

bool MovraBehaviour::CanHandleNotifyMessage(void* receiver, int messageId, MessageData&)
{
    // The pointer must have been passed as an Object pointer, since the dynamic cast starts from
    // that type.
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(static_cast<Object*>(receiver));
    return behaviour != nullptr && behaviour->GetInstance() != nullptr && behaviour->m_Cache != nullptr &&
           behaviour->m_Cache->MessageMethod(messageId).method != nullptr;
}

void MovraBehaviour::HandleNotifyMessage(void* receiver, int messageId, MessageData& data)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(static_cast<Object*>(receiver));
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->m_Cache == nullptr)
        return;
    // Copied, because it is used once more after the script has run, when the behaviour's cache
    // may have been replaced.
    const ScriptingMethodHandle method = behaviour->m_Cache->MessageMethod(messageId);
    if (!method)
        return;
    const MessageRecord* record = GetMessageRecord(messageId);
    // A disabled script still receives a message unless the message's options exclude disabled
    // scripts.
    if (!behaviour->GetEnabled() && record != nullptr && (record->options & kMessageNotForDisabledScripts) != 0)
        return;

    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    switch (data.type)
    {
    case kMessageParameterNone:
        break;
    case kMessageParameterInt:
        invocation.AddInt(data.data.intValue);
        break;
    case kMessageParameterBool:
        invocation.AddBoolean(data.data.intValue != 0);
        break;
    case kMessageParameterFloat:
        invocation.AddFloat(data.data.floatValue);
        break;
    case kMessageParameterControllerColliderHit:
    {
        // For this message the second data field carries the managed argument itself.
        ScriptingObjectPtr argument = reinterpret_cast<ScriptingObjectPtr>(static_cast<uintptr_t>(data.second));
        if (argument != nullptr && ScriptApi::MethodParamCount(method.method) > 0)
        {
            ScriptingTypePtr type = ScriptApi::MethodParamType(method.method, 0);
            ScriptingClassPtr parameter = type ? ScriptApi::ClassFromType(type) : nullptr;
            ScriptingClassPtr given = ScriptApi::ObjectClass(argument);
            // The handler's first parameter must accept the argument's class; otherwise the call
            // is reported and dropped. A null argument, or a handler without parameters, skips the
            // test.
            if (parameter == nullptr || !ScriptApi::IsSubclassOf(given, parameter))
            {
                ErrorStringMsg("%s couldn't be called because the expected parameter %s doesn't match %s.",
                               ScriptApi::MethodName(method.method), parameter ? ScriptApi::ClassName(parameter) : "",
                               ScriptApi::ClassName(given));
                return;
            }
        }
        invocation.AddObject(argument);
        break;
    }
    case kMessageParameterCollision:
    {
        // The physics module builds the managed collision from its native record.
        IPhysics* physics = GetPhysicsInterface();
        invocation.AddObject(physics != nullptr ? physics->MakeScriptCollision(data.data.pointer) : nullptr);
        break;
    }
    case kMessageParameterCollision2D:
    {
        // The 2D physics module builds the managed 2D collision from its contact record.
        IPhysics2D* physics2D = GetPhysics2DInterface();
        invocation.AddObject(physics2D != nullptr ? physics2D->MakeScriptCollision2D(data.data.pointer) : nullptr);
        break;
    }
    default:
        // Other parameter types carry a native object, which the script gets as its managed
        // wrapper.
        invocation.AddObject(GetScriptingWrapper(static_cast<Object*>(data.data.pointer)));
        break;
    }
    invocation.TrimArguments();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // A handler that returned an enumerator goes on as a coroutine, unless it raised or destroyed
    // the behaviour.
    if (exception == nullptr && result != nullptr && !Gone(instance))
        behaviour->InvokeCoroutineMethod(method, result);
}

ScriptingMethodHandle MovraBehaviour::FindMethod(const char* name) const
{
    ScriptingClassPtr klass = GetScriptClass();
    if (GetInstance() == nullptr || klass == nullptr || name == nullptr)
        return ScriptingMethodHandle();
    // The lookup passes -1 in place of a parameter count; CallMethodWithArgument checks the real
    // count before it calls.
    return ScriptApi::FindMethod(klass, name, -1, ScriptApi::kMethodInstanceOnly);
}

// True means that the method was found and called, not that it ran without raising.
bool MovraBehaviour::CallMethodByName(const char* name)
{
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr || name == nullptr)
        return false;
    ScriptingMethodHandle method = ScriptApi::FindMethod(klass, name, 0, ScriptApi::kMethodNoParameters);
    if (!method)
        return false;
    CallMethodInactive(method);
    return true;
}

// Calls a method with at most one argument, converting between int, float and double where the
// parameter needs it. The exception is handed back and not logged, so the caller must report it. A
// method without parameters is called and the argument ignored.
ScriptingObjectPtr MovraBehaviour::CallMethodWithArgument(ScriptingMethodHandle method, ScriptingObjectPtr argument,
                                                          ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    const int count = ScriptApi::MethodParamCount(method.method);
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.logException = false;
    if (count == 0)
        return invocation.Invoke(exception);
    if (argument != nullptr && count == 1)
    {
        ScriptingTypePtr parameterType = ScriptApi::MethodParamType(method.method, 0);
        ScriptingClassPtr parameterClass = ScriptApi::ClassFromType(parameterType);
        const int parameterCode = ScriptApi::TypeCode(parameterType);
        ScriptingClassPtr argumentClass = ScriptApi::ObjectClass(argument);
        const int argumentCode = ScriptApi::TypeCode(ScriptApi::ClassType(argumentClass));
        void* value = tressel::Unbox(argument);
        // The converted values live out here, not in the branches, because their addresses go to
        // AddStruct and must stay valid until Invoke further down.
        double asDouble = 0.0;
        float asFloat = 0.0f;
        int32_t asInt = 0;
        bool passed = false;
        if (NumericCode(parameterCode))
        {
            if (argumentCode == parameterCode)
            {
                invocation.AddStruct(value);
                passed = true;
            }
            else if (parameterCode == tressel::kTypeCodeR8 &&
                     (argumentCode == tressel::kTypeCodeR4 || argumentCode == tressel::kTypeCodeI4))
            {
                // Widening to double: an int argument 3 arrives as 3.0.
                asDouble = argumentCode == tressel::kTypeCodeR4 ? *static_cast<float*>(value) : *static_cast<int32_t*>(value);
                invocation.AddStruct(&asDouble);
                passed = true;
            }
            else if (parameterCode == tressel::kTypeCodeR4 &&
                     (argumentCode == tressel::kTypeCodeR8 || argumentCode == tressel::kTypeCodeI4))
            {
                asFloat = argumentCode == tressel::kTypeCodeR8 ? static_cast<float>(*static_cast<double*>(value))
                                                               : static_cast<float>(*static_cast<int32_t*>(value));
                invocation.AddStruct(&asFloat);
                passed = true;
            }
            else if (parameterCode == tressel::kTypeCodeI4 &&
                     (argumentCode == tressel::kTypeCodeR4 || argumentCode == tressel::kTypeCodeR8))
            {
                // Float 2.9 arrives as 2 and -2.9 as -2. The bounds are exclusive so that
                // -2147483648.5, which truncates to the smallest int, still passes, while
                // 3000000000.0, an infinity or NaN fails the test and takes the managed fallback
                // below.
                const double source =
                    argumentCode == tressel::kTypeCodeR4 ? *static_cast<float*>(value) : *static_cast<double*>(value);
                // Truncation toward zero; values outside the int range have no int value.
                if (std::isfinite(source) && source > -2147483649.0 && source < 2147483648.0)
                {
                    asInt = static_cast<int32_t>(source);
                    invocation.AddStruct(&asInt);
                    passed = true;
                }
            }
        }
        else if (parameterCode == tressel::kTypeCodeString)
        {
            if (argumentCode == tressel::kTypeCodeString)
            {
                invocation.AddObject(argument);
                passed = true;
            }
        }
        else if (parameterCode == tressel::kTypeCodeObject)
        {
            invocation.AddObject(argument);
            passed = true;
        }
        else if (parameterCode == tressel::kTypeCodeValueType)
        {
            // A struct is passed by its raw bytes, so its class must match the parameter's
            // exactly.
            if (argumentClass == parameterClass)
            {
                invocation.AddStruct(value);
                passed = true;
            }
        }
        else if (parameterCode == tressel::kTypeCodeClass)
        {
            // A derived class is accepted for a parameter of its base class.
            if (parameterClass != nullptr && ScriptApi::IsSubclassOf(argumentClass, parameterClass))
            {
                invocation.AddObject(argument);
                passed = true;
            }
        }
        if (passed)
            return invocation.Invoke(exception);

        // Arguments that fit none of the cases go to a managed helper with the instance, the
        // method name and the argument. If the helper is missing the result is null with no
        // exception set.
        const CommonScriptingClasses* common = BehaviourCommonClasses();
        if (common == nullptr || !common->setupCoroutineInvokeMember)
            return nullptr;
        ScriptingInvocation byName(common->setupCoroutineInvokeMember);
        byName.logException = false;
        byName.objectInstanceIDContextForException = GetInstanceID();
        byName.AddObject(GetInstance());
        byName.AddObject(ScriptApi::NewString(ScriptApi::MethodName(method.method)));
        byName.AddObject(argument);
        return byName.Invoke(exception);
    }
    // Reached when the method takes two or more parameters, or takes one and the argument is null.
    // The second case reports a call with no parameters to a function that requires 1.
    const std::string head = FormatString("Failed to call function %s of class %s\n", ScriptApi::MethodName(method.method),
                                          GetScriptClassName().c_str());
    if (argument != nullptr)
        ErrorStringObject(head + FormatString("Calling function %s with 1 parameter but the function requires %d.",
                                              ScriptApi::MethodName(method.method), count),
                          GetInstanceID());
    else
        ErrorStringObject(head + FormatString("Calling function %s with no parameters but the function requires %d.",
                                              ScriptApi::MethodName(method.method), count),
                          GetInstanceID());
    return nullptr;
}

NativeCoroutine* MovraBehaviour::CallMethodWithArgumentAndCoroutine(ScriptingMethodHandle method,
                                                                    ScriptingObjectPtr argument)
{
    // Instance and ID are read up front, because the call may destroy the behaviour and both are
    // needed after it.
    ScriptingObjectPtr instance = GetInstance();
    const int32_t instanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, nullptr);
        return nullptr;
    }
    if (result == nullptr || Gone(instance))
        return nullptr;
    return InvokeCoroutineMethod(method, result);
}

NativeCoroutine* MovraBehaviour::InvokeCoroutineMethod(ScriptingMethodHandle method, ScriptingObjectPtr result)
{
    const CommonScriptingClasses* common = BehaviourCommonClasses();
    ScriptingTypePtr type = ScriptApi::MethodReturnType(method.method);
    // The declared return type must be IEnumerator itself. A method declared to return object does
    // not start a coroutine, even if the value is an enumerator.
    if (common == nullptr || type == nullptr || ScriptApi::ClassFromType(type) != common->iEnumerator)
        return nullptr;
    return StartCoroutineManaged(this, result, method);
}

// Coroutines.

ScriptingObjectPtr MovraBehaviour::StartCoroutineAuto(ScriptingObjectPtr enumerator)
{
    if (!GameObjectActive(*this))
    {
        ErrorStringObject(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                       GetName()),
                          GetInstanceID());
        return nullptr;
    }
    // No method is recorded as the source, so StopCoroutineByName cannot find this coroutine; it
    // is stopped by enumerator or by record. The result is null if the start failed or the
    // coroutine ended in its first step.
    return CreateManagedCoroutine(StartCoroutineManaged(this, enumerator, ScriptingMethodHandle()));
}

ScriptingObjectPtr MovraBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (!GameObjectActive(*this))
    {
        ErrorStringObject(
            FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()),
            GetInstanceID());
        return nullptr;
    }
    ScriptingMethodHandle method = FindMethod(name);
    if (!method)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    // The method is recorded as the source, which is what StopCoroutineByName compares. A method
    // that does not return an enumerator is still called, but gives null.
    return CreateManagedCoroutine(CallMethodWithArgumentAndCoroutine(method, argument));
}

int MovraBehaviour::GetCoroutineCount() const
{
    int count = 0;
    for (const CoroutineListNode* node = m_Coroutines.next; node != &m_Coroutines; node = node->next)
        ++count;
    return count;
}

namespace
{
// These three are filters for the queued continuations, whose user data is the record that
// QueueContinue passed. The first also serves the list walk in StopCoroutineByName.
bool ContinuationHasName(void* userData, void* name)
{
    NativeCoroutine* record = static_cast<NativeCoroutine*>(userData);
    return record->nameSource.method != nullptr &&
           std::strcmp(ScriptApi::MethodName(record->nameSource.method), static_cast<const char*>(name)) == 0;
}

bool ContinuationHasEnumerator(void* userData, void* enumerator)
{
    return static_cast<NativeCoroutine*>(userData)->enumerator == enumerator;
}

bool ContinuationIsRecord(void* userData, void* record) { return userData == record; }
} // namespace

// Stops in two passes: first queued continuations with that name, then the list, for a coroutine
// that waits on another coroutine, an operation or a request.
void MovraBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallInvoke(this, &ContinueCoroutine, &ContinuationHasName, const_cast<char*>(name));
    for (CoroutineListNode* node = m_Coroutines.next; node != &m_Coroutines; node = node->next)
    {
        NativeCoroutine* record = static_cast<NativeCoroutine*>(node);
        if (ContinuationHasName(record, const_cast<char*>(name)))
        {
            StopCoroutineRecord(record);
            // The walk must end here: the stop has cleared the node's links and may have freed it.
            return;
        }
    }
}

// Works like StopCoroutineByName, but compares the enumerator object itself, so it also finds
// coroutines started without a method name.
void MovraBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallInvoke(this, &ContinueCoroutine, &ContinuationHasEnumerator, enumerator);
    for (CoroutineListNode* node = m_Coroutines.next; node != &m_Coroutines; node = node->next)
    {
        NativeCoroutine* record = static_cast<NativeCoroutine*>(node);
        if (record->enumerator == enumerator)
        {
            StopCoroutineRecord(record);
            return;
        }
    }
}

void MovraBehaviour::StopCoroutineByRecord(NativeCoroutine* record)
{
    if (record == nullptr)
        return;
    // The record must still be held: a managed Coroutine keeps it, or it is running.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallInvoke(this, &ContinueCoroutine, &ContinuationIsRecord, record);
    // Only this behaviour's own list holds the record: unlinking another's (or an already
    // stopped one, whose owner is cleared) would corrupt that list.
    if (record->behaviour == this)
        StopCoroutineRecord(record);
}

void MovraBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.next == &m_Coroutines || m_Coroutines.next == nullptr)
        return;
    // The web-request poll goes along with the continuations, since a coroutine that waits for a
    // request may have a poll queued instead. It is null when no hooks are installed.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelAllCallDelayed(this, &ContinueCoroutine, GetCoroutineWebRequestPoll());
    // The head's next link is read anew in each round, because stopping one record may also finish
    // and unlink another that waited for it.
    while (m_Coroutines.next != &m_Coroutines)
        StopCoroutineRecord(static_cast<NativeCoroutine*>(m_Coroutines.next));
}

// Delayed calls by name.

void MovraBehaviour::InvokeDelayed(const char* name, float delay)
{
    const size_t length = name ? std::strlen(name) : 0;
    // The queued call needs a name that outlives the caller's string, so it gets a copy: Fire has
    // length 4, takes 5 bytes and ends with the terminator at index 4. A null name is stored as an
    // empty one.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return;
    std::memcpy(copy, name ? name : "", length);
    copy[length] = '\0';
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
    {
        // No call takes the copy over, so it is freed here; otherwise FreeInvokeName frees it as
        // the call's cleanup.
        std::free(copy);
        return;
    }
    calls->CallDelayed(&MovraBehaviour::InvokeCallback, this, delay, copy, 0.0f, &FreeInvokeName, kInvokeMode);
}

void MovraBehaviour::InvokeCallback(Object* object, void* userData)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(object);
    // A behaviour that has lost its script instance by the time the call comes due is skipped.
    if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

void MovraBehaviour::CancelInvokeAll()
{
    // Matched by callback, so the queued start call and coroutine continuations, which use other
    // callbacks, are not addressed.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallInvoke(this, &MovraBehaviour::InvokeCallback, nullptr, nullptr);
}

bool MovraBehaviour::IsInvokingAll()
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(this, &MovraBehaviour::InvokeCallback, nullptr, nullptr);
}

// Free functions.

void ResetAndAwakeNewObject(Object& object)
{
    // The defaults go in first so that a Reset method can override them, and the after-load step,
    // which may call Awake, comes last and sees the final values.
    object.SetDefaultValues();
    object.Reset();
    object.OnAfterLoad(4);
}

// Turns an instance ID into its managed wrapper, with null for ID 0. Without the flag the lookup
// by ID does it all; with it, the object is looked up in memory and, if absent, loaded through the
// persistent manager.
ScriptingObjectPtr InstanceIdToScriptingObject(int32_t instanceID, int transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    if ((transferFlags & 0x800000) == 0)
        return GetScriptingWrapperForInstanceID(instanceID);
    // The lock covers the lookup alone and is released before a load begins.
    LockObjectMap();
    Object* object = FindObjectByInstanceId(instanceID);
    UnlockObjectMap();
    if (object == nullptr)
    {
        IPersistentManager* manager = GetPersistentManagerPtr();
        object = manager ? manager->LoadObjectFromAnyThread(instanceID) : nullptr;
    }
    return object ? GetScriptingWrapper(object) : nullptr;
}

namespace
{
// Objects that are not script components, and those without a script object, sort at 0, the same
// default that AddToBehaviourLists uses.
int32_t MovraBehaviourExecutionOrder(Object* scriptComponent)
{
    MovraBehaviour* behaviour = dynamic_cast<MovraBehaviour*>(scriptComponent);
    MovraScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    return script != nullptr ? script->GetExecutionOrder() : 0;
}
} // namespace

void RegisterMovraBehaviourClass()
{
    // The base class must have its registration before the derived one is added; the test avoids
    // adding it twice.
    if (!HasClassRegistration(Behaviour::kClassId))
        RegisterBehaviourClass();
    AddClassRegistration(MovraBehaviour::kClassId, &RegisterMovraBehaviour, &InitializeMovraBehaviourClass, nullptr,
                         &CleanupMovraBehaviourClass);
    // Loading, cloning and activation wake script components in their scripts' order.
    LoadAwakeQueue::SetScriptExecutionOrderFunction(&MovraBehaviourExecutionOrder);
}
