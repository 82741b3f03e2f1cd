// The identifier that names a network view alike on every peer (a scene id qualified by a
// level prefix, or an allocated id), its compact bit encoding, and the batch allocator of
// allocated ids.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace netkit
{
class BitStream;
}

struct NetworkViewID
{
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0; // 1 scene id, 0 allocated id

    enum
    {
        kAllocatedID = 0,
        kSceneID = 1
    };

    static NetworkViewID MakeSceneID(uint32_t id)
    {
        NetworkViewID result;
        result.m_ID = id;
        result.m_Type = kSceneID;
        return result;
    }
    static NetworkViewID MakeAllocatedID(uint32_t id)
    {
        NetworkViewID result;
        result.m_ID = id;
        return result;
    }
    static NetworkViewID GetUnassigned() { return NetworkViewID(); }

    bool IsUnassigned() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }
    bool IsSceneID() const { return m_Type == kSceneID; }
    bool Equal(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool NotEqual(const NetworkViewID& o) const { return !Equal(o); }
    bool operator==(const NetworkViewID& o) const { return Equal(o); }
    bool operator!=(const NetworkViewID& o) const { return NotEqual(o); }

    static const char* GetTypeString() { return "NetworkViewID"; }
    // Stored form: the id and the kind; the level prefix is supplied at load.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    // Appends the shortest encoding that fits; an identifier beyond every form appends nothing.
    void Write(netkit::BitStream& stream) const;
    // False when the stream is short or uses the 64-bit form, which carries no defined
    // payload; the identifier is then unassigned.
    bool Read(netkit::BitStream& stream);
    std::string ToString() const;
};

class NetworkViewIDAllocator
{
public:
    void Reset(uint32_t batchSize, uint32_t minAvailable, int32_t serverPlayer, int32_t ownPlayer);
    // Server: records the player as owner of a new batch and returns its index.
    uint32_t AllocateBatch(int32_t player);
    // This peer received a batch: one more free range.
    void FeedBatch(uint32_t batchIndex);
    int32_t FindOwner(const NetworkViewID& id) const;

    // Takes the lowest free allocated id; unassigned when no range has any left.
    NetworkViewID AllocateViewID();
    // Number of free allocated ids this peer holds.
    uint32_t GetAvailableCount() const;
    // True when the peer holds fewer than the minimum free ids and has no request pending
    // that would make up for it.
    bool ShouldRequestMoreBatches() const;
    void AddPendingBatchRequest() { ++m_PendingBatchRequests; }
    void RemovePendingBatchRequest()
    {
        if (m_PendingBatchRequests > 0)
            --m_PendingBatchRequests;
    }

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinAvailableViewIDs() const { return m_MinAvailableViewIDs; }
    int32_t GetPendingBatchRequests() const { return m_PendingBatchRequests; }
    int32_t GetOwnPlayer() const { return m_OwnPlayer; }
    int32_t GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<int32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetAvailableRanges() const { return m_AvailableRanges; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<int32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_AvailableRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinAvailableViewIDs = 100;
    int32_t m_PendingBatchRequests = 0;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
