#include "Runtime/Serialize/BlobWriter.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
int64_t AlignBlobPosition(int64_t value, size_t alignment)
{
    if (alignment <= 1)
        return value;
    const int64_t a = static_cast<int64_t>(alignment);
    return (value + a - 1) / a * a;
}
}

BlobWriter::BlobWriter(std::vector<uint8_t>& output, int transferFlags, int buildTarget)
    : m_TransferFlags(transferFlags), m_Output(output), m_BuildTarget(buildTarget),
      m_WideOffsets(UsesWideOffsets(buildTarget)), m_Swap((transferFlags & kTransferSwapEndianess) != 0)
{
}

bool BlobWriter::UsesWideOffsets(int buildTarget)
{
    return buildTarget == -2 || buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25;
}

void BlobWriter::Grow(size_t size, uint8_t fill)
{
    if (size > m_Output.size())
        m_Output.resize(size, fill);
}

void BlobWriter::PushAlignedBlock(size_t size, const void* source, size_t alignment)
{
    const int64_t position = AlignBlobPosition(static_cast<int64_t>(m_Output.size()), alignment);
    m_Stack.push_back(Block{position, 0, source, static_cast<int64_t>(size)});
    Grow(static_cast<size_t>(position) + size, 0);
    m_NewBlock = false;
}

void BlobWriter::PopBlock()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

void BlobWriter::AlignCursor(size_t alignment)
{
    if (m_Stack.empty())
        return;
    Block& block = m_Stack.back();
    block.cursor = AlignBlobPosition(block.position + block.cursor, alignment) - block.position;
}

void BlobWriter::WriteOffset(int64_t position, int64_t value)
{
    if (m_WideOffsets)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        Grow(static_cast<size_t>(position) + 8, 0);
        memcpy(m_Output.data() + position, &value, 8);
        return;
    }
    int32_t narrow = static_cast<int32_t>(value);
    if (m_Swap)
        SwapEndianBytes(narrow);
    Grow(static_cast<size_t>(position) + 4, 0);
    memcpy(m_Output.data() + position, &narrow, 4);
}

void BlobWriter::BeginAlignedStruct(bool hasTarget, Placement* placement, size_t alignment)
{
    if (m_Stack.empty())
        return;
    m_NewBlock = hasTarget;
    const int64_t target = AlignBlobPosition(static_cast<int64_t>(m_Output.size()), alignment);
    Block& block = m_Stack.back();
    const int64_t field = block.position + block.cursor;
    WriteOffset(field, hasTarget ? target - field : 0);
    if (placement != nullptr)
    {
        if (hasTarget)
            *placement = Placement{field, target, static_cast<int64_t>(m_Output.size())};
        else
            *placement = Placement{kNoPlacement, kNoPlacement, kNoPlacement};
    }
    block.cursor += m_WideOffsets ? 8 : 4;
    if (TargetsRunningPlatform())
        block.cursor += 8;
}

void BlobWriter::ReuseIdenticalData(const Placement& placement, size_t alignment)
{
    if (!m_Reuse || placement.target == kNoPlacement || placement.target == 0 || alignment == 0)
        return;
    const int64_t length = static_cast<int64_t>(m_Output.size()) - placement.target;
    if (length <= 0)
        return;
    for (int64_t candidate = 0; candidate < placement.target; candidate += static_cast<int64_t>(alignment))
    {
        if (candidate + length > placement.target)
            break;
        if (memcmp(m_Output.data() + candidate, m_Output.data() + placement.target, static_cast<size_t>(length)) == 0)
        {
            WriteOffset(placement.field, candidate - placement.field);
            m_Output.resize(static_cast<size_t>(placement.size));
            return;
        }
    }
}

void* BlobWriter::CopyToAllocation(const std::vector<uint8_t>& output, MemoryLabel label, size_t& outSize)
{
    outSize = output.size();
    void* memory = AllocateWithLabel(output.empty() ? 1 : output.size(), 16, label, 0, __FILE__, __LINE__);
    if (memory != nullptr && !output.empty())
        memcpy(memory, output.data(), output.size());
    return memory;
}
