#pragma once
// The shared per-class record of a script class: its kind, the table of methods the
// engine calls by fixed index (then one entry per engine message), and the map from
// method name to method. Built once per class, shared by every behaviour and script
// asset of the class, counted by its users.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

struct ScriptTransferCache;

// Fixed entries of the method table.
enum ScriptMethodIndex
{
    kUpdate = 0,
    kLateUpdate = 1,
    kFixedUpdate = 2,
    kAwake = 3,
    kStart = 4,
    kMain = 5,
    kRenderObject = 6,
    kOnEnable = 7,
    kOnDisable = 8,
    kOnDisableINTERNAL = 9,
    kCoroutineStart = 10,
    kCoroutineMain = 11,
    kRenderImageFilter = 12,
    kDrawGizmos = 13,
    kGUI = 14,
    kValidateProperties = 15,
    kSerializeNetView = 16,
    kNetworkInstantiate = 17,
    kOnDestroy = 18,
    kAudioFilterRead = 19,
    kDidApplyAnimationProperties = 20,
    kScriptMethodCount = 21,
};

// Error modes of cache messages (0x804).
enum
{
    kScriptCacheLogMode = 0x804,
};

class MovraScriptCache : public ScriptCacheRecord
{
public:
    int GetRefCount() const override { return refCount.load(); }
    // Drops one reference; the manager's own reference goes with the last user's.
    void Release() override;
    void Retain();
    ScriptingClassPtr GetRecordClass() const override { return klass; }

    const ScriptingMethodHandle& Method(int index) const;
    bool HasMethod(int index) const { return Method(index).method != nullptr; }
    // The engine-message entry m (table index 21 + m).
    const ScriptingMethodHandle& MessageMethod(int messageId) const { return Method(kScriptMethodCount + messageId); }

    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    std::vector<ScriptingMethodHandle> methods;
    std::map<std::string, ScriptingMethodHandle> methodMap;
    int32_t kind = -1;
    int32_t hash = 0;
    // The managed-field layout of the class, owned by the field transfer.
    std::atomic<ScriptTransferCache*> serializationLayout{nullptr};
    // Entered in the scripting manager's map, which then holds the first reference.
    bool registered = false;

private:
    friend MovraScriptCache* BuildScriptCache(ScriptingClassPtr, int32_t);
    ~MovraScriptCache() override;
};

// "image:namespace:name", or "ClassNotFound" for a null class.
std::string ScriptClassKey(ScriptingClassPtr klass);
// MurmurHash2 of the key with the cache seed.
int32_t ScriptClassKeyHash(const std::string& key);

// The shared cache of the class (built when the manager has none for it); the caller
// retains it. Messages logged while building carry the context's instance ID.
MovraScriptCache* BuildScriptCache(ScriptingClassPtr klass, int32_t contextInstanceID);

// Frees a class's field layout when the cache goes; installed by the field transfer.
typedef void (*ScriptLayoutFreeFunction)(ScriptTransferCache* layout);
void SetScriptLayoutFreeFunction(ScriptLayoutFreeFunction function);
ScriptLayoutFreeFunction GetScriptLayoutFreeFunction();

// The legacy network's remote-procedure-name hook: building a class's cache passes it the name
// of every method that carries the remote-call attribute. Unset until the network view class
// installs it; caches built before that skip the step.
typedef void (*RPCNameHook)(const char* methodName);
void SetRPCNameHook(RPCNameHook hook);
RPCNameHook GetRPCNameHook();

// The class of a parameter type; System.Object accepts anything.
bool ParameterAcceptsClass(ScriptingClassPtr parameterClass, ScriptingClassPtr argumentClass);
