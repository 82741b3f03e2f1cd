#pragma once
// Constant data of every Metal draw: per draw a 64-byte-aligned chunk of a persistent buffer
// with one region per program kind; four buffers rotate per frame, and a buffer the GPU may
// still read is replaced rather than waited for. A finished chunk is copied forward, so a
// following draw with the same programs rewrites only what changed.
#include <atomic>
#include <cstdint>

#include "platform/metal/Metal.h"

class MetalConstantBufferRing
{
public:
    enum
    {
        kBufferSize = 0x80000,
        kBufferCount = 4,
        kProgramKinds = 6,
    };

    void BeginFrame(int frame);
    void SetCompletedFrame(int frame) { m_CompletedFrame.store(frame, std::memory_order_release); }
    void BeginLayout();
    void ReserveRegion(int kind, int size);
    void AllocateChunk();
    void Bind(int kind, mtl::RenderCommandEncoder& encoder) const;
    void FinishChunk();
    void Release();

    // Where the constants of a program kind lie in the current chunk (null before a buffer).
    uint8_t* RegionAddress(int kind) const;
    int GetChunkOffset() const { return m_ChunkOffset; }
    int GetChunkSize() const { return m_ChunkSize; }
    int GetRegionOffset(int kind) const { return m_RegionOffsets[kind]; }
    int GetBufferIndex() const { return m_BufferIndex; }
    int GetFrame() const { return m_Frame; }
    int GetCompletedFrame() const { return m_CompletedFrame.load(std::memory_order_acquire); }
    int GetBufferFrame(int index) const { return m_BufferFrames[index]; }
    const mtl::BufferRef& GetBuffer(int index) const { return m_Buffers[index]; }
    const mtl::BufferRef& GetCurrentBuffer() const { return m_Buffers[m_BufferIndex]; }

private:
    // Takes the next slot; a chunk larger than a standard buffer gets a buffer of its size.
    void NextBuffer(int needed);
    int CurrentLength() const;

    int32_t m_ChunkOffset = 0;
    int32_t m_RegionOffsets[kProgramKinds] = {};
    int32_t m_ChunkSize = 0;
    mtl::BufferRef m_Buffers[kBufferCount];
    uint8_t* m_Contents = nullptr;
    int32_t m_BufferIndex = 0;
    int32_t m_Frame = 0;
    std::atomic<int32_t> m_CompletedFrame{0};
    int32_t m_BufferFrames[kBufferCount] = {};
};
