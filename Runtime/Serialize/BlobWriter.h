#pragma once
// Builds relocatable blobs: every structure gets its own aligned, zero-filled block at the
// end of the output, scalars are written in order into the current block and a reference
// field holds the distance from itself to the block it refers to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Serialize/BinaryTransfer.h"

class BlobWriter
{
public:
    struct Placement
    {
        int64_t field;
        int64_t target;
        int64_t size;
    };
    enum { kNoPlacement = 0xFFFFF };

    BlobWriter(std::vector<uint8_t>& output, int transferFlags, int buildTarget);

    static bool UsesWideOffsets(int buildTarget);
    int GetFlags() const { return m_TransferFlags; }
    int GetBuildTarget() const { return m_BuildTarget; }
    void* GetUserData() const { return m_UserData; }
    bool TargetsRunningPlatform() const { return m_BuildTarget == -2; }
    bool IsSwapping() const { return m_Swap; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    // The next structure written opens a block of its own.
    bool NeedsNewBlock() const { return m_NewBlock; }
    // Bytes a reference field takes, and the block of a structure made of one reference.
    size_t ReferenceFieldSize() const { return (m_WideOffsets ? 8 : 4) + (TargetsRunningPlatform() ? 8 : 0); }
    size_t ReferenceStructSize() const { return TargetsRunningPlatform() ? 16 : 8; }

    void PushAlignedBlock(size_t size, const void* source, size_t alignment);
    void PopBlock();
    void BeginAlignedStruct(bool hasTarget, Placement* placement, size_t alignment);
    void ReuseIdenticalData(const Placement& placement, size_t alignment);
    void WriteOffset(int64_t position, int64_t value);
    void SetReuseIdenticalData(bool reuse) { m_Reuse = reuse; }

    // Structure writers: align the cursor of the current block, then write scalars at it.
    void AlignCursor(size_t alignment);
    template <class T>
    void Write(T value)
    {
        if (m_Stack.empty())
            return;
        Block& block = m_Stack.back();
        if (m_Swap && sizeof(T) > 1)
            SwapEndianBytes(value);
        const size_t at = static_cast<size_t>(block.position + block.cursor);
        if (at + sizeof(T) > m_Output.size())
            Grow(at + sizeof(T), 0);
        memcpy(m_Output.data() + at, &value, sizeof(T));
        block.cursor += static_cast<int64_t>(sizeof(T));
    }
    int64_t GetCursor() const { return m_Stack.empty() ? 0 : m_Stack.back().cursor; }
    int64_t GetBlockPosition() const { return m_Stack.empty() ? 0 : m_Stack.back().position; }
    size_t GetOutputSize() const { return m_Output.size(); }

    // The finished blob in one allocation of the label (16-byte aligned); its size in outSize.
    static void* CopyToAllocation(const std::vector<uint8_t>& output, MemoryLabel label, size_t& outSize);

private:
    struct Block
    {
        int64_t position;
        int64_t cursor;
        const void* source;
        int64_t size;
    };
    void Grow(size_t size, uint8_t fill);

    int m_TransferFlags;
    void* m_UserData = nullptr;
    std::vector<uint8_t>& m_Output;
    int m_BuildTarget;
    bool m_NewBlock = true;
    bool m_Reuse = false;
    bool m_WideOffsets;
    bool m_Swap;
    std::vector<Block> m_Stack;
};
