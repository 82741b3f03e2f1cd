#pragma once
// The resource manager: the global manager that lists the assets the build placed in
// resource folders (lower-case path -> object, several entries may share a path) and,
// for some assets, the assets that must be loaded with them. It knows instance
// identifiers only; resolving one loads the object through the persistent manager.
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 147;
    static const char* GetClassStringStatic() { return "ResourceManager"; }
    typedef std::pair<std::string, PPtr<Object>> ContainerEntry;
    typedef std::vector<ContainerEntry>::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    ResourceManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode) {}
    // Being listed here does not keep an asset loaded.
    bool IsReferenceFree() const override { return true; }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ASCII "A".."Z" lowered; other bytes unchanged.
    static std::string LowerCasePath(const std::string& path);
    // The entries stored under the path with ASCII capitals lowered, in stream order.
    range FindResourceByPath(const std::string& path) const;
    // Resolves (and so loads) every asset the object depends on, depth first, each once.
    void PreloadDependencies(int32_t instanceID);

    // Replaces the contents as a read would (tests and tools).
    void SetContainer(std::vector<ContainerEntry> entries);
    void SetDependentAssets(std::vector<ResourceManagerDependency> dependencies);
    const std::vector<ContainerEntry>& GetContainer() const { return m_Container.entries; }

private:
    void SortAfterRead();
    void VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited);

    // Ordered by key (byte-wise); equal keys keep their stream order.
    VectorMap<std::string, PPtr<Object>> m_Container;
    std::vector<ResourceManagerDependency> m_DependentAssets;
};

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::kIsReading)
        SortAfterRead();
}

ResourceManager* GetResourceManager();
void RegisterResourceManagerClass();
