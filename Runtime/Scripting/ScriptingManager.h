#pragma once
// Start-up of the managed run time, and the scripting manager (the global manager in
// slot 5): it opens the managed assemblies, resolves the classes and methods native
// code needs again and again, and maps native class IDs to their managed classes.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scripting/ScriptApi.h"

class MovraScript;

// Registers every internal call, then starts the run time with the given folders. When
// the data folder holds the metadata file, it must describe exactly the classes of this
// program, else start-up fails (false); without the file the compiled-in registry stands.
bool InitScriptingRuntime(const char* configurationFolder, const char* dataFolder, int argc, const char* argv[]);

// Managed classes and methods resolved once when the scripting manager starts.
struct CommonScriptingClasses
{
    // Namespace "MovraEngine", required.
    ScriptingClassPtr movraBehaviour, component, scriptableObject, vector2, vector3, vector4, rect, rectOffset,
        quaternion, matrix4x4, bounds, resolution, particle, color, color32, camera, renderTexture, layerMask,
        waitForSeconds, waitForFixedUpdate, waitForEndOfFrame, characterInfo, coroutine, engineObject, event,
        serializeField, iSerializationCallbackReceiver, guiStyle, textGenerator, animationCurve, boneWeight,
        animationEvent, assetBundleRequest, asyncOperation, assetBundleCreateRequest, cacheIndex, keyframe, event2,
        gradient, gradientColorKey, gradientAlphaKey, animatorStateInfo, animatorTransitionInfo, skeletonBone,
        humanBone, uiVertex, uiCharInfo, uiLineInfo, display;
    // Namespace "MovraEngine", optional.
    ScriptingClassPtr raycastHit, raycastHit2D, animationState, collider, www, mesh, collision, contactPoint,
        controllerColliderHit, collision2D, contactPoint2D, rpc, hostData, bitStream, networkPlayer, networkViewID,
        networkMessageInfo, terrain, detailPrototype, treePrototype, treeInstance, splatPrototype, resourceRequest,
        cachedFile, imageEffectOpaque, imageEffectTransformsToLDR, proceduralPropertyDescription, animationInfo,
        webCamDevice, adBannerView, adInterstitialAd, localNotification, remoteNotification;
    // Namespace "MovraEngine.SocialPlatforms.GameCenter", required.
    ScriptingClassPtr gameCenterPlatform, gcAchievementData, gcAchievementDescriptionData, gcScoreData,
        gcUserProfileData;
    // Attributes.
    ScriptingClassPtr serializePrivateVariables, hideInInspector, formerlySerializedAsAttribute;
    // Core library.
    ScriptingClassPtr iEnumerator, systemObject, systemString, int32, int64, floatSingle, floatDouble, byteClass,
        intPtr, uInt16, uInt32, int16, boolean, multicastDelegate, enumClass, floatSingleArray;

    ScriptingMethodHandle fontInvokeTextureRebuilt, onBeforeSerialize, onAfterDeserialize, getRequiredComponents,
        getParentTypeDisallowingMultipleInclusion, setupCoroutineInvokeMember, setupCoroutineInvokeStatic,
        checkIsEditorScript, extractStackTrace, extractStringFromExceptionInternal, postprocessStacktrace,
        iEnumeratorMoveNext, callLogCallback, iEnumeratorGetCurrent, iDisposableDispose, beginGUI, endGUI,
        callWindowDelegate, makeMasterEventCurrent, doSendMouseEvents, setProjectFolder, recreateDisplayList,
        fireDisplaysUpdated, bannerWasClicked, bannerWasLoaded, interstitialWasLoaded;
};

// Reference-counted record of the script cache (owned by the script behaviours' code);
// the map only needs its count.
struct ScriptCacheRecord
{
    virtual ~ScriptCacheRecord() = default;
    virtual int GetRefCount() const = 0;
    virtual void Release() = 0;
    // The class the record was built for; records of two classes may share a key.
    virtual ScriptingClassPtr GetRecordClass() const { return nullptr; }
};

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, int mode);
    ~ScriptingManager() override;

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    void ResolveCommonClasses();

    // Rebuilds the class-ID table and the class-to-ID list from the class registry.
    virtual void RebuildClassIDToScriptingClass();
    virtual int ClassIDTableQuery() { return 0; }

    // The managed class used for wrappers of the native class; null when unknown.
    ScriptingClassPtr ClassForClassID(int classID) const;
    // The native class a managed class was found for by its own name, else -1.
    int ClassIDForClass(ScriptingClassPtr klass) const;
    // The native class a managed class stands for (114 for script classes), else -1.
    int NativeClassIDFor(ScriptingClassPtr klass) const;
    ScriptingObjectPtr NewInstanceOfClass(ScriptingClassPtr klass);

    // Script cache records by key. A key may hold records of several classes (a hash
    // collision); a record is found only for its own class.
    ScriptCacheRecord* FindScriptCache(int32_t key) const;
    ScriptCacheRecord* FindScriptCache(int32_t key, ScriptingClassPtr klass) const;
    // Enters the record unless a live one of its class is already there.
    void InsertScriptCache(int32_t key, ScriptCacheRecord* record);
    // Drops the entry (first of the key, or that record) when only the manager's own
    // reference is left, releasing that reference.
    void ReleaseScriptCache(int32_t key);
    void ReleaseScriptCache(int32_t key, ScriptCacheRecord* record);

    // The script assets, by instance ID.
    std::set<int32_t>& GetScripts() { return m_Scripts; }
    // Searches of the script set in ascending instance-ID order; entries whose script is
    // gone are dropped on the way. The first live match, or null.
    MovraScript* FindScriptByClassName(const std::string& className);
    // All three names equal; nothing is created when none matches.
    MovraScript* FindScriptByFullName(const std::string& className, const std::string& nameSpace,
                                      const std::string& assemblyName);
    MovraScript* FindScriptForClass(ScriptingClassPtr klass);

    // Class search: the core library first, then every opened image in order.
    virtual ScriptingClassPtr FindClass(const char* nameSpace, const char* name) const;
    // The engine's own image (the first one opened); null before start-up.
    virtual ScriptingImagePtr GetEngineImage() const { return nullptr; }

protected:
    std::set<int32_t> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<ScriptingClassPtr> m_ClassIDToClass;
    std::multimap<int32_t, ScriptCacheRecord*> m_ScriptCaches;
    std::vector<std::pair<ScriptingClassPtr, int>> m_ClassToClassID;
};

class MovraManager : public ScriptingManager
{
public:
    static constexpr int kClassId = 116;
    static const char* GetClassStringStatic() { return "MovraManager"; }
    MovraManager(MemoryLabel label, int mode);
    ~MovraManager() override;

    // Opens the assemblies, registers the unhandled-exception catcher, resolves the
    // common classes, builds the class-ID table and installs the log hook.
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ScriptingClassPtr FindClass(const char* nameSpace, const char* name) const override;
    ScriptingImagePtr GetEngineImage() const override;

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const std::vector<ScriptingImagePtr>& GetImages() const { return m_Images; }

private:
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingImagePtr> m_Images;
    bool m_HookInstalled = false;
};

// The scripting manager of the manager table (slot 5), or null before it is loaded.
MovraManager* GetMovraManager();
ScriptingManager* GetScriptingManager();

// Adds the class registration of MovraManager (class ID 116); before RegisterAllClasses.
void RegisterMovraManagerClass();
