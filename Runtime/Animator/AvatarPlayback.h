#pragma once
// The frame recorder every Animator owns: a ring of snapshots of the Animator's avatar memory,
// each stamped with a time on the recording's own clock. Nothing records into it, so it stays
// empty from the Animator's construction to its destruction; its snapshots would be charged to
// the Animator's memory label.
#include <cstdint>
#include <vector>

#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Memory/MemoryLabel.h"

namespace Kelvo
{
struct AvatarMemory;
}

struct PlaybackFrame
{
    // A copy of the Animator's avatar memory, owned by the playback.
    Kelvo::AvatarMemory* snapshot = nullptr;
    float time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemoryLabel label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Frees every snapshot and empties the frame list; capacity and indices stay.
    void Clear();

    std::vector<PlaybackFrame>& GetFrames() { return m_Frames; }
    const std::vector<PlaybackFrame>& GetFrames() const { return m_Frames; }
    Kelvo::memory::Allocator& GetAllocator() { return m_Allocator; }
    int32_t GetFrameCapacity() const { return m_FrameCapacity; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetStopIndex() const { return m_StopIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }

private:
    std::vector<PlaybackFrame> m_Frames;
    // -1: no frames can be recorded.
    int32_t m_FrameCapacity = -1;
    int32_t m_StartIndex = -1;
    int32_t m_StopIndex = -1;
    int32_t m_CursorIndex = -1;
    Kelvo::memory::KelvoAllocator m_Allocator;
};
