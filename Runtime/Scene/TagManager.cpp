#include "Runtime/Scene/TagManager.h"

#include <map>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// The tables are charged to "Resource" and their entries to "Permanent".
enum
{
    kTagLabelPermanent = 1,
    kTagLabelResource = 41,
};

typedef std::map<std::string, int, std::less<std::string>, STLAllocator<std::pair<const std::string, int>>>
    NameToNumber;
typedef std::map<int, std::string, std::less<int>, STLAllocator<std::pair<const int, std::string>>> NumberToName;

struct TagAndLayerTables
{
    NameToNumber tagNameToId{STLAllocator<std::pair<const std::string, int>>(kTagLabelPermanent)};
    NumberToName tagIdToName{STLAllocator<std::pair<const int, std::string>>(kTagLabelPermanent)};
    NameToNumber layerNameToIndex{STLAllocator<std::pair<const std::string, int>>(kTagLabelPermanent)};
    std::string layerNames[kLayerCount];
};

TagAndLayerTables* g_Tables = nullptr;
const std::string g_EmptyString;

void* g_TagManagerRegistration = RegisterStartupCallbacks(&g_TagManagerRegistration, &CreateTagAndLayerTables, &DestroyTagAndLayerTables, 0);

TagAndLayerTables& Tables()
{
    CreateTagAndLayerTables();
    return *g_Tables;
}

int32_t ManagerContext()
{
    TagManager* manager = GetTagManagerPtr();
    return manager ? manager->GetInstanceID() : 0;
}

void LogPlain(const std::string& text)
{
    MOVRA_REPORT(text.c_str(), kLogModeLog, ManagerContext());
}

void RegisterTagManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(TagManager::kClassId, GlobalGameManager::kClassId, "TagManager", sizeof(TagManager),
                  &ProduceObjectOf<TagManager>, false);
}

struct LayerFieldNames
{
    std::string names[kLayerCount];
    LayerFieldNames()
    {
        for (int i = 0; i < kLayerCount; ++i)
            names[i] = i < 8 ? FormatString("Builtin Layer %d", i) : FormatString("User Layer %d", i);
    }
};
}

const char* GetLayerFieldName(int layer)
{
    static const LayerFieldNames names;
    return layer >= 0 && layer < kLayerCount ? names.names[layer].c_str() : "";
}

void CreateTagAndLayerTables()
{
    if (g_Tables == nullptr)
        g_Tables = NewWithLabel<TagAndLayerTables>(kTagLabelResource, __FILE__, __LINE__);
}

void DestroyTagAndLayerTables()
{
    DeleteWithLabel(g_Tables, kTagLabelResource);
    g_Tables = nullptr;
}

TagManager* GetTagManagerPtr()
{
    return GetManagerFromTable<TagManager>(kTagManager);
}

void RegisterTagManagerClass()
{
    AddClassRegistration(TagManager::kClassId, &RegisterTagManager);
}

void RegisterTag(int tag, const std::string& name)
{
    TagAndLayerTables& tables = Tables();
    if (!tables.tagNameToId.emplace(name, tag).second && !name.empty())
        LogPlain("Default GameObject Tag: " + name + " already registered");
    if (!tables.tagIdToName.emplace(tag, name).second)
        LogPlain("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(int layer, const std::string& name)
{
    TagAndLayerTables& tables = Tables();
    if (!tables.layerNameToIndex.emplace(name, layer).second && !name.empty())
        LogPlain("Default GameObject BitMask: " + name + " already registered");
    if (layer < 0 || layer >= kLayerCount)
        return;
    if (tables.layerNames[layer].empty())
        tables.layerNames[layer] = name;
    else
        LogPlain("Default GameObject BitMask for name: " + name + " already registered");
}

void ResetTagsAndLayers()
{
    TagAndLayerTables& tables = Tables();
    tables.tagNameToId.clear();
    tables.tagIdToName.clear();
    tables.layerNameToIndex.clear();
    for (std::string& name : tables.layerNames)
        name.clear();
    if (TagManager* manager = GetTagManagerPtr())
    {
        std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
        layers.clear();
        SortingLayerEntry entry;
        entry.name = "Default";
        layers.push_back(entry);
        manager->SetDefaultSortingLayerIndex(0);
    }
    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

std::vector<std::string> CollectUserTagsForWriting()
{
    std::vector<std::string> tags;
    TagAndLayerTables& tables = Tables();
    for (auto it = tables.tagIdToName.lower_bound(kFirstUserTag);
         it != tables.tagIdToName.end() && it->first <= kLastUserTag; ++it)
        tags.push_back(it->second);
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

int LookupTagId(const std::string& name)
{
    TagAndLayerTables& tables = Tables();
    auto it = tables.tagNameToId.find(name);
    return it == tables.tagNameToId.end() ? -1 : it->second;
}

const std::string& TagIdToName(int tag)
{
    TagAndLayerTables& tables = Tables();
    auto it = tables.tagIdToName.find(tag);
    return it == tables.tagIdToName.end() ? g_EmptyString : it->second;
}

int LookupLayerIndex(const std::string& name)
{
    TagAndLayerTables& tables = Tables();
    auto it = tables.layerNameToIndex.find(name);
    return it == tables.layerNameToIndex.end() ? -1 : it->second;
}

const std::string& LayerIndexToName(uint32_t layer)
{
    if (layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return g_EmptyString;
    }
    return Tables().layerNames[layer];
}

namespace
{
const SortingLayerEntry* SortingLayerAtValue(int value)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const int64_t index = static_cast<int64_t>(value) + manager->GetDefaultSortingLayerIndex();
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    if (index < 0 || index >= static_cast<int64_t>(layers.size()))
        return nullptr;
    return &layers[static_cast<size_t>(index)];
}
}

std::string SortingLayerValueToName(int value)
{
    const SortingLayerEntry* entry = SortingLayerAtValue(value);
    return entry ? entry->name : std::string();
}

uint32_t SortingLayerValueToUserId(int value)
{
    const SortingLayerEntry* entry = SortingLayerAtValue(value);
    return entry ? entry->userID : 0;
}

int SortingLayerIdToValue(uint32_t uniqueID)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr || uniqueID == 0)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - manager->GetDefaultSortingLayerIndex();
    }
    return 0;
}

uint32_t SortingLayerUserIdToUniqueId(uint32_t userID)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return 0;
    for (const SortingLayerEntry& entry : manager->GetSortingLayers())
    {
        if (entry.userID == userID)
            return entry.uniqueID;
    }
    return 0;
}

int SortingLayerNameToValue(const std::string& name)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr || name.empty())
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i].name == name)
            return static_cast<int>(i) - manager->GetDefaultSortingLayerIndex();
    }
    return 0;
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager::TagManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.userID == 0)
            return;
    }
    SortingLayerEntry entry;
    entry.name = "Default";
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    m_DefaultSortingLayerIndex = 0;
}
