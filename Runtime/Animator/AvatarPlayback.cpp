/*
 * Frees the snapshots in the frame list through the playback's own allocator, in Clear and so also
 * at destruction.
 */
#include "Runtime/Animator/AvatarPlayback.h"

AvatarPlayback::AvatarPlayback(MemoryLabel label) : m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
    std::vector<PlaybackFrame>().swap(m_Frames);
}

void AvatarPlayback::Clear()
{
    for (PlaybackFrame& frame : m_Frames)
        if (frame.snapshot != nullptr)
            m_Allocator.Deallocate(frame.snapshot);
    m_Frames.clear();
}
