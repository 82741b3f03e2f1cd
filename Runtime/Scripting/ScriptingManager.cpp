/*
 * Starts the managed runtime and keeps the tables that link managed and native classes.
 * InitScriptingRuntime brings the runtime up; once its stored data is loaded, MovraManager opens
 * the assemblies, resolves the common classes and methods and then maps class IDs to managed
 * classes. The manager also finds script assets by name or class and holds reference-counted cache
 * records per key and class. The free lookup functions at the end go through whichever manager is
 * in the table at the time of the call.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "platform/tressel/MetadataFile.h"

namespace
{
const char* const kCoreLibrary = "mscorlib.dll";
const char* const kEngineAssembly = "MovraEngine.dll";
const char* const kEngineNamespace = "MovraEngine";
const char* const kAudioNamespace = "MovraEngine.Audio";
const char* const kGameCenterNamespace = "MovraEngine.SocialPlatforms.GameCenter";

// Pointers to members let a table row name the field it fills, so one loop can resolve the whole
// table.
typedef ScriptingClassPtr CommonScriptingClasses::*ClassField;
typedef ScriptingMethodHandle CommonScriptingClasses::*MethodField;

// One row of the class tables. The required flag only decides whether a missing class is reported;
// the field becomes null either way.
struct CommonClassEntry
{
    const char* assembly;
    const char* nameSpace;
    const char* name;
    ClassField field;
    bool required;
};

#define ENGINE_CLASS(name, field) {kEngineAssembly, kEngineNamespace, name, &CommonScriptingClasses::field, true}
#define OPTIONAL_ENGINE_CLASS(name, field) {kEngineAssembly, kEngineNamespace, name, &CommonScriptingClasses::field, false}
#define GAME_CENTER_CLASS(name, field) {kEngineAssembly, kGameCenterNamespace, name, &CommonScriptingClasses::field, true}
#define CORE_CLASS(nameSpace, name, field) {kCoreLibrary, nameSpace, name, &CommonScriptingClasses::field, true}

// Rows marked optional may be missing without an error, so code using those fields has to expect
// null. "Event" is listed twice, which gives event and event2 the same class.
const CommonClassEntry kCommonClasses[] = {
    ENGINE_CLASS("MovraBehaviour", movraBehaviour),
    ENGINE_CLASS("Component", component),
    ENGINE_CLASS("ScriptableObject", scriptableObject),
    ENGINE_CLASS("Vector2", vector2),
    ENGINE_CLASS("Vector3", vector3),
    ENGINE_CLASS("Vector4", vector4),
    ENGINE_CLASS("Rect", rect),
    ENGINE_CLASS("RectOffset", rectOffset),
    ENGINE_CLASS("Quaternion", quaternion),
    ENGINE_CLASS("Matrix4x4", matrix4x4),
    ENGINE_CLASS("Bounds", bounds),
    ENGINE_CLASS("Resolution", resolution),
    ENGINE_CLASS("Particle", particle),
    ENGINE_CLASS("Color", color),
    ENGINE_CLASS("Color32", color32),
    ENGINE_CLASS("Camera", camera),
    ENGINE_CLASS("RenderTexture", renderTexture),
    ENGINE_CLASS("LayerMask", layerMask),
    ENGINE_CLASS("WaitForSeconds", waitForSeconds),
    ENGINE_CLASS("WaitForFixedUpdate", waitForFixedUpdate),
    ENGINE_CLASS("WaitForEndOfFrame", waitForEndOfFrame),
    ENGINE_CLASS("CharacterInfo", characterInfo),
    ENGINE_CLASS("Coroutine", coroutine),
    ENGINE_CLASS("Object", engineObject),
    ENGINE_CLASS("Event", event),
    ENGINE_CLASS("SerializeField", serializeField),
    ENGINE_CLASS("ISerializationCallbackReceiver", iSerializationCallbackReceiver),
    ENGINE_CLASS("GUIStyle", guiStyle),
    ENGINE_CLASS("TextGenerator", textGenerator),
    ENGINE_CLASS("AnimationCurve", animationCurve),
    ENGINE_CLASS("BoneWeight", boneWeight),
    ENGINE_CLASS("AnimationEvent", animationEvent),
    ENGINE_CLASS("AssetBundleRequest", assetBundleRequest),
    ENGINE_CLASS("AsyncOperation", asyncOperation),
    ENGINE_CLASS("AssetBundleCreateRequest", assetBundleCreateRequest),
    ENGINE_CLASS("CacheIndex", cacheIndex),
    ENGINE_CLASS("Keyframe", keyframe),
    ENGINE_CLASS("Event", event2),
    ENGINE_CLASS("Gradient", gradient),
    ENGINE_CLASS("GradientColorKey", gradientColorKey),
    ENGINE_CLASS("GradientAlphaKey", gradientAlphaKey),
    ENGINE_CLASS("AnimatorStateInfo", animatorStateInfo),
    ENGINE_CLASS("AnimatorTransitionInfo", animatorTransitionInfo),
    ENGINE_CLASS("SkeletonBone", skeletonBone),
    ENGINE_CLASS("HumanBone", humanBone),
    ENGINE_CLASS("UIVertex", uiVertex),
    ENGINE_CLASS("UICharInfo", uiCharInfo),
    ENGINE_CLASS("UILineInfo", uiLineInfo),
    ENGINE_CLASS("Display", display),
    OPTIONAL_ENGINE_CLASS("RaycastHit", raycastHit),
    OPTIONAL_ENGINE_CLASS("RaycastHit2D", raycastHit2D),
    OPTIONAL_ENGINE_CLASS("AnimationState", animationState),
    OPTIONAL_ENGINE_CLASS("Collider", collider),
    OPTIONAL_ENGINE_CLASS("WWW", www),
    OPTIONAL_ENGINE_CLASS("Mesh", mesh),
    OPTIONAL_ENGINE_CLASS("Collision", collision),
    OPTIONAL_ENGINE_CLASS("ContactPoint", contactPoint),
    OPTIONAL_ENGINE_CLASS("ControllerColliderHit", controllerColliderHit),
    OPTIONAL_ENGINE_CLASS("Collision2D", collision2D),
    OPTIONAL_ENGINE_CLASS("ContactPoint2D", contactPoint2D),
    OPTIONAL_ENGINE_CLASS("RPC", rpc),
    OPTIONAL_ENGINE_CLASS("HostData", hostData),
    OPTIONAL_ENGINE_CLASS("BitStream", bitStream),
    OPTIONAL_ENGINE_CLASS("NetworkPlayer", networkPlayer),
    OPTIONAL_ENGINE_CLASS("NetworkViewID", networkViewID),
    OPTIONAL_ENGINE_CLASS("NetworkMessageInfo", networkMessageInfo),
    OPTIONAL_ENGINE_CLASS("Terrain", terrain),
    OPTIONAL_ENGINE_CLASS("DetailPrototype", detailPrototype),
    OPTIONAL_ENGINE_CLASS("TreePrototype", treePrototype),
    OPTIONAL_ENGINE_CLASS("TreeInstance", treeInstance),
    OPTIONAL_ENGINE_CLASS("SplatPrototype", splatPrototype),
    OPTIONAL_ENGINE_CLASS("ResourceRequest", resourceRequest),
    OPTIONAL_ENGINE_CLASS("CachedFile", cachedFile),
    OPTIONAL_ENGINE_CLASS("ImageEffectOpaque", imageEffectOpaque),
    OPTIONAL_ENGINE_CLASS("ImageEffectTransformsToLDR", imageEffectTransformsToLDR),
    OPTIONAL_ENGINE_CLASS("ProceduralPropertyDescription", proceduralPropertyDescription),
    OPTIONAL_ENGINE_CLASS("AnimationInfo", animationInfo),
    OPTIONAL_ENGINE_CLASS("WebCamDevice", webCamDevice),
    OPTIONAL_ENGINE_CLASS("ADBannerView", adBannerView),
    OPTIONAL_ENGINE_CLASS("ADInterstitialAd", adInterstitialAd),
    OPTIONAL_ENGINE_CLASS("LocalNotification", localNotification),
    OPTIONAL_ENGINE_CLASS("RemoteNotification", remoteNotification),
    GAME_CENTER_CLASS("GameCenterPlatform", gameCenterPlatform),
    GAME_CENTER_CLASS("GcAchievementData", gcAchievementData),
    GAME_CENTER_CLASS("GcAchievementDescriptionData", gcAchievementDescriptionData),
    GAME_CENTER_CLASS("GcScoreData", gcScoreData),
    GAME_CENTER_CLASS("GcUserProfileData", gcUserProfileData),
};

const CommonClassEntry kCoreClasses[] = {
    CORE_CLASS("System.Collections", "IEnumerator", iEnumerator),
    CORE_CLASS("System", "Object", systemObject),
    CORE_CLASS("System", "String", systemString),
    CORE_CLASS("System", "Int32", int32),
    CORE_CLASS("System", "Int64", int64),
    CORE_CLASS("System", "Single", floatSingle),
    CORE_CLASS("System", "Double", floatDouble),
    CORE_CLASS("System", "Byte", byteClass),
    CORE_CLASS("System", "IntPtr", intPtr),
    CORE_CLASS("System", "UInt16", uInt16),
    CORE_CLASS("System", "UInt32", uInt32),
    CORE_CLASS("System", "Int16", int16),
    CORE_CLASS("System", "Boolean", boolean),
    CORE_CLASS("System", "MulticastDelegate", multicastDelegate),
    CORE_CLASS("System", "Enum", enumClass),
};

struct CommonMethodEntry
{
    const char* assembly;
    const char* nameSpace;
    const char* className;
    const char* methodName;
    MethodField field;
    bool required;
};

#define ENGINE_METHOD(klass, method, field) \
    {kEngineAssembly, kEngineNamespace, klass, method, &CommonScriptingClasses::field, true}
#define CORE_METHOD(nameSpace, klass, method, field) \
    {kCoreLibrary, nameSpace, klass, method, &CommonScriptingClasses::field, true}
#define OPTIONAL_ENGINE_METHOD(klass, method, field) \
    {kEngineAssembly, kEngineNamespace, klass, method, &CommonScriptingClasses::field, false}

// Methods are looked up by class and method name, independently of the class tables above.
// Interface methods such as MoveNext are resolved on the interface itself.
const CommonMethodEntry kCommonMethods[] = {
    ENGINE_METHOD("Font", "InvokeTextureRebuilt_Internal", fontInvokeTextureRebuilt),
    ENGINE_METHOD("ISerializationCallbackReceiver", "OnBeforeSerialize", onBeforeSerialize),
    ENGINE_METHOD("ISerializationCallbackReceiver", "OnAfterDeserialize", onAfterDeserialize),
    ENGINE_METHOD("AttributeHelperEngine", "GetRequiredComponents", getRequiredComponents),
    ENGINE_METHOD("AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion",
                  getParentTypeDisallowingMultipleInclusion),
    ENGINE_METHOD("SetupCoroutine", "InvokeMember", setupCoroutineInvokeMember),
    ENGINE_METHOD("SetupCoroutine", "InvokeStatic", setupCoroutineInvokeStatic),
    ENGINE_METHOD("AttributeHelperEngine", "CheckIsEditorScript", checkIsEditorScript),
    ENGINE_METHOD("StackTraceUtility", "ExtractStackTrace", extractStackTrace),
    ENGINE_METHOD("StackTraceUtility", "ExtractStringFromExceptionInternal", extractStringFromExceptionInternal),
    ENGINE_METHOD("StackTraceUtility", "PostprocessStacktrace", postprocessStacktrace),
    CORE_METHOD("System.Collections", "IEnumerator", "MoveNext", iEnumeratorMoveNext),
    ENGINE_METHOD("Application", "CallLogCallback", callLogCallback),
    CORE_METHOD("System.Collections", "IEnumerator", "get_Current", iEnumeratorGetCurrent),
    CORE_METHOD("System", "IDisposable", "Dispose", iDisposableDispose),
    ENGINE_METHOD("GUIUtility", "BeginGUI", beginGUI),
    ENGINE_METHOD("GUIUtility", "EndGUI", endGUI),
    ENGINE_METHOD("GUI", "CallWindowDelegate", callWindowDelegate),
    ENGINE_METHOD("Event", "Internal_MakeMasterEventCurrent", makeMasterEventCurrent),
    ENGINE_METHOD("SendMouseEvents", "DoSendMouseEvents", doSendMouseEvents),
    ENGINE_METHOD("StackTraceUtility", "SetProjectFolder", setProjectFolder),
    ENGINE_METHOD("Display", "RecreateDisplayList", recreateDisplayList),
    ENGINE_METHOD("Display", "FireDisplaysUpdated", fireDisplaysUpdated),
    OPTIONAL_ENGINE_METHOD("ADBannerView", "FireBannerWasClicked", bannerWasClicked),
    OPTIONAL_ENGINE_METHOD("ADBannerView", "FireBannerWasLoaded", bannerWasLoaded),
    OPTIONAL_ENGINE_METHOD("ADInterstitialAd", "FireInterstitialWasLoaded", interstitialWasLoaded),
};

void ResolveClass(CommonScriptingClasses& common, const CommonClassEntry& entry)
{
    ScriptingClassPtr klass = ScriptApi::FindClass(entry.assembly, entry.nameSpace, entry.name);
    // Written even when the lookup failed, so resolving again replaces an old pointer with null
    // and does not keep it.
    common.*entry.field = klass;
    if (klass == nullptr && entry.required)
        ErrorStringMsg("Unable to find type [%s]%s.%s", entry.assembly, entry.nameSpace, entry.name);
}

// The managed class named like a native class, in the engine's namespaces; it counts
// only when it derives from MovraEngine.Object.
ScriptingClassPtr ManagedClassNamedLike(const ScriptingManager& manager, ScriptingClassPtr engineObject,
                                        const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    ScriptingClassPtr klass = manager.FindClass(kEngineNamespace, name);
    // The audio namespace is tried only if the first lookup finds nothing. A class found in the
    // engine namespace that fails the ancestry test below gives null without a second search.
    if (klass == nullptr)
        klass = manager.FindClass(kAudioNamespace, name);
    return klass != nullptr && ScriptApi::IsSubclassOf(klass, engineObject) ? klass : nullptr;
}
} // namespace

bool InitScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argc, const char* argv[])
{
    // Internal calls, command line and folders are set up before Initialize, so they are in place
    // when the runtime starts. The object callbacks and liveness hooks follow once it is running.
    RunInternalCallRegistration();
    tressel::SetCommandLine(argc, argv);
    tressel::SetFolders(configurationFolder, dataFolder);
    tressel::Initialize("Tressel Root Domain");
    InstallScriptingObjectCallbacks();
    InstallManagedLivenessHooks();
    // The metadata file is written by the build from the same registry the program
    // carries; a file that disagrees means data and program do not belong together.
    const std::string metadata = AppendPathName(dataFolder ? dataFolder : "", tressel::kMetadataFileName);
    // With an error code, exists does not throw; a failed check counts as no file. Start-up fails
    // only if the metadata file is there and does not load, while a missing one is accepted.
    std::error_code error;
    if (std::filesystem::exists(metadata, error) && !tressel::LoadMetadataFile(metadata))
        return false;
    return true;
}

// The common classes start out null and stay so until they are resolved. The object enters the
// table while only its base part exists, so the dynamic_cast in GetMovraManager gives null for it
// until construction reaches MovraManager.
ScriptingManager::ScriptingManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode), m_CommonClasses()
{
    SetManagerInTable(kMovraManager, this);
    // Creating, destroying and rebuilding give this notice, because class lookups can answer
    // differently afterwards.
    NoteSearchClassesChanged();
}

ScriptingManager::~ScriptingManager()
{
    NoteSearchClassesChanged();
    // A release may look the manager's map up again: it is emptied first.
    std::multimap<int32_t, ScriptCacheRecord*> caches;
    caches.swap(m_ScriptCaches);
    for (auto& entry : caches)
        if (entry.second != nullptr)
            entry.second->Release();
    // The slot is cleared only if it still holds this object, so a manager that has taken it over
    // stays registered.
    if (GetManagerFromTable(kMovraManager) == this)
        SetManagerInTable(kMovraManager, nullptr);
}

// Needs the assemblies to be open, since the lookups search their images. Missing required entries
// are logged and leave a null field, and the loop goes on with the next entry.
void ScriptingManager::ResolveCommonClasses()
{
    CommonScriptingClasses& common = m_CommonClasses;
    for (const CommonClassEntry& entry : kCommonClasses)
        ResolveClass(common, entry);
    // The last argument says whether absence is accepted: the first two lookups report an error
    // when the class is missing, the third stays silent.
    common.serializePrivateVariables = ScriptApi::FindClassInEngineAssembly("SerializePrivateVariables", false);
    common.hideInInspector = ScriptApi::FindClassInEngineAssembly("HideInInspector", false);
    common.formerlySerializedAsAttribute =
        ScriptApi::FindClassInEngineAssembly("FormerlySerializedAsAttribute", "MovraEngine.Serialization", true);
    for (const CommonClassEntry& entry : kCoreClasses)
        ResolveClass(common, entry);
    // Derived from the class of System.Single, so it has to come after the core classes are
    // resolved.
    common.floatSingleArray = ScriptApi::ArrayClass(common.floatSingle, 1);

    for (const CommonMethodEntry& entry : kCommonMethods)
    {
        ScriptingClassPtr klass = ScriptApi::FindClass(entry.assembly, entry.nameSpace, entry.className);
        // A missing class gives an empty handle as well, so the one message below covers both a
        // missing class and a missing method.
        ScriptingMethodHandle method = klass ? ScriptApi::FindMethod(klass, entry.methodName, -1) : ScriptingMethodHandle();
        common.*entry.field = method;
        if (!method && entry.required)
            ErrorStringMsg("Unable to find method %s in [%s]%s.%s", entry.methodName, entry.assembly,
                           entry.nameSpace, entry.className);
    }
}

// Builds two maps. The vector indexed by class ID answers for inherited classes too, while the
// sorted pairs hold only native classes with a managed class of their own name. It reads
// engineObject, so ResolveCommonClasses must have run before.
void ScriptingManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> ids;
    FindAllDerivedClasses(0, ids, false);
    int largest = 0;
    for (int id : ids)
        largest = std::max(largest, id);
    // The ID is the index, so a largest ID of 116 needs 117 slots. Numbers that belong to no class
    // stay null, and an empty ID list still gives one null slot.
    m_ClassIDToClass.assign(ids.empty() ? 1 : static_cast<size_t>(largest) + 1, nullptr);
    m_ClassToClassID.clear();

    ScriptingClassPtr engineObject = m_CommonClasses.engineObject;
    for (int id : ids)
    {
        ScriptingClassPtr own = ManagedClassNamedLike(*this, engineObject, ClassIdToName(id));
        ScriptingClassPtr klass = own;
        // Without a managed class of its own, an ID takes that of its nearest base that has one.
        // At the root, or when there is no base, it falls back to the engine's Object class. The
        // walk ends because base becomes 0 there.
        for (int base = id; klass == nullptr && base != 0;)
        {
            base = GetBaseClassId(base);
            if (base < 0)
                base = 0;
            klass = base == 0 ? engineObject : ManagedClassNamedLike(*this, engineObject, ClassIdToName(base));
        }
        m_ClassIDToClass[static_cast<size_t>(id)] = klass;
        // Only a class of its own is entered. Adding inherited ones would map a base's managed
        // class back to several native IDs.
        if (own != nullptr)
            m_ClassToClassID.emplace_back(own, id);
    }
    // Sorted by class pointer for the binary search in ClassIDForClass. The stable sort keeps
    // equal classes in the order of ids, so unique keeps the first one: from (A, 5) and (A, 9) in
    // that order, (A, 5) remains.
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_ClassToClassID.end());
    NoteSearchClassesChanged();
}

ScriptingClassPtr ScriptingManager::ClassForClassID(int classID) const
{
    // The sign is tested before the cast, which would turn a negative ID into a huge index. Null
    // also comes back for unused numbers inside the range.
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[static_cast<size_t>(classID)];
}

int ScriptingManager::ClassIDForClass(ScriptingClassPtr klass) const
{
    auto found = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                                  [](const auto& entry, ScriptingClassPtr key) { return entry.first < key; });
    // lower_bound gives the first entry not below the key, which may be another class, so equality
    // is tested. -1 means the class has no native class of the same name; ancestors are not
    // searched here.
    return found != m_ClassToClassID.end() && found->first == klass ? found->second : -1;
}

// Unlike ClassIDForClass, walks up the parents until a class has the name of a native class of the
// same kind. A class outside the engine's Object hierarchy gives -1, as does a walk that leaves it
// without a match.
int ScriptingManager::NativeClassIDFor(ScriptingClassPtr klass) const
{
    const CommonScriptingClasses& common = m_CommonClasses;
    if (common.engineObject == nullptr)
        return -1;
    for (ScriptingClassPtr current = klass; current != nullptr && ScriptApi::IsSubclassOf(current, common.engineObject);
         current = ScriptApi::ClassParent(current))
    {
        const char* name = ScriptApi::ClassName(current);
        // ScriptableObject is looked up under the native name MovraBehaviour. The namespace is
        // compared too, so a class of that name elsewhere keeps its own name.
        if (std::strcmp(name, "ScriptableObject") == 0 &&
            std::strcmp(ScriptApi::ClassNamespace(current), kEngineNamespace) == 0)
            name = "MovraBehaviour";
        int id = ClassNameToId(name);
        bool managedIsScript = ScriptApi::IsSubclassOf(current, common.movraBehaviour) ||
                               ScriptApi::IsSubclassOf(current, common.scriptableObject);
        // Name and kind both have to agree, where 114 is the native script behaviour. If a user
        // script is called Camera and a native Camera exists, the name matches but only the
        // managed side is a script, so the walk goes on to the script's parent.
        if (id >= 0 && IsDerivedFrom(id, 114) == managedIsScript)
            return id;
    }
    return -1;
}

ScriptingObjectPtr ScriptingManager::NewInstanceOfClass(ScriptingClassPtr klass)
{
    return klass ? ScriptApi::NewObject(klass) : nullptr;
}

namespace
{
// Searches in ascending instance ID, so among several matches the lowest ID wins. The search also
// prunes the set, so a lookup may change it; IDs after the match are not visited.
template <class Predicate>
MovraScript* FindScriptWhere(std::set<int32_t>& scripts, Predicate matches)
{
    for (auto it = scripts.begin(); it != scripts.end();)
    {
        MovraScript* script = static_cast<MovraScript*>(ObjectIfDerived(PPtrResolve(*it), MovraScript::kClassId));
        if (script == nullptr)
        {
            // An ID that no longer resolves to a script asset is dropped. erase returns the next
            // position, so the loop must not advance again.
            it = scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}
} // namespace

MovraScript* ScriptingManager::FindScriptByClassName(const std::string& className)
{
    // Compares the bare class name only. With two scripts of one name in different namespaces, the
    // lower instance ID is returned; FindScriptByFullName tells them apart.
    return FindScriptWhere(m_Scripts, [&](MovraScript& script) { return script.GetScriptClassName() == className; });
}

MovraScript* ScriptingManager::FindScriptByFullName(const std::string& className, const std::string& nameSpace,
                                                    const std::string& assemblyName)
{
    return FindScriptWhere(m_Scripts, [&](MovraScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
               script.GetAssemblyName() == assemblyName;
    });
}

MovraScript* ScriptingManager::FindScriptForClass(ScriptingClassPtr klass)
{
    // Without this test, null would match the first script whose own class is null.
    if (klass == nullptr)
        return nullptr;
    return FindScriptWhere(m_Scripts, [&](MovraScript& script) { return script.GetClass() == klass; });
}

ScriptCacheRecord* ScriptingManager::FindScriptCache(int32_t key) const
{
    // A key can have several records, one per class, and find may return any of them. Use the
    // overload with a class when the difference matters.
    auto found = m_ScriptCaches.find(key);
    return found == m_ScriptCaches.end() ? nullptr : found->second;
}

ScriptCacheRecord* ScriptingManager::FindScriptCache(int32_t key, ScriptingClassPtr klass) const
{
    auto range = m_ScriptCaches.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second != nullptr && it->second->GetRecordClass() == klass)
            return it->second;
    return nullptr;
}

// Keeps at most one record per key and class. Records of different classes can stand under the
// same key.
void ScriptingManager::InsertScriptCache(int32_t key, ScriptCacheRecord* record)
{
    if (record == nullptr)
        return;
    auto range = m_ScriptCaches.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == nullptr || it->second->GetRecordClass() != record->GetRecordClass())
            continue;
        // Only a record without references is replaced. One still in use keeps its place and the
        // new record is not stored, so look the key up again to learn which one is held.
        if (it->second->GetRefCount() <= 0)
            it->second = record;
        return;
    }
    m_ScriptCaches.emplace(key, record);
}

void ScriptingManager::ReleaseScriptCache(int32_t key)
{
    // For an unknown key the record is null and the range is empty, so nothing happens.
    ReleaseScriptCache(key, FindScriptCache(key));
}

void ScriptingManager::ReleaseScriptCache(int32_t key, ScriptCacheRecord* record)
{
    auto range = m_ScriptCaches.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
    {
        // Matched by identity, not by class, so a record that was replaced in the meantime
        // releases nothing.
        if (it->second != record)
            continue;
        // A count of 1 means nobody but the map is left, and the record goes. At a count of 2
        // somebody else still uses it, and the call changes nothing.
        if (record != nullptr && record->GetRefCount() < 2)
        {
            // Erased before Release, which may look the map up again and must not find the record.
            // The erase makes the iterator invalid, so the function returns without going on with
            // the loop.
            m_ScriptCaches.erase(it);
            record->Release();
        }
        return;
    }
}

ScriptingClassPtr ScriptingManager::FindClass(const char* nameSpace, const char* name) const
{
    // Searches the core library alone; MovraManager::FindClass starts with this and then goes
    // through its own images.
    return ScriptApi::ClassFromName(ScriptApi::CoreLibraryImage(), nameSpace, name);
}

// MovraManager

namespace
{
// One stored script reference: written as (file index, path ID) or (instance ID, 0).
struct ScriptReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<MovraScript>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

// The script set as stored: a "set" holding an array of references.
struct ScriptReferenceSet
{
    std::vector<ScriptReference> references;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLArray(references);
    }
};
} // namespace

// Lets the array transfer handle ScriptReference as an element type. It stands outside the unnamed
// namespace because a specialisation belongs to the namespace of its template, and it must come
// before the transfer code that uses it.
template <>
struct SerializeTraits<ScriptReference>
{
    static const char* GetTypeString() { return ScriptReference::GetTypeString(); }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction>
    static void Transfer(ScriptReference& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// One function serves writing, reading and remapping. The order of the transfers is the order of
// the stored data, so it has to be the same for reading and writing: base class, scripts, assembly
// names.
template <class TransferFunction>
void MovraManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    GlobalGameManager::Transfer(transfer);
    ScriptReferenceSet scripts;
    // The set's elements are const and cannot be changed in place, so the IDs travel through a
    // temporary vector. When reading, it starts empty and is filled by the transfer.
    if constexpr (!TransferFunction::kIsReading)
        for (int32_t id : m_Scripts)
            scripts.references.push_back(ScriptReference{id});
    transfer.Transfer(scripts, "m_Scripts");
    // A remap does both halves: it fills the vector above and takes the IDs back here, because the
    // transfer may have changed them. A plain write leaves m_Scripts alone.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        // Cleared first so that old IDs do not survive beside the new ones. Duplicates in the data
        // collapse on insertion.
        m_Scripts.clear();
        for (const ScriptReference& reference : scripts.references)
            m_Scripts.insert(reference.instanceID);
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

IMPLEMENT_OBJECT_SERIALIZE(MovraManager)

MovraManager::MovraManager(MemoryLabel label, int mode) : ScriptingManager(label, mode) {}

MovraManager::~MovraManager()
{
    // Only a manager that installed the hook removes it, so destroying one that was not loaded
    // leaves another's hook in place.
    if (m_HookInstalled)
        SetLogPreprocessHook(nullptr);
}

// The order is fixed by what each step reads: lookups need the open images, the class ID map needs
// the resolved engineObject, and the log hook uses the resolved stack trace methods.
void MovraManager::OnAfterLoad(int)
{
    // Images run parallel to the assembly names. An empty name or an assembly that does not open
    // leaves null in its slot and does not shift the others, which GetEngineImage relies on.
    m_Images.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        ScriptingAssemblyPtr assembly = tressel::OpenAssembly(ScriptApi::GetDomain(), m_AssemblyNames[i].c_str());
        m_Images[i] = assembly ? assembly->image : nullptr;
    }

    // Runs before the common classes are resolved. An exception raised here is therefore reported
    // from its own message and trace, without the managed formatter. If the class or method is
    // missing, the step is skipped.
    ScriptingInvocation catcher(kEngineAssembly, kEngineNamespace, "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.method)
        catcher.Invoke();

    ResolveCommonClasses();
    RebuildClassIDToScriptingClass();
    SetLogPreprocessHook(&AppendManagedStackTraceToLog);
    m_HookInstalled = true;
}

ScriptingClassPtr MovraManager::FindClass(const char* nameSpace, const char* name) const
{
    // The core library comes first, then the images in the order of the stored names, and the
    // first match wins. A class with the same namespace and name in a later assembly is hidden by
    // an earlier one.
    if (ScriptingClassPtr klass = ScriptingManager::FindClass(nameSpace, name))
        return klass;
    for (ScriptingImagePtr image : m_Images)
    {
        if (image == nullptr)
            continue;
        if (ScriptingClassPtr klass = ScriptApi::ClassFromName(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// The first stored assembly name has to be the engine's. The result is null before loading and
// when that assembly did not open.
ScriptingImagePtr MovraManager::GetEngineImage() const { return m_Images.empty() ? nullptr : m_Images.front(); }

// The slot may hold the class registry's stand-in until the real class is registered.
MovraManager* GetMovraManager() { return dynamic_cast<MovraManager*>(GetManagerFromTable(kMovraManager)); }

ScriptingManager* GetScriptingManager() { return GetMovraManager(); }

void RegisterMovraManagerClass()
{
    AddClassRegistration(MovraManager::kClassId, []
    {
        // The base is named in the registration below, so it is ensured first, whatever order the
        // registrations run in.
        EnsureClassRegistered(GlobalGameManager::kClassId);
        RegisterClass(MovraManager::kClassId, GlobalGameManager::kClassId, "MovraManager", sizeof(MovraManager),
                      &ProduceObjectOf<MovraManager>, false);
    });
}

namespace ScriptApi
{
// The assembly name is ignored: the search goes by namespace and name through the manager. Before
// a manager exists only the core library can be searched, so System.String can be found but engine
// classes cannot.
ScriptingClassPtr FindClass(const char*, const char* nameSpace, const char* name)
{
    if (ScriptingManager* manager = GetScriptingManager())
        return manager->FindClass(nameSpace, name);
    return ScriptApi::ClassFromName(ScriptApi::CoreLibraryImage(), nameSpace, name);
}

ScriptingClassPtr FindClassInEngineAssembly(const char* name, bool optional)
{
    return FindClassInEngineAssembly(name, kEngineNamespace, optional);
}

ScriptingClassPtr FindClassInEngineAssembly(const char* name, const char* nameSpace, bool optional)
{
    ScriptingManager* manager = GetScriptingManager();
    // Looks in the engine image alone, unlike FindClass, so a class of the same name in another
    // assembly is not picked up. Without a manager the result is null, and an error is logged
    // unless the class is optional.
    ScriptingClassPtr klass = manager ? ScriptApi::ClassFromName(manager->GetEngineImage(), nameSpace, name) : nullptr;
    if (klass == nullptr && !optional)
        ErrorStringMsg("Managed Class %s couldn't be found! This might lead to random crashes later on!", name);
    return klass;
}
} // namespace ScriptApi
