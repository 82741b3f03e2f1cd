/*
 * Builds and shares one record per script class, holding its methods by name and a table of
 * handles that callers reach by index. BuildScriptCache looks for a shared record first; otherwise
 * it classifies the class, collects methods up the parent chain, and fills the fixed slots and
 * then the message slots from that map. Methods with an unsuitable signature are logged and their
 * slots stay empty. The result carries no reference for the caller, who must call Retain, which
 * also enters the record in the manager's map, and later Release.
 */
#include "Runtime/Scripting/MovraScriptCache.h"

#include <cstring>

#include "Runtime/Core/Word.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scripting/MovraScript.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
constexpr uint32_t kScriptCacheSeed = 0xD00DD00Du;

ScriptLayoutFreeFunction g_FreeLayout = nullptr;
// Read only while a record is being built, so methods of records built before the hook is
// installed are not reported to it.
RPCNameHook g_RPCNameHook = nullptr;

const ScriptingMethodHandle& EmptyMethod()
{
    // Static, because Method returns a reference that must outlive the call.
    static const ScriptingMethodHandle empty;
    return empty;
}

// The position of a name is its slot index, so the order must match the method enumeration. Start
// and Main are listed twice because each has a plain slot and a coroutine slot.
const char* const kFixedMethodNames[kScriptMethodCount] = {
    "Update",       "LateUpdate",       "FixedUpdate",   "Awake",          "Start",
    "Main",         "OnRenderObject",   "OnEnable",      "OnDisable",      "OnDisableINTERNAL",
    "Start",        "Main",             "OnRenderImage", "OnDrawGizmos",   "OnGUI",
    "OnValidate",   "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties",
};

void ReportCacheError(const std::string& message, int32_t contextInstanceID)
{
    ScriptingManager* manager = GetScriptingManager();
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kScriptCacheLogMode, contextInstanceID,
                     manager ? manager->GetInstanceID() : 0);
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    ScriptingTypePtr type = ScriptApi::MethodParamType(method, index);
    return type ? ScriptApi::ClassFromType(type) : nullptr;
}

// Only the exact IEnumerator class counts; a method declared to return some other class that
// implements it is treated as a plain method.
bool ReturnsEnumerator(ScriptingMethodPtr method, const CommonScriptingClasses& common)
{
    ScriptingTypePtr type = ScriptApi::MethodReturnType(method);
    return type != nullptr && common.iEnumerator != nullptr && ScriptApi::ClassFromType(type) == common.iEnumerator;
}

// The check of a method with fixed parameter classes; logs and fails on a mismatch.
bool CheckSignature(ScriptingClassPtr klass, ScriptingMethodPtr method, const std::vector<ScriptingClassPtr>& expected,
                    int32_t context)
{
    const char* className = ScriptApi::ClassName(klass);
    const char* methodName = ScriptApi::MethodName(method);
    const int count = ScriptApi::MethodParamCount(method);
    // The count is compared first, so the loop below can index the expected classes by parameter
    // position.
    if (count != static_cast<int>(expected.size()))
    {
        std::string text = FormatString("Script error (%s): %s.\n", className, methodName);
        ReportCacheError(FormatString("%sThe function must have exactly %i parameters.\n%s", text.c_str(),
                                      static_cast<int>(expected.size()), "The function will be ignored."),
                         context);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        // A parameter may be declared as a base of the expected class. An expected class that is
        // null, because it was not found, fails the check whatever the parameter is.
        if (!ParameterAcceptsClass(ParameterClass(method, i), expected[static_cast<size_t>(i)]))
        {
            std::string names;
            for (size_t n = 0; n < expected.size(); ++n)
            {
                if (n > 0)
                    names += " and ";
                names += expected[n] ? ScriptApi::ClassName(expected[n]) : "";
            }
            ReportCacheError(FormatString("Script error(%s): %s.\n", className, methodName) +
                                 "The function parameters have to be of type: " + names + ".\n" +
                                 "The function will be ignored.",
                             context);
            return false;
        }
    }
    return true;
}

// The expected parameter classes of the fixed entries that take parameters.
bool FixedEntryParameters(int index, ScriptingMethodPtr method, const CommonScriptingClasses& common,
                          std::vector<ScriptingClassPtr>& out)
{
    switch (index)
    {
    case kRenderImageFilter:
        out = {common.renderTexture, common.renderTexture};
        return true;
    case kSerializeNetView:
        // Two forms are accepted here. Any count other than 1 selects the two-parameter form, so a
        // method with three parameters is reported as needing exactly 2.
        if (ScriptApi::MethodParamCount(method) == 1)
            out = {common.bitStream};
        else
            out = {common.bitStream, common.networkMessageInfo};
        return true;
    case kNetworkInstantiate:
        out = {common.networkMessageInfo};
        return true;
    case kAudioFilterRead:
        out = {common.floatSingleArray, common.int32};
        return true;
    // False means the entry has no parameter list of its own, and FillFixedEntries then requires a
    // method without parameters.
    default:
        return false;
    }
}

// Whether a one-parameter message method accepts what the message passes.
bool MessageParameterAccepted(const MessageRecord& message, ScriptingClassPtr parameter,
                              const CommonScriptingClasses& common, ScriptingManager* manager)
{
    const int kind = message.parameterType;
    // A class name given by the message is tried first, but a mismatch does not reject the method
    // yet; the more general rules below may still accept it.
    if (!message.parameterClassName.empty() && manager != nullptr)
    {
        ScriptingClassPtr named =
            ScriptApi::ClassFromName(manager->GetEngineImage(), "MovraEngine", message.parameterClassName.c_str());
        if (named != nullptr && parameter == named)
            return true;
    }
    if (parameter != nullptr && parameter == common.systemObject)
        return true;
    if (kind == kMessageParameterCollision2D && parameter != nullptr && parameter == common.collision2D)
        return true;
    if (kind == kMessageParameterCollision && parameter != nullptr && parameter == common.collision)
        return true;
    const MessageRegistry* registry = GetMessageRegistry();
    // A kind below the class count is a native class ID. The parameter fits when its own native
    // class is that class or a base of it, so a message that passes a derived component also
    // reaches a method declared with the base component.
    if (kind >= 0 && registry != nullptr && kind < registry->GetClassCount() && manager != nullptr)
    {
        const int standsFor = manager->NativeClassIDFor(parameter);
        if (standsFor >= 0 && IsDerivedFrom(kind, standsFor))
            return true;
    }
    if (kind == kMessageParameterControllerColliderHit)
        return true;
    return (parameter != nullptr && parameter == common.boolean && kind == kMessageParameterBool) ||
           (parameter != nullptr && parameter == common.int32 && kind == kMessageParameterInt) ||
           (parameter != nullptr && parameter == common.floatSingle && kind == kMessageParameterFloat);
}

std::string MessageParameterTypeName(const MessageRecord& message)
{
    const int kind = message.parameterType;
    if (!message.parameterClassName.empty())
        return message.parameterClassName;
    if (kind == kMessageParameterCollision2D)
        return "Collision2D";
    if (kind == kMessageParameterCollision)
        return "Collision";
    const MessageRegistry* registry = GetMessageRegistry();
    if (kind >= 0 && registry != nullptr && kind < registry->GetClassCount())
        return ClassIdToName(kind);
    return std::string();
}

void FillFixedEntries(MovraScriptCache& cache, const CommonScriptingClasses& common, int32_t context)
{
    const char* className = ScriptApi::ClassName(cache.klass);
    for (int index = 0; index < kScriptMethodCount; ++index)
    {
        auto found = cache.methodMap.find(kFixedMethodNames[index]);
        // The class has no method of this name, which is normal; the slot keeps its empty handle
        // and nothing is logged.
        if (found == cache.methodMap.end())
            continue;
        ScriptingMethodPtr method = found->second.method;
        std::vector<ScriptingClassPtr> expected;
        if (FixedEntryParameters(index, method, common, expected))
        {
            if (CheckSignature(cache.klass, method, expected, context))
                cache.methods[static_cast<size_t>(index)] = found->second;
            // Entries with a parameter list end here whether or not they passed, since the rule
            // below would reject them for having parameters.
            continue;
        }
        const char* methodName = ScriptApi::MethodName(method);
        if (ScriptApi::MethodParamCount(method) != 0)
        {
            ReportCacheError(std::string("Script error (") + className + "): " + methodName +
                                 "() can not take parameters.",
                             context);
            continue;
        }
        // A Start or Main that returns an enumerator fills only its coroutine slot and is skipped
        // without an error at the plain one. A plain Start or Main does not enter this branch and
        // so fills both slots. Any other fixed method that returns an enumerator is reported and
        // left out.
        if (ReturnsEnumerator(method, common))
        {
            if (index == kCoroutineStart || index == kCoroutineMain)
                cache.methods[static_cast<size_t>(index)] = found->second;
            else if (index != kStart && index != kMain)
                ReportCacheError(std::string("Script error (") + className + "): " + methodName +
                                     "() can not be a coroutine.",
                                 context);
            continue;
        }
        cache.methods[static_cast<size_t>(index)] = found->second;
    }
}

void FillMessageEntries(MovraScriptCache& cache, const CommonScriptingClasses& common, ScriptingManager* manager,
                        int32_t context)
{
    const MessageRegistry* registry = GetMessageRegistry();
    if (registry == nullptr)
        return;
    for (int m = 0; m < registry->GetMessageCount(); ++m)
    {
        const MessageRecord* message = registry->GetRecord(m);
        // Messages not meant for scripts are skipped before the lookup, so a script method that
        // happens to share such a name is neither bound nor reported.
        if (message == nullptr || (message->options & kMessageSendToScripts) == 0)
            continue;
        auto found = cache.methodMap.find(message->name);
        if (found == cache.methodMap.end())
            continue;
        ScriptingMethodPtr method = found->second.method;
        const std::string header = "Script error: " + message->name + "\n";
        const std::string footer = "The message will be ignored.";
        const int count = ScriptApi::MethodParamCount(method);
        if (count >= 2)
        {
            ReportCacheError(header + "The message must have 0 or 1 parameters.\n" + footer, context);
            continue;
        }
        // A method may leave out the parameter a message offers, but may not ask for one the
        // message does not have.
        if (count == 1 && message->parameterType == kMessageParameterNone)
        {
            ReportCacheError(header + "The message may not have any parameters.\n" + footer, context);
            continue;
        }
        if (count == 1 && !MessageParameterAccepted(*message, ParameterClass(method, 0), common, manager))
        {
            ReportCacheError(header + "This message parameter has to be of type: " + MessageParameterTypeName(*message) +
                                 "\n" + footer,
                             context);
            continue;
        }
        // Message slots follow the fixed ones: message 3 of the registry is stored at
        // kScriptMethodCount + 3. BuildScriptCache sizes the table from the same registry count,
        // so the index stays in range.
        cache.methods[static_cast<size_t>(kScriptMethodCount + m)] = found->second;
    }
}
} // namespace

bool ParameterAcceptsClass(ScriptingClassPtr parameterClass, ScriptingClassPtr argumentClass)
{
    if (parameterClass == nullptr || argumentClass == nullptr)
        return false;
    const char* name = ScriptApi::ClassName(parameterClass);
    // System.Object is recognised by name and namespace and accepts any argument class that is not
    // null.
    if (std::strcmp(name, "Object") == 0 && std::strcmp(ScriptApi::ClassNamespace(parameterClass), "System") == 0)
        return true;
    return ScriptApi::IsSubclassOf(argumentClass, parameterClass);
}

std::string ScriptClassKey(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return "ClassNotFound";
    ScriptingImagePtr image = ScriptApi::ClassImage(klass);
    // A class Door in namespace Play of Game.dll gives "Game.dll:Play:Door"; without a namespace
    // the middle part is empty, as in "Game.dll::Door".
    return FormatString("%s:%s:%s", image ? image->name.c_str() : "", ScriptApi::ClassNamespace(klass),
                        ScriptApi::ClassName(klass));
}

int32_t ScriptClassKeyHash(const std::string& key)
{
    // The cast keeps all 32 bits, so hashes from 0x80000000 upwards come out negative.
    return static_cast<int32_t>(MurmurHash2(key.data(), key.size(), kScriptCacheSeed));
}

void SetScriptLayoutFreeFunction(ScriptLayoutFreeFunction function) { g_FreeLayout = function; }
ScriptLayoutFreeFunction GetScriptLayoutFreeFunction() { return g_FreeLayout; }

void SetRPCNameHook(RPCNameHook hook) { g_RPCNameHook = hook; }

RPCNameHook GetRPCNameHook() { return g_RPCNameHook; }

MovraScriptCache::~MovraScriptCache()
{
    // The exchange clears the field as it takes the pointer, so the layout can be handed to the
    // free function only once.
    if (ScriptTransferCache* layout = serializationLayout.exchange(nullptr))
        if (g_FreeLayout != nullptr)
            g_FreeLayout(layout);
}

const ScriptingMethodHandle& MovraScriptCache::Method(int index) const
{
    // Records of invalid kinds have an empty table, and a table built with fewer messages is
    // shorter. Both cases give the empty handle, so callers need no range check of their own.
    if (index < 0 || static_cast<size_t>(index) >= methods.size())
        return EmptyMethod();
    return methods[static_cast<size_t>(index)];
}

void MovraScriptCache::Retain()
{
    refCount.fetch_add(1);
    // A record joins the map on its first use, not when it is built. If the map already has one
    // for this class, or there is no manager, this record stays unregistered and Release takes its
    // other path.
    if (ScriptingManager* manager = GetScriptingManager())
        if (manager->FindScriptCache(hash, klass) == nullptr)
        {
            manager->InsertScriptCache(hash, this);
            registered = true;
        }
}

void MovraScriptCache::Release()
{
    const int32_t left = refCount.fetch_sub(1) - 1;
    if (left <= 0)
    {
        // No member may be touched after this, hence the immediate return.
        delete this;
        return;
    }
    if (!registered)
    {
        // Never entered in a manager's map: the reference it was created with goes
        // with its last user.
        if (left == 1)
            Release();
        // The nested call may have deleted the record, so nothing of it is read from here on.
        return;
    }
    ScriptingManager* manager = GetScriptingManager();
    // The map is checked for this very record, since the manager may be gone or hold a different
    // one under the same hash.
    if (manager != nullptr && manager->FindScriptCache(hash, klass) == this)
        manager->ReleaseScriptCache(hash, this);
}

MovraScriptCache* BuildScriptCache(ScriptingClassPtr klass, int32_t contextInstanceID)
{
    const std::string key = ScriptClassKey(klass);
    const int32_t hash = ScriptClassKeyHash(key);
    ScriptingManager* manager = GetScriptingManager();
    // Sharing needs the same class, not only the same 32-bit hash: a colliding class
    // gets its own record.
    if (manager != nullptr)
        if (ScriptCacheRecord* shared = manager->FindScriptCache(hash, klass))
            return static_cast<MovraScriptCache*>(shared);

    MovraScriptCache* cache = new MovraScriptCache();
    cache->klass = klass;
    cache->hash = hash;
    // A null class still gets a record, so a script whose class was not found can report its kind
    // like any other.
    if (klass == nullptr)
    {
        cache->kind = kScriptKindMissing;
        return cache;
    }
    cache->kind = ScriptKindForClass(klass);
    // Invalid kinds stop here with no methods collected, and Method then answers every index with
    // the empty handle.
    if (!IsValidScriptKind(cache->kind))
        return cache;

    std::vector<ScriptingMethodHandle> collected;
    // The walk goes from the class up to its bases, and emplace keeps the first entry of a name. A
    // method of the derived class therefore hides one of the same name in a base, and of several
    // overloads in one class only the first collected is kept.
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptApi::ClassParent(current))
    {
        collected.clear();
        ScriptApi::CollectMethodsFiltered(current, collected, ScriptApi::kMethodInstanceOnly | ScriptApi::kMethodThisClassOnly);
        for (const ScriptingMethodHandle& method : collected)
            cache->methodMap.emplace(ScriptApi::MethodName(method.method), method);
    }

    const MessageRegistry* registry = GetMessageRegistry();
    // The whole table is sized with empty handles first, because the fill functions assign by
    // index and leave rejected slots untouched.
    cache->methods.assign(static_cast<size_t>(kScriptMethodCount + (registry ? registry->GetMessageCount() : 0)),
                          ScriptingMethodHandle());
    static const CommonScriptingClasses kNoClasses{};
    const CommonScriptingClasses& common = manager ? manager->GetCommonClasses() : kNoClasses;
    FillFixedEntries(*cache, common, contextInstanceID);
    FillMessageEntries(*cache, common, manager, contextInstanceID);
    // The names come from the finished map, so inherited methods are reported too. A class served
    // from a shared record returned earlier and is not reported again.
    if (g_RPCNameHook != nullptr && common.rpc != nullptr)
        for (const auto& entry : cache->methodMap)
            if (ScriptApi::MethodHasAttribute(entry.second.method, common.rpc))
                g_RPCNameHook(entry.first.c_str());
    return cache;
}
