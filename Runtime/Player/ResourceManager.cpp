/*
 * Answers two kinds of lookup, assets by path and dependencies by instance identifier, with binary
 * searches over sorted arrays. Both setters therefore finish in SortAfterRead, and a new way of
 * filling the arrays must do the same or the searches miss entries. PreloadDependencies walks the
 * dependency array recursively and resolves what it finds.
 */
#include "Runtime/Player/ResourceManager.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

std::string ResourceManager::LowerCasePath(const std::string& path)
{
    std::string lowered = path;
    for (char& c : lowered)
    {
        // Compares plain byte values, so the result does not depend on the locale and the bytes of
        // multi-byte characters pass through. "UI/Icon" becomes "ui/icon".
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

void ResourceManager::SortAfterRead()
{
    // The sort has to be stable: entries sharing a path must stay in the order they came in, which
    // an ordinary sort does not promise.
    std::stable_sort(m_Container.entries.begin(), m_Container.entries.end(),
                     [](const ContainerEntry& a, const ContainerEntry& b) { return a.first < b.first; });
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) {
                         // Ordered by identifier because VisitDependencies searches by it.
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

void ResourceManager::SetContainer(std::vector<ContainerEntry> entries)
{
    m_Container.entries = std::move(entries);
    SortAfterRead();
}

void ResourceManager::SetDependentAssets(std::vector<ResourceManagerDependency> dependencies)
{
    m_DependentAssets = std::move(dependencies);
    SortAfterRead();
}

ResourceManager::range ResourceManager::FindResourceByPath(const std::string& path) const
{
    const std::string key = LowerCasePath(path);
    const std::vector<ContainerEntry>& entries = m_Container.entries;
    // The query is lowered but stored keys are compared as they are, so a stored key with a
    // capital letter is never matched.
    iterator first = std::lower_bound(entries.begin(), entries.end(), key,
                                      [](const ContainerEntry& entry, const std::string& k) { return entry.first < k; });
    // Searches from the first match onwards. With keys a, b, b, c the query "B" gives positions 1
    // to 3, end excluded; an unknown path gives two equal iterators, an empty range.
    iterator last = std::upper_bound(first, entries.end(), key,
                                     [](const std::string& k, const ContainerEntry& entry) { return k < entry.first; });
    return range(first, last);
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::vector<int32_t> visited;
    VisitDependencies(instanceID, visited);
}

void ResourceManager::VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited)
{
    // Ends cycles: if A needs B and B needs A, the second visit to A returns here.
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                                  [](const ResourceManagerDependency& entry, int32_t id) {
                                      return entry.m_Object.GetInstanceID() < id;
                                  });
    // The search stops at the first identifier not below the wanted one, so equality has to be
    // tested. An object without an entry has no dependencies to follow.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    visited.push_back(instanceID);
    // Copy: loading a dependency may not invalidate the walk.
    const std::vector<PPtr<Object>> dependencies = found->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        // A dependency that cannot be loaded is skipped; its own dependencies are still visited.
        PPtrResolve(dependency.GetInstanceID());
        VisitDependencies(dependency.GetInstanceID(), visited);
    }
}

ResourceManager* GetResourceManager()
{
    // Gives null when the table slot is empty or holds a manager of another type.
    return dynamic_cast<ResourceManager*>(GetManagerFromTable(kResourceManager));
}

namespace
{
void RegisterResourceManager()
{
    // The base class is registered first, since the derived registration names it as parent.
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(ResourceManager::kClassId, GlobalGameManager::kClassId, "ResourceManager", sizeof(ResourceManager),
                  &ProduceObjectOf<ResourceManager>, false);
}
}

void RegisterResourceManagerClass()
{
    if (HasClassRegistration(ResourceManager::kClassId))
        return;
    AddClassRegistration(ResourceManager::kClassId, &RegisterResourceManager);
}
