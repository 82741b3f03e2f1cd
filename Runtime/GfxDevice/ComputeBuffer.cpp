#include "Runtime/GfxDevice/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The list's head, linked to itself while no buffer lives; set up before any code runs.
struct ComputeBufferList
{
    constexpr ComputeBufferList() : head{&head, &head} {}
    // At exit the buffers still alive are unlinked, so that none points at the gone head.
    ~ComputeBufferList()
    {
        ComputeBufferLink* node = head.next;
        while (node != &head)
        {
            ComputeBufferLink* next = node->next;
            node->previous = node->next = nullptr;
            node = next;
        }
        head.previous = head.next = &head;
    }
    ComputeBufferLink head;
};

constinit ComputeBufferList s_ComputeBuffers;

void Unlink(ComputeBufferLink& link)
{
    if (link.next == nullptr)
        return;
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.previous = link.next = nullptr;
}
} // namespace

ComputeBuffer::ComputeBuffer()
{
    ComputeBufferLink& head = s_ComputeBuffers.head;
    link.previous = head.previous;
    link.next = &head;
    head.previous->next = &link;
    head.previous = &link;
}

ComputeBuffer::~ComputeBuffer() { Unlink(link); }

void DestroyComputeBuffer(ComputeBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Unlink(buffer->link);
    // Identifier 0 was never handed out: there is no device buffer to release.
    if (GfxDevice* device = CurrentGfxDevice(); device != nullptr && buffer->id != 0)
    {
        device->DestroyComputeBuffer(buffer->id);
        device->FreeComputeBufferID(buffer->id);
    }
    buffer->id = 0;
    delete buffer;
}

size_t GetLiveComputeBufferCount()
{
    size_t count = 0;
    for (const ComputeBufferLink* node = s_ComputeBuffers.head.next; node != &s_ComputeBuffers.head;
         node = node->next)
        ++count;
    return count;
}
