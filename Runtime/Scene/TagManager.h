#pragma once
// The project's tags, layer names and sorting layers. Tag and layer tables live in module
// globals so that they answer without the manager object; reading the stored manager
// fills them and writing stores them back.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct SortingLayerEntry
{
    std::string name;
    uint32_t userID = 0;
    uint32_t uniqueID = 0;
    uint8_t flag = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

enum
{
    kUntaggedTag = 0,
    kMainCameraTag = 5,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
};

class TagManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 78;
    static const char* GetClassStringStatic() { return "TagManager"; }

    TagManager(MemoryLabel label, int mode);
    bool IsReferenceFree() const override { return true; }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<SortingLayerEntry>& GetSortingLayers() { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    void SetDefaultSortingLayerIndex(int index) { m_DefaultSortingLayerIndex = index; }
    void EnsureDefaultSortingLayer();

private:
    template <class TransferFunction>
    void TransferTagsAndLayers(TransferFunction& transfer);

    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

int LookupTagId(const std::string& name);
const std::string& TagIdToName(int tag);
int LookupLayerIndex(const std::string& name);
const std::string& LayerIndexToName(uint32_t layer);
std::string SortingLayerValueToName(int value);
uint32_t SortingLayerValueToUserId(int value);
int SortingLayerIdToValue(uint32_t uniqueID);
uint32_t SortingLayerUserIdToUniqueId(uint32_t userID);
int SortingLayerNameToValue(const std::string& name);

void ResetTagsAndLayers();
void RegisterTag(int tag, const std::string& name);
void RegisterLayer(int layer, const std::string& name);
// The names of the user tag numbers 20000 to 30000 in ascending order, as they are stored.
std::vector<std::string> CollectUserTagsForWriting();

TagManager* GetTagManagerPtr();
void CreateTagAndLayerTables();
void DestroyTagAndLayerTables();
// Adds the class registration of TagManager (class ID 78).
void RegisterTagManagerClass();

const char* GetLayerFieldName(int layer);

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
        TransferTagsAndLayers(transfer);
}

template <class TransferFunction>
void TagManager::TransferTagsAndLayers(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        ResetTagsAndLayers();
        std::vector<std::string> tags;
        transfer.Transfer(tags, "tags", 2048);
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterTag(kFirstUserTag + static_cast<int>(i), tags[i]);
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            std::string name;
            transfer.Transfer(name, GetLayerFieldName(layer), layer < 8 ? 16 : 0);
            if (layer >= 8)
                RegisterLayer(layer, name);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        EnsureDefaultSortingLayer();
        for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        {
            if (m_SortingLayers[i].userID == 0)
            {
                m_DefaultSortingLayerIndex = static_cast<int32_t>(i);
                break;
            }
        }
    }
    else
    {
        std::vector<std::string> tags = CollectUserTagsForWriting();
        transfer.Transfer(tags, "tags", 2048);
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            std::string name = LayerIndexToName(static_cast<uint32_t>(layer));
            transfer.Transfer(name, GetLayerFieldName(layer), layer < 8 ? 16 : 0);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}
