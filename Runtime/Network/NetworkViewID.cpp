/*
 * Encodes view identifiers into a 16-bit or 32-bit form and hands out allocated ids from numbered
 * batches. Write picks a form by the size of the fields, and Read tells them apart by the leading
 * bits, so both must change together. In the allocator, a batch index times the batch size gives
 * the first id of that batch, and FindOwner reverses this by division. Peers therefore need the
 * same batch size to agree on who owns an id.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <algorithm>
#include <cstdio>

#include "platform/netkit/NetKitBitStream.h"

namespace
{
// Fields are raw n-bit writes of the value's little-endian word (not network byte order).
void WriteViewIDField(netkit::BitStream& stream, uint32_t value, size_t bits)
{
    // Shifts build the bytes, so the layout is the same whatever the byte order of the host.
    uint8_t word[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBits(word, bits);
}

uint32_t ReadViewIDField(netkit::BitStream& stream, size_t bits)
{
    // Bits that the read does not fill have to stay zero, since all four bytes go into the result.
    uint8_t word[4] = {0, 0, 0, 0};
    stream.ReadBits(word, bits);
    return static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
           (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24);
}
}

void NetworkViewID::Write(netkit::BitStream& stream) const
{
    if (m_Type == kSceneID)
    {
        // Two flag bits, 4 of prefix and 10 of id make 16 bits. Scene id 5 with prefix 2 fits
        // here; scene id 2000 needs the long form of 3 + 15 + 14 = 32 bits.
        if (m_ID <= 1023 && m_LevelPrefix <= 15)
        {
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteViewIDField(stream, m_LevelPrefix, 4);
            WriteViewIDField(stream, m_ID, 10);
        }
        else if (m_ID <= 16383 && m_LevelPrefix <= 32767)
        {
            stream.WriteBit(true);
            stream.WriteBit(false);
            stream.WriteBit(false);
            WriteViewIDField(stream, m_LevelPrefix, 15);
            WriteViewIDField(stream, m_ID, 14);
        }
        return;
    }
    // An allocated id carries no prefix, so its payload is the id alone: 14 bits in the short
    // form, 29 in the long one.
    if (m_ID <= 16383)
    {
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteViewIDField(stream, m_ID, 14);
    }
    else if (m_ID <= 0x1FFFFFFFu)
    {
        stream.WriteBit(true);
        stream.WriteBit(false);
        stream.WriteBit(true);
        WriteViewIDField(stream, m_ID, 29);
    }
}

bool NetworkViewID::Read(netkit::BitStream& stream)
{
    *this = NetworkViewID();
    // 16 bits is the length of the shortest form, so once this passes the short branch needs no
    // further check.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    size_t start = stream.GetReadOffset();
    bool longForm = false;
    stream.ReadBit(longForm);
    if (longForm)
    {
        bool sixtyFour = false;
        stream.ReadBit(sixtyFour);
        // The 64-bit form has no payload anyone defined: refuse it rather than report a
        // success that leaves its bits in the stream.
        if (sixtyFour || stream.GetNumberOfUnreadBits() < 30)
        {
            stream.SetReadOffset(start);
            return false;
        }
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    if (allocated)
    {
        m_Type = kAllocatedID;
        m_ID = ReadViewIDField(stream, longForm ? 29 : 14);
    }
    else
    {
        m_Type = kSceneID;
        m_LevelPrefix = ReadViewIDField(stream, longForm ? 15 : 4);
        m_ID = ReadViewIDField(stream, longForm ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (m_Type == kSceneID)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}

void NetworkViewIDAllocator::Reset(uint32_t batchSize, uint32_t minAvailable, int32_t serverPlayer, int32_t ownPlayer)
{
    // Forgetting the batches also forgets their owners: until new ones are recorded, FindOwner
    // gives -1 for an allocated id.
    m_BatchSize = batchSize;
    m_MinAvailableViewIDs = minAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_PendingBatchRequests = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int32_t player)
{
    // The index is the position in this list. Entries leave only through Reset, so an index stays
    // valid until then.
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FeedBatch(uint32_t batchIndex)
{
    m_ReceivedBatches.push_back(static_cast<int32_t>(batchIndex));
    // A range is a pair of next free id and count left. With a batch size of 50, batch 2 covers
    // ids 100 to 149.
    m_AvailableRanges.emplace_back(batchIndex * m_BatchSize, m_BatchSize);
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.m_Type == NetworkViewID::kSceneID)
        return m_ServerPlayer;
    uint32_t batch = m_BatchSize == 0 ? 0 : id.m_ID / m_BatchSize;
    // A peer that was fed no batch answers from the owner list. One that was fed some knows only
    // its own, and attributes every other id to the server.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    bool mine = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), static_cast<int32_t>(batch)) !=
                m_ReceivedBatches.end();
    return mine ? m_OwnPlayer : m_ServerPlayer;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    for (auto& range : m_AvailableRanges)
    {
        // Used-up ranges stay in the list and are passed over.
        if (range.second == 0)
            continue;
        NetworkViewID id = NetworkViewID::MakeAllocatedID(range.first);
        ++range.first;
        --range.second;
        // Allocated id 0 would read as unassigned: batch 0 starts handing out at 1.
        if (id.m_ID == 0)
        {
            if (range.second == 0)
                continue;
            id.m_ID = range.first;
            ++range.first;
            --range.second;
        }
        return id;
    }
    return NetworkViewID();
}

uint32_t NetworkViewIDAllocator::GetAvailableCount() const
{
    uint32_t count = 0;
    for (const auto& range : m_AvailableRanges)
        count += range.second;
    return count;
}

bool NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    // With batches of 50 and a minimum of 100, 60 free ids ask for more, but one pending request
    // raises the expectation to 110 and stops it.
    uint64_t expected = GetAvailableCount() + static_cast<uint64_t>(m_PendingBatchRequests) * m_BatchSize;
    return expected < m_MinAvailableViewIDs;
}
