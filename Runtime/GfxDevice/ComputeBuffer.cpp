#include "Runtime/GfxDevice/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void DestroyComputeBuffer(ComputeBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = CurrentGfxDevice(); device != nullptr && buffer->id != 0)
    {
        device->DestroyComputeBuffer(buffer->id);
        device->FreeComputeBufferID(buffer->id);
    }
    delete buffer;
}
