#pragma once
// Asset bundles: a container whose first serialized file holds one AssetBundle object that
// names the assets, their preload runs and the records that tell whether the bundle was
// built for this engine. Created from bytes (at once or queued) or from a stored container
// on disk; answers loads by name; unloading releases its files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Serialize/SerializeTraits.h"

class WebStream;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// One contained file of a bundle opened from disk: offset from the container's start.
struct AssetBundleFileEntry
{
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
};

class AssetBundle : public NamedObject
{
public:
    static constexpr int kClassId = 142;
    static const char* GetClassStringStatic() { return "AssetBundle"; }
    AssetBundle(MemoryLabel label, int mode);
    ~AssetBundle() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    bool IsReferenceFree() const override { return true; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
        transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
        if constexpr (TransferFunction::kIsReading)
            m_RuntimeCompatibility = 0;
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        if constexpr (TransferFunction::kIsReading)
            SortContainer();
    }

    typedef std::pair<std::string, AssetInfo> ContainerEntry;
    // The entries whose key equals the name in ASCII lower case, in key order.
    std::vector<const ContainerEntry*> GetContainerRange(const std::string& name) const;
    void PreloadRange(int32_t preloadIndex, int32_t preloadSize);
    // Keeps the container ordered by key bytes (shorter first on a common prefix), stable.
    void SortContainer();

    std::vector<PPtr<Object>> m_PreloadTable;
    VectorMap<std::string, AssetInfo> m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    VectorMap<int32_t, uint32_t> m_ClassCompatibility;
    uint32_t m_RuntimeCompatibility = 1;

    // Not serialized.
    WebStream* m_WebStream = nullptr;
    std::vector<AssetBundleFileEntry>* m_FileList = nullptr;
};

void RegisterAssetBundleClass();
// The class and the per-frame web stream update; call before the engine registers its classes.
void RegisterAssetBundleModule();

// The script table the compatibility check consults: finds the loaded script of that class,
// namespace and assembly; answers its layout hash and full class name. Installed by the
// scripting layer; without it no script counts as loaded.
typedef bool (*AssetBundleScriptLookup)(const std::string& className, const std::string& nameSpace,
                                        const std::string& assemblyName, uint32_t& hash, std::string& fullName);
void SetAssetBundleScriptLookup(AssetBundleScriptLookup lookup);

AssetBundle* CreateAssetBundleFromWebStream(WebStream* stream, const std::string& name, bool checks);
AssetBundle* LoadAssetBundleFromMainFile(const std::string& name, const std::string& mainFile,
                                         std::vector<AssetBundleFileEntry>* fileList, WebStream* stream, bool checks);
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);

class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    // Parses, feeds and queues; a bad header makes a request that is done at once.
    AssetBundleCreateRequest(const uint8_t* bytes, size_t length);
    ~AssetBundleCreateRequest() override;

    bool IsDone() const override { return m_Done.load(); }
    float GetProgress() const override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() const override { return true; }
    bool MustCompleteNextFrame() const override { return false; }

    AssetBundle* GetAssetBundle() const;
    void DisableCompatibilityChecks() { m_Checks = false; }
    WebStream* GetWebStream() const { return m_WebStream; }

private:
    WebStream* m_WebStream = nullptr;
    int32_t m_BundleInstanceId = 0;
    bool m_Checks = true;
};

// Native bodies of the script-facing operations.
namespace AssetBundleImpl
{
AssetBundle* CreateFromMemoryImmediate(const uint8_t* bytes, size_t length, bool checks);
// Null bytes give no request.
AssetBundleCreateRequest* CreateFromMemory(const uint8_t* bytes, size_t length);
AssetBundle* CreateFromFile(const std::string& path, int64_t offset);
bool Contains(const AssetBundle& bundle, const std::string& name);
// The first live asset under the name whose class is classId or derived from it, or the
// component of that class on a game object stored under the name. A candidate must also
// pass accept when it is given (script records share one class ID; the caller tells them
// apart).
Object* Load(AssetBundle& bundle, const std::string& name, int classId,
             const std::function<bool(Object&)>& accept = nullptr);
void Unload(AssetBundle* bundle, bool unloadAllLoadedObjects);
// Queues the preload of the named asset (the main asset for an empty name) with the objects
// its preload run lists; an unknown name, an asset already in memory or an empty run gives an
// operation that is done at once. The caller owns one reference.
PreloadLevelOperation* LoadAsync(AssetBundle& bundle, const std::string& name);
} // namespace AssetBundleImpl
