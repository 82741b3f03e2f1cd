// GfxDeviceClient: render surfaces, textures, frames and synchronisation with the worker,
// vertex buffers, batching, skinning, immediate mode, read-back, statistics and compute.
#include <algorithm>
#include <cstring>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "base/FormatString.h"
#include "base/Logging.h"

// Turns graphics calls into commands for a worker, or runs them directly on the real device while
// m_Serializing is off. CLIENT_FORWARD makes that choice and returns from the calling method, so
// work needed in both modes has to stand above it, and a missing real device turns the call into a
// no-op. The recorded path writes a command id, then its arguments in a fixed order, then calls
// Submit or WaitForReply where work should start or an answer is needed. Surfaces and compute
// programs are handed out as client records that travel by address. Skinning and fence calls
// switch to m_Buffers[0] and then restore the current stream.
#define CLIENT_FORWARD(call)                                                                                            \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!m_Serializing)                                                                                            \
        {                                                                                                              \
            if (m_RealDevice)                                                                                          \
                m_RealDevice->call;                                                                                    \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

// ---- render surfaces ----

RenderSurfaceHandle GfxDeviceClient::RealSurface(RenderSurfaceBase* surface, bool depth) const
{
    // Handles given out by this class point at ClientRenderSurface records, which the real device
    // does not understand, so direct calls translate them here. A null record, or one without a
    // valid real handle, falls through to the back buffer, and depth picks which of its two
    // surfaces is returned.
    const ClientRenderSurface* record = static_cast<const ClientRenderSurface*>(surface);
    if (record && record->real.IsValid())
        return record->real;
    // Without a real device there is no back buffer to ask for, so the answer is an empty handle.
    if (!m_RealDevice)
        return RenderSurfaceHandle();
    return depth ? m_RealDevice->GetBackBufferDepthSurface() : m_RealDevice->GetBackBufferColorSurface();
}

// Changes client-side marks only and writes no command. Empty colour slots and a missing depth
// surface are skipped, so it may be called with nothing bound.
void GfxDeviceClient::MarkActiveSurfaces(int mark, bool colors, bool depth)
{
    if (colors)
        for (ClientRenderSurface* s : m_ActiveColors)
            if (s)
                s->usageMark = mark;
    if (depth && m_ActiveDepth)
        m_ActiveDepth->usageMark = mark;
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int depth, int dimension, int format, uint32_t flags)
{
    // The record exists before the real surface does. Its address is the handle the caller gets at
    // once, and in serialized mode the same address travels in the command, so later commands can
    // name the surface without waiting for the worker to create it.
    ClientRenderSurface* record = new ClientRenderSurface;
    record->width = width;
    record->height = height;
    record->samples = 1;
    record->colorFormat = format;
    if (!m_Serializing)
    {
        // In direct mode the real handle is filled in before returning. Without a real device it
        // stays empty, and RealSurface then resolves the record to the back buffer.
        if (m_RealDevice)
            record->real = m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension,
                                                                  format, flags);
        return RenderSurfaceHandle(record);
    }
    WriteCommand(kGfxCmd_CreateRenderColorSurface);
    // The record address goes ahead of the parameters, so the reader has the record in hand before
    // it learns what to create. On this side record->real is still unset when the method returns.
    Write<void*>(record);
    Write(gfxrec::CreateColorSurface{texture, width, height, samples, depth, dimension, format, flags, 0});
    return RenderSurfaceHandle(record);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t flags)
{
    // Follows the same scheme as CreateRenderColorSurface, with the format kept in depthFormat
    // instead of colorFormat. The size stored here is what SetRenderTargetsImpl later compares
    // with the colour surface.
    ClientRenderSurface* record = new ClientRenderSurface;
    record->width = width;
    record->height = height;
    record->samples = 1;
    record->depthFormat = depthFormat;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            record->real = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension,
                                                                  depthFormat, flags);
        return RenderSurfaceHandle(record);
    }
    WriteCommand(kGfxCmd_CreateRenderDepthSurface);
    Write<void*>(record);
    Write(gfxrec::CreateDepthSurface{texture, width, height, samples, dimension, depthFormat, flags});
    return RenderSurfaceHandle(record);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface.object);
    if (record == nullptr)
        return;
    // The caller's handle is cleared first, so a second call with the same variable stops at the
    // null check above.
    surface.object = nullptr;
    // The active slots hold raw record pointers. They are emptied before the record can be freed,
    // otherwise the next MarkActiveSurfaces or SetRenderTargetsImpl would write through a dangling
    // pointer.
    for (ClientRenderSurface*& active : m_ActiveColors)
        if (active == record)
            active = nullptr;
    if (m_ActiveDepth == record)
        m_ActiveDepth = nullptr;
    if (!m_Serializing)
    {
        if (m_RealDevice && record->real.IsValid())
            m_RealDevice->DestroyRenderSurface(record->real);
        delete record;
        return;
    }
    // Commands already in the stream may still name this record, so it is not deleted here when a
    // writer exists. Its ownership goes along with the destroy command, which is read after them.
    WriteCommand(kGfxCmd_DestroyRenderSurface);
    Write<void*>(record);
    if (Writer() == nullptr)
        delete record; // nothing will read the record: free it here
}

// Common body of both public variants. It updates the client's view of the active targets first,
// then binds on the real device or records the command. The flags value reaches the device or the
// stream only when withFlags is set, because the two commands have different lengths.
void GfxDeviceClient::SetRenderTargetsImpl(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, int face, bool withFlags, uint32_t flags)
{
    // Keeps the loops below inside the fixed-size arrays: a negative count becomes 0 and unbinds
    // the colour slots, and a count above kMaxColorTargets is cut down to it.
    count = std::clamp(count, 0, static_cast<int>(kMaxColorTargets));
    ClientRenderSurface* newDepth = static_cast<ClientRenderSurface*>(depth.object);
    // Has to run before the active slots are overwritten, since it looks at the outgoing surfaces.
    // With count 1, slots 1 and up are examined, and a surface there is re-marked if its mark is
    // not 0. Depth is re-marked only when it is really being replaced, so binding the same depth
    // surface again keeps its mark.
    if (StatsGathering())
    {
        for (int i = count; i < kMaxColorTargets; ++i)
            if (m_ActiveColors[i] && m_ActiveColors[i]->usageMark != 0)
                m_ActiveColors[i]->usageMark = kSurfaceUsageLeftWithContents;
        if (m_ActiveDepth && m_ActiveDepth != newDepth && m_ActiveDepth->usageMark != 0)
            m_ActiveDepth->usageMark = kSurfaceUsageLeftWithContents;
    }
    // Slots from count upward are set to null, so nothing from an earlier, larger set of targets
    // stays active.
    for (int i = 0; i < kMaxColorTargets; ++i)
        m_ActiveColors[i] = i < count ? static_cast<ClientRenderSurface*>(colors[i].object) : nullptr;
    m_ActiveDepth = newDepth;
    // A size mismatch is reported but does not stop the bind. The back buffer is exempt, and the
    // check needs both a colour surface in slot 0 and a depth surface.
    ClientRenderSurface* color0 = m_ActiveColors[0];
    if (color0 && !color0->backBuffer && newDepth &&
        (color0->width != newDepth->width || color0->height != newDepth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (!m_Serializing)
    {
        if (!m_RealDevice)
            return;
        // Only the first count entries are translated. The rest stay default handles, and count
        // tells the device how many to look at.
        RenderSurfaceHandle real[kMaxColorTargets];
        for (int i = 0; i < count; ++i)
            real[i] = RealSurface(m_ActiveColors[i], false);
        const RenderSurfaceHandle realDepth = RealSurface(newDepth, true);
        if (withFlags)
            m_RealDevice->SetRenderTargetsWithFlags(count, real, realDepth, mipLevel, face, flags);
        else
            m_RealDevice->SetRenderTargets(count, real, realDepth, mipLevel, face);
        return;
    }
    WriteCommand(withFlags ? kGfxCmd_SetRenderTargetsWithFlags : kGfxCmd_SetRenderTargets);
    gfxrec::SetRenderTargets rec{};
    // The record has a fixed size, so all slots are written, with null beyond count. These are
    // client record addresses rather than real handles, because the real ones may not exist yet on
    // this side.
    for (int i = 0; i < kMaxColorTargets; ++i)
        rec.colors[i] = m_ActiveColors[i];
    rec.depth = newDepth;
    rec.count = count;
    rec.mipLevel = mipLevel;
    rec.face = face;
    Write(rec);
    // Follows the record only for the flags variant. The command id chosen above tells the reader
    // whether these four bytes are present, so the two tests of withFlags must agree.
    if (withFlags)
        Write<uint32_t>(flags);
    Submit();
}

void GfxDeviceClient::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, int face)
{
    SetRenderTargetsImpl(count, colors, depth, mipLevel, face, false, 0);
}

void GfxDeviceClient::SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors,
                                                RenderSurfaceHandle depth, int mipLevel, int face, uint32_t flags)
{
    SetRenderTargetsImpl(count, colors, depth, mipLevel, face, true, flags);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // Direct mode translates both handles through RealSurface, so a null source or destination
    // stands for the back buffer colour surface. The recorded form sends the untranslated record
    // addresses, null included.
    CLIENT_FORWARD(ResolveColorSurface(RealSurface(source.object, false), RealSurface(destination.object, false)));
    WriteCommand(kGfxCmd_ResolveColorSurface);
    Write<void*>(source.object);
    Write<void*>(destination.object);
}

void GfxDeviceClient::RefreshSurfaceFlags(RenderSurfaceHandle& surface)
{
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface.object);
    if (record == nullptr)
        return;
    // Cleared before the mode test, so the client's usage mark is reset in direct mode as well as
    // when a command is written.
    record->usageMark = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        if (m_RealDevice && record->real.IsValid())
            m_RealDevice->RefreshSurfaceFlags(record->real);
        return;
    }
    WriteCommand(kGfxCmd_RefreshSurfaceFlags);
    Write<void*>(record);
}

// Resets the marks of the bound surfaces and nothing else: no command is written and the real
// device is not told. After this, SetRenderTargetsImpl sees them as surfaces without tracked
// contents.
void GfxDeviceClient::DiscardActiveRenderTargets()
{
    MarkActiveSurfaces(kSurfaceUsageNone, true, true);
}

// Like DiscardActiveRenderTargets, but for a single surface, which need not be bound. A null
// handle is ignored.
void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface.object))
        record->usageMark = kSurfaceUsageNone;
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    CLIENT_FORWARD(ResolveDepthIntoTexture(RealSurface(color.object, false), RealSurface(depth.object, true)));
    WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    Write(gfxrec::SurfacePair{color.object, depth.object});
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // Out-of-range indices give an empty handle, the same answer as for a slot with nothing bound,
    // so callers cannot tell the two apart.
    if (index < 0 || index >= kMaxColorTargets)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveColors[index]);
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    // Asks the real device from the calling thread without going through the stream. The base
    // class answers when there is no real device.
    return m_RealDevice ? m_RealDevice->IsRenderTargetSizeSupported(width, height)
                        : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    CLIENT_FORWARD(SetSurfaceFlags(RealSurface(surface.object, false), flags, keepFlags));
    WriteCommand(kGfxCmd_SetSurfaceFlags);
    Write(gfxrec::SurfaceFlags{surface.object, flags, keepFlags});
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    // The format depends on what is bound only on the OpenGL ES 2.0 renderer. Elsewhere, and
    // without a real device, the answer is 0.
    if (!m_RealDevice || m_RealDevice->GetRenderer() != kGfxRendererOpenGLES20)
        return 0;
    // The client's own active targets: the real device's lag behind on the worker.
    const ClientRenderSurface* color = m_ActiveColors[0];
    // Passes -1 when no colour target is bound or the back buffer is, as neither has a colorFormat
    // to match. Otherwise the bound surface's format is handed over.
    return m_RealDevice->DefaultRenderTextureFormatFor(color && !color->backBuffer ? color->colorFormat : -1);
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    constexpr int kRTFormatARGBHalf = 2;
    if (!m_RealDevice || m_RealDevice->GetRenderer() != kGfxRendererOpenGLES20)
        return kRTFormatARGBHalf;
    // Tests whether the half-float format can be used by asking for a default while claiming it is
    // bound. Getting 2 back means it is accepted; any other answer makes the method fall back to
    // the ordinary default format.
    const bool halfUsable = m_RealDevice->DefaultRenderTextureFormatFor(kRTFormatARGBHalf) == kRTFormatARGBHalf;
    return halfUsable ? kRTFormatARGBHalf : GetDefaultRenderTextureFormat();
}

// ---- textures ----

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                      int usageMode, int colorSpace)
{
    CLIENT_FORWARD(UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                   skipMipLevels, usageMode, colorSpace));
    // Stands after the forward, so it applies only when the upload is being recorded.
    MarkNotReplayable();
    // The size written to the record must equal the length of the data block behind it, or the
    // reader would lose its place in the stream. Null data or a negative dataSize both become 0:
    // data null with dataSize 4096 records 0 bytes.
    const int size = data ? std::max(dataSize, 0) : 0;
    WriteCommand(kGfxCmd_UploadTexture2D);
    Write(gfxrec::Upload2D{texture, dimension, size, width, height, format, mipCount, uploadFlags, skipMipLevels,
                           usageMode, colorSpace});
    // The pixels are handed to the stream after the record that gives their length, so the record
    // has to be written first.
    WriteDataBlock(data, static_cast<uint32_t>(size));
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, int format, int colorSpace)
{
    CLIENT_FORWARD(UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
    MarkNotReplayable();
    // Same rule as in UploadTexture2D: the recorded size and the length of the block are one
    // value, which is 0 for null data or a negative size.
    const int size = data ? std::max(dataSize, 0) : 0;
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    Write(gfxrec::UploadSub2D{texture, size, mipLevel, x, y, width, height, format, colorSpace});
    WriteDataBlock(data, static_cast<uint32_t>(size));
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    CLIENT_FORWARD(UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
                                     colorSpace));
    MarkNotReplayable();
    const int bytes = data ? std::max(dataSize, 0) : 0;
    WriteCommand(kGfxCmd_UploadTextureCube);
    // This record type is shared with UploadTexture3D, but the positions mean different things.
    // Here the fifth value is the format and the eighth is colorSpace, whereas the 3D upload puts
    // the depth fifth and its flags eighth. The command id decides how the values are read, so a
    // change of field order affects both.
    Write(gfxrec::UploadCubeOr3D{texture, bytes, faceDataSize, size, format, mipCount,
                                 static_cast<int32_t>(uploadFlags), colorSpace, 0});
    WriteDataBlock(data, static_cast<uint32_t>(bytes));
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t uploadFlags)
{
    CLIENT_FORWARD(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
    MarkNotReplayable();
    const int bytes = data ? std::max(dataSize, 0) : 0;
    WriteCommand(kGfxCmd_UploadTexture3D);
    // Uses the shared layout with width, height and depth in positions three to five, which moves
    // format, mipCount and the flags one place later than in UploadTextureCube.
    Write(gfxrec::UploadCubeOr3D{texture, bytes, width, height, depth, format, mipCount,
                                 static_cast<int32_t>(uploadFlags), 0});
    WriteDataBlock(data, static_cast<uint32_t>(bytes));
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    CLIENT_FORWARD(DeleteTexture(texture));
    // Recorded in stream order, so draws and uploads written earlier in the same stream reach the
    // texture before it is deleted. No Submit is requested here.
    WriteCommand(kGfxCmd_DeleteTexture);
    Write<uint64_t>(texture);
}

uint64_t GfxDeviceClient::ReservedTextureQuery(TextureID texture, int a, int b, int c, int d, int e)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ReservedTextureQuery(texture, a, b, c, d, e) : 0;
    MarkNotReplayable();
    // The reply lives on this stack frame and its address travels in the record, so the method
    // must stay here until WaitForReply returns. Both halves start at 1: if nothing is written to
    // them, the result is 0x100000001.
    int32_t reply[2] = {1, 1};
    WriteCommand(kGfxCmd_QueryTexture);
    Write(gfxrec::QueryTexture{texture, a, b, c, d, e, 0, reply});
    Submit();
    WaitForReply();
    uint64_t value = 0;
    // Joins the two 32-bit halves into one 64-bit value by copying bytes, which avoids reading the
    // array through a pointer of another type. Which half becomes the low one follows the byte
    // order of the machine.
    std::memcpy(&value, reply, sizeof(value));
    return value;
}

void GfxDeviceClient::ReservedTextureUpdate(TextureID texture, int b, int c, int d, const void* data, int dataSize,
                                            int last)
{
    CLIENT_FORWARD(ReservedTextureUpdate(texture, b, c, d, data, dataSize, last));
    MarkNotReplayable();
    const int size = data ? std::max(dataSize, 0) : 0;
    WriteCommand(kGfxCmd_UploadTextureBytes);
    Write(gfxrec::TextureBytes{texture, b, c, d, size, last, 0});
    // Unlike the other uploads, no data block is written at all when the size is 0. The reader has
    // to use the size in the record to know whether a block follows.
    if (size)
        WriteDataBlock(data, static_cast<uint32_t>(size));
}

intptr_t GfxDeviceClient::WrapNativeTexture(intptr_t nativeTexture)
{
    // This call needs its result immediately, so it takes the context and calls the real device
    // from this thread instead of recording a command. The answer is stored before ReleaseContext
    // so that the device is used only while the context is held. Without a real device the native
    // value comes back unchanged.
    AcquireContext();
    const intptr_t answer = m_RealDevice ? m_RealDevice->WrapNativeTexture(nativeTexture) : nativeTexture;
    ReleaseContext();
    return answer;
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    // Goes to the real device under the context, as in WrapNativeTexture, rather than through the
    // stream. Acquire and release stay paired when there is no real device.
    AcquireContext();
    if (m_RealDevice)
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
    ReleaseContext();
}

void* GfxDeviceClient::GetNativeDevice()
{
    // The context is released again before the pointer is returned, so the caller uses it without
    // the context being held on its behalf.
    AcquireContext();
    void* answer = m_RealDevice ? m_RealDevice->GetNativeDevice() : nullptr;
    ReleaseContext();
    return answer;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    // The lookup is done with the context held, and null is returned if there is no real device.
    AcquireContext();
    void* answer = m_RealDevice ? m_RealDevice->GetNativeTexturePointer(texture) : nullptr;
    ReleaseContext();
    return answer;
}

uint32_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    // Same pattern as GetNativeTexturePointer, with 0 as the answer when there is no real device.
    AcquireContext();
    const uint32_t answer = m_RealDevice ? m_RealDevice->GetNativeTextureID(texture) : 0;
    ReleaseContext();
    return answer;
}

// ---- frames, presents, fences ----

bool GfxDeviceClient::PresentsAfterRendering() const
{
    return m_RealDevice ? m_RealDevice->PresentsAfterRendering() : true;
}

void GfxDeviceClient::BeginFrame()
{
    // Set above the forward so that direct mode also remembers an open frame. EndFrame and
    // HandleInvalidState depend on this flag in both modes.
    m_InsideFrame = true;
    CLIENT_FORWARD(BeginFrame());
    // Keeps the client from running further ahead of a threaded worker: if a present was recorded
    // since the last BeginFrame, it waits here for the worker's event. One wait is made however
    // many presents were recorded, and PresentFrameOnSurface flags only the first of them to
    // match.
    if (m_PresentPending && m_Worker && m_Worker->IsThreaded())
        m_Worker->WaitForEvent();
    m_PresentPending = false;
    WriteCommand(kGfxCmd_BeginFrame);
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without an open frame is dropped, so an unbalanced or repeated call sends
    // nothing to the worker or the device.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    CLIENT_FORWARD(EndFrame());
    WriteCommand(kGfxCmd_EndFrame);
}

void GfxDeviceClient::PresentFrameOnSurface(RenderSurfaceHandle surface)
{
    // Once presented, the back buffer has no contents worth tracking, so its marks are cleared in
    // both modes before the direct path can return.
    m_BackColor->usageMark = kSurfaceUsageNone;
    m_BackDepth->usageMark = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        if (m_RealDevice)
            m_RealDevice->PresentFrame();
        return;
    }
    // The old value is read before the flag is set, because the command carries whether this is
    // the first present since BeginFrame cleared it. Three presents in a row record 1, 0, 0, which
    // fits the single wait in BeginFrame.
    const bool before = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    WriteCommand(kGfxCmd_PresentFrame);
    Write(gfxrec::Present{static_cast<uint8_t>(before ? 0 : 1), static_cast<uint8_t>(surface.IsValid() ? 1 : 0),
                          {0, 0}, static_cast<int32_t>(m_PresentCount)});
    // The description is optional, and the second byte of the Present record announces it. Both
    // must use the same test, or the reader would take the next command for a description.
    if (surface.IsValid())
    {
        gfxrec::SurfaceDescription description{};
        description.surface = surface.object;
        Write(description);
    }
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    // A failed worker makes the state invalid whatever the device reports. With neither a failed
    // worker nor a real device, the state counts as valid.
    if (m_Worker && m_Worker->HasFailed())
        return false;
    return m_RealDevice ? m_RealDevice->IsValidState() : true;
}

// Recovers from a lost device. It drops buffer names and reloads render textures, closes an open
// frame, lets the real device recover while the context is held, and reopens the frame. Returns
// true when the state is usable, which includes the case where nothing was wrong.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // A worker stopped on a malformed stream cannot be brought back.
    if (m_Worker && m_Worker->HasFailed())
        return false;
    // On these renderers the buffer objects belong to the lost context, so their names must be
    // forgotten rather than deleted. The list is circular: the walk ends on coming back to the
    // head, and also on a null link.
    if (m_Renderer == kGfxRendererOpenGLES20 || m_Renderer == kGfxRendererOpenGLES2xReserved)
    {
        VBO& head = GetVBOListHead();
        for (VBO* v = head.m_ListNext; v && v != &head; v = v->m_ListNext)
            v->ForgetBufferObjects();
    }
    ReloadEngineResources(kReloadRenderTextures);
    // Saved first because EndFrame clears m_InsideFrame. The frame is closed before the context is
    // taken and reopened only if recovery worked, so after a failure the client is left outside
    // any frame.
    const bool frameBegun = m_InsideFrame;
    if (frameBegun)
        EndFrame();
    AcquireContext();
    const bool answer = m_RealDevice ? m_RealDevice->HandleInvalidState() : true;
    ReleaseContext();
    if (frameBegun && answer)
        BeginFrame();
    return answer;
}

void GfxDeviceClient::FinishRendering()
{
    CLIENT_FORWARD(FinishRendering());
    WriteCommand(kGfxCmd_FinishRendering);
    // The command has to be submitted before waiting, otherwise the worker might not see the
    // request that this thread is blocked on.
    Submit();
    WaitForReply();
}

// Places a marker in the main stream and returns its number. When WaitOnCPUFence returns for that
// number, the worker has passed the commands written to that stream before the marker. Without a
// threaded local worker there is nothing to wait for, and 0 is returned.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded || m_Remote)
        return 0;
    // The fence must land in the main stream even if another stream is current, so the current one
    // is swapped out and put back afterwards.
    ThreadedStreamBuffer* saved = m_CurrentStream;
    m_CurrentStream = &m_Buffers[0].stream;
    WriteCommand(kGfxCmd_InsertCPUFence);
    Submit();
    m_CurrentStream = saved;
    // The counter must go up exactly once per fence command written, since the command itself
    // carries no number. With the counter at 7 this returns 8.
    return ++m_FenceCounter;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded || m_Remote)
        return 0;
    // Gives the number that the next InsertCPUFence will return, without inserting anything. With
    // the counter at 7 both give 8, but waiting on 8 is refused until the fence has really been
    // inserted.
    return m_FenceCounter + 1;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Remote || !m_Worker)
        return;
    // The difference is taken as a signed number so that the comparison survives wrap-around. With
    // the counter at 5, fence 6 gives 1 and is refused, as waiting for a fence not yet inserted
    // would not end. With the counter at 2 after wrapping, fence 0xFFFFFFFF gives -3 and is
    // accepted as older.
    if (static_cast<int32_t>(fence - m_FenceCounter) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::ReservedSyncCall(uint64_t argument)
{
    CLIENT_FORWARD(ReservedSyncCall(argument));
    WriteCommand(kGfxCmd_BlockingCall);
    Write<uint64_t>(argument);
    // Submitting and then waiting makes this call synchronous: the caller goes on only after
    // WaitForReply returns.
    Submit();
    WaitForReply();
}

// ---- immediate mode ----

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    CLIENT_FORWARD(ImmediateVertex(x, y, z));
    // The vertex is recorded after any normal, colour or texture coordinate calls made before it,
    // and that order is what ties those attributes to it. Unlike them, it also submits.
    WriteCommand(kGfxCmd_ImmediateVertex);
    Write(gfxrec::Vec3{x, y, z});
    Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    CLIENT_FORWARD(ImmediateNormal(x, y, z));
    WriteCommand(kGfxCmd_ImmediateNormal);
    // No Submit here or in the colour and texture coordinate calls: the attribute has no effect
    // until a vertex uses it, and ImmediateVertex submits.
    Write(gfxrec::Vec3{x, y, z});
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    CLIENT_FORWARD(ImmediateColor(r, g, b, a));
    WriteCommand(kGfxCmd_ImmediateColor);
    // Written as an array of four floats, so the whole colour goes into the stream as one value in
    // r, g, b, a order.
    float value[4] = {r, g, b, a};
    Write(value);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    CLIENT_FORWARD(ImmediateTexCoordAll(x, y, z));
    WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    Write(gfxrec::Vec3{x, y, z});
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    CLIENT_FORWARD(ImmediateTexCoord(unit, x, y, z));
    WriteCommand(kGfxCmd_ImmediateTexCoord);
    Write(gfxrec::TexCoordUnit{unit, x, y, z});
}

void GfxDeviceClient::ImmediateBegin(int primitiveType)
{
    CLIENT_FORWARD(ImmediateBegin(primitiveType));
    WriteCommand(kGfxCmd_ImmediateBegin);
    Write<int32_t>(primitiveType);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // Stands above the forward because the bound surfaces count as drawn in both modes.
    // ImmediateEnd is treated as the draw, so begin and vertex calls do not mark anything.
    PrepareForDraw();
    CLIENT_FORWARD(ImmediateEnd());
    WriteCommand(kGfxCmd_ImmediateEnd);
    Submit();
}

// ---- read-back ----

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32) : false;
    // Starts at 0 so that an unwritten reply reads as failure. The worker gets the address of this
    // local, which is why the method waits before it leaves.
    gfxrec::CaptureReply reply{0};
    WriteCommand(kGfxCmd_CaptureScreenshot);
    Write(gfxrec::Screenshot{left, bottom, width, height, rgba32, &reply});
    Submit();
    // If the wait itself fails the reply is not looked at, and the caller gets false.
    if (!WaitForReply())
        return false;
    return reply.value != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY) : false;
    gfxrec::CaptureReply reply{0};
    WriteCommand(kGfxCmd_ReadbackImage);
    // Both the image and the reply are passed by address, so the blocking wait below also protects
    // the caller's image object from being changed or destroyed while the worker writes to it.
    Write(gfxrec::Readback{&image, left, bottom, width, height, destX, destY, &reply});
    Submit();
    if (!WaitForReply())
        return false;
    return reply.value != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serializing)
    {
        if (m_RealDevice)
        {
            // Takes the real handles straight from the records instead of calling RealSurface. A
            // null colour or depth must stay an empty handle here, where RealSurface would replace
            // it with the back buffer.
            const ClientRenderSurface* c = static_cast<const ClientRenderSurface*>(color.object);
            const ClientRenderSurface* d = static_cast<const ClientRenderSurface*>(depth.object);
            m_RealDevice->GrabIntoRenderTexture(c ? c->real : RenderSurfaceHandle(), d ? d->real : RenderSurfaceHandle(),
                                                x, y, width, height);
        }
        return;
    }
    WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    Write(gfxrec::Grab{color.object, depth.object, x, y, width, height});
    Submit();
}

// Marks the bound targets as drawn while statistics are being gathered. SetRenderTargetsImpl later
// finds these marks and changes them when such a surface is unbound, and the discard and present
// calls clear them.
void GfxDeviceClient::PrepareForDraw()
{
    if (StatsGathering())
        MarkActiveSurfaces(kSurfaceUsageDrawn, true, true);
}

// ---- statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    // The client keeps its own counters beside those of the real device, so both sets are reset:
    // this one here, the other through the forward or the command.
    m_Stats.ResetCounters();
    CLIENT_FORWARD(ResetFrameStats());
    WriteCommand(kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    m_BackColor->usageMark = kSurfaceUsageNone;
    m_BackDepth->usageMark = kSurfaceUsageNone;
    m_Stats.BeginMeasure(GetMonotonicSeconds());
    // Remembers the stream's accumulated write wait so that EndFrameStats can work out how much
    // was added during the frame. Without a stream it is 0.
    m_WriteWaitAtStatsBegin = m_CurrentStream ? m_CurrentStream->GetWriteWaitTime() : 0.0;
    CLIENT_FORWARD(BeginFrameStats());
    WriteCommand(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    // The client measures the frame's render time; the ring waits inside it are taken out below.
    m_Stats.EndMeasure(GetMonotonicSeconds(), true);
    CLIENT_FORWARD(EndFrameStats());
    // The wait time is a running total, so only the growth since BeginFrameStats is removed. With
    // 0.120 at the start and 0.125 at the end, 0.005 is taken off the render time. It must follow
    // EndMeasure, which produces the time being corrected.
    if (m_CurrentStream)
        m_Stats.SubtractRenderTime(static_cast<float>(m_CurrentStream->GetWriteWaitTime() - m_WriteWaitAtStatsBegin));
    WriteCommand(kGfxCmd_EndFrameStats);
}

// Takes a snapshot that RestoreFrameStats can bring back. The returned reference is to
// m_SavedStats, so its contents change with the next call. The device side is asked to do its part
// too, but its result is not used here.
GfxDeviceStats& GfxDeviceClient::GetFrameStats()
{
    m_SavedStats.CopyCountersAndTiming(m_Stats);
    if (m_Serializing)
        WriteCommand(kGfxCmd_GetFrameStats);
    else if (m_RealDevice)
        m_RealDevice->GetFrameStats();
    return m_SavedStats;
}

void GfxDeviceClient::RestoreFrameStats()
{
    // Overwrites the live counters with the last snapshot, so whatever was counted in between is
    // dropped. If 40 draws were saved and 10 more followed, the count is 40 again.
    m_Stats.CopyCountersAndTiming(m_SavedStats);
    CLIENT_FORWARD(RestoreFrameStats());
    WriteCommand(kGfxCmd_RestoreFrameStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded && m_Worker && m_Worker->IsThreaded())
    {
        // Reads what the worker has available and only then records a new request. The numbers
        // obtained here therefore do not include the answer to this call's own request, and the
        // client need not wait for it.
        m_Worker->GetFrameStats(m_Stats);
        ThreadedStreamBuffer* saved = m_CurrentStream;
        m_CurrentStream = &m_Buffers[0].stream;
        WriteCommand(kGfxCmd_SynchronizeStats);
        m_CurrentStream = saved;
        return;
    }
    // Without a threaded worker the device's current counters can be copied directly.
    if (m_RealDevice)
        m_Stats.CopyCountersAndTiming(m_RealDevice->GetCurrentStats());
}

// Fetches statistics of unknown length in pieces. The client reserves a cell in the stream, the
// worker fills in a length and bytes, and a piece shorter than kGfxReadbackStatsChunk ends the
// exchange. The collected bytes are then stored as the shared device statistics.
void GfxDeviceClient::ReadbackStats()
{
    m_Readback.clear();
    ThreadedStreamBuffer* s = Writer();
    // In remote mode nothing of this program reads the stream: no reply will come, so the
    // request is not even written and the shared record stays empty.
    if (s == nullptr || m_Remote || !m_Worker || !m_Worker->IsThreaded())
    {
        StoreSharedDeviceStats(nullptr, 0);
        return;
    }
    WriteCommand(kGfxCmd_ReadbackStats);
    // The worker is told the piece size once, and the cells reserved below must be laid out to
    // match it.
    s->WriteValueType<int32_t>(kGfxReadbackStatsChunk);
    for (;;)
    {
        // A cell is a 4-byte length followed by room for one full piece, which is why the data is
        // later read from slot + 1.
        const uint32_t cell = 4 + kGfxReadbackStatsChunk;
        int32_t* slot = static_cast<int32_t*>(s->GetWriteDataPointer(cell, 4));
        if (slot == nullptr)
            break;
        // The length is set to -1, meaning not answered yet, before the cell is submitted. In the
        // opposite order the worker's answer could be overwritten and the loop below would spin
        // on.
        __atomic_store_n(slot, -1, __ATOMIC_RELEASE);
        s->SubmitWrites();
        int32_t length = -1;
        // The acquire load makes sure the bytes are read only after the length has been seen.
        // Sleeping between polls keeps this thread from using a full core.
        while ((length = __atomic_load_n(slot, __ATOMIC_ACQUIRE)) == -1)
        {
            // A failed worker will not answer, so the loop gives up. StoreSharedDeviceStats is not
            // called on this path.
            if (m_Worker->HasFailed())
                return;
            Thread::Sleep(0.0001);
        }
        // The range check stops a length outside the cell from being used for copying. A length of
        // 0 adds nothing.
        if (length > 0 && length <= kGfxReadbackStatsChunk)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(slot + 1);
            m_Readback.insert(m_Readback.end(), bytes, bytes + length);
        }
        // A full piece means more may follow. Data of exactly two pieces therefore takes three
        // cells: two full ones, then one with length 0 that ends the loop.
        if (length < kGfxReadbackStatsChunk)
            break;
    }
    StoreSharedDeviceStats(m_Readback.data(), m_Readback.size());
}

// ---- vertex buffers, batching, skinning ----

VBO* GfxDeviceClient::CreateVBO()
{
    // Callers receive a client-side wrapper rather than a VBO of the real device, which is why the
    // methods below can cast any VBO they are given back to ThreadedVBO.
    ThreadedVBO* vbo = new ThreadedVBO(*this);
    LinkVBO(*this, vbo);
    return vbo;
}

void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinked before it is deleted, so that a walk over the VBO list does not meet freed memory.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    // The client's own dynamic VBO is used while commands are being recorded or when there is no
    // real device. In direct mode the real device's one is returned, so the reference should not
    // be kept across a change of mode.
    if (m_DynamicVBO && (m_Serializing || !m_RealDevice))
        return *m_DynamicVBO;
    return m_RealDevice->GetDynamicVBO();
}

// In threaded mode the worker runs the batch with its own jobs and mapped buffers of the real
// device; a job that already carries its output memory is skinned right here instead.
void GfxDeviceClient::BeginSkinning(int maxSkinCount)
{
    if (m_Threaded && !m_Remote)
    {
        // Skinning commands go to the main stream whichever stream is current, and the previous
        // one is restored before returning. Begin, mesh and end commands thus stay together in one
        // stream in call order.
        ThreadedStreamBuffer* saved = m_CurrentStream;
        m_CurrentStream = &m_Buffers[0].stream;
        WriteCommand(kGfxCmd_BeginSkinning);
        Write<int32_t>(maxSkinCount);
        m_CurrentStream = saved;
        return;
    }
    // Without a local worker thread the base class runs the batch itself.
    GfxDevice::BeginSkinning(maxSkinCount);
}

// Takes one of three routes: record the job for the worker, skin here into memory the job already
// carries, or use the base class with the unwrapped VBO. On the two threaded routes the job's
// temporary memory is given up, so the caller must not use it afterwards.
bool GfxDeviceClient::SkinMesh(SkinMeshInfo& skin, VBO* vbo)
{
    if (m_Threaded && !m_Remote)
    {
        // Only a job without output memory and with a target VBO is sent to the worker, which then
        // supplies the destination.
        if (skin.outVertices == nullptr && vbo != nullptr)
        {
            ThreadedStreamBuffer* saved = m_CurrentStream;
            m_CurrentStream = &m_Buffers[0].stream;
            WriteCommand(kGfxCmd_SkinMesh);
            ThreadedStreamBuffer* s = Writer();
            if (s)
                if (void* p = s->GetWriteDataPointer(sizeof(SkinMeshInfo), 8))
                    std::memcpy(static_cast<void*>(p), static_cast<const void*>(&skin), sizeof(SkinMeshInfo));
            // The worker's copy owns the temporary memory from here on.
            if (s)
                skin.tempMemory = nullptr;
            else
                skin.Release();
            // The VBO's cell is sent instead of the wrapper, so the worker does not depend on the
            // client object.
            Write<void*>(static_cast<ThreadedVBO*>(vbo)->GetCell());
            Submit();
            m_CurrentStream = saved;
            return true;
        }
        // Reached with output memory set, or with neither output memory nor a VBO. In the second
        // case nothing is skinned and the result is false. Release runs either way.
        const bool done = skin.outVertices != nullptr && DeformSkinnedMesh(skin);
        skin.Release();
        return done;
    }
    // The base class works with VBOs of the real device, so the wrapper is replaced by the direct
    // VBO behind it, or by null.
    VBO* target = vbo ? static_cast<ThreadedVBO*>(vbo)->GetDirect() : nullptr;
    return GfxDevice::SkinMesh(skin, target);
}

void GfxDeviceClient::EndSkinning()
{
    if (m_Threaded && !m_Remote)
    {
        ThreadedStreamBuffer* saved = m_CurrentStream;
        m_CurrentStream = &m_Buffers[0].stream;
        WriteCommand(kGfxCmd_EndSkinning);
        // Submits the end of the batch so that the worker can see it without waiting for later
        // commands.
        Submit();
        m_CurrentStream = saved;
        return;
    }
    GfxDevice::EndSkinning();
}

// Leaves the main stream current for the rest of the operation while the context is held.
#define CLIENT_THREADED_OR_FORWARD(call)                                                                                \
    if (!m_Threaded)                                                                                                   \
    {                                                                                                                  \
        if (m_RealDevice)                                                                                              \
            m_RealDevice->call;                                                                                        \
        return;                                                                                                        \
    }                                                                                                                  \
    MainStreamWhileHeld mainStream(*this)

void GfxDeviceClient::BeginStaticBatching(const ShaderChannelBindings& bindings, int topology)
{
    // The macro tests m_Threaded and not m_Serializing, so a threaded client records batching
    // calls even while m_Serializing is off. It also declares a local object that lasts until the
    // method ends, so it has to be used as a plain statement at method level, above the first
    // write.
    CLIENT_THREADED_OR_FORWARD(BeginStaticBatching(bindings, topology));
    WriteCommand(kGfxCmd_BeginStaticBatching);
    Write(gfxrec::BeginStaticBatching{bindings, topology});
}

void GfxDeviceClient::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                      uint32_t firstIndexByte, uint32_t indexCount)
{
    CLIENT_THREADED_OR_FORWARD(StaticBatchMesh(firstVertex, vertexCount, indices, firstIndexByte, indexCount));
    WriteCommand(kGfxCmd_StaticBatchMesh);
    // Writes the indices descriptor into the record as a value, so the caller's IndexBufferData
    // object itself need not outlive the call.
    Write(gfxrec::StaticBatchMesh{firstVertex, vertexCount, indices, firstIndexByte, indexCount});
}

void GfxDeviceClient::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, uint32_t transformType,
                                        uint32_t channelMask)
{
    ThreadedVBO& tvbo = static_cast<ThreadedVBO&>(vbo);
    if (!m_Threaded)
    {
        // The device needs its own VBO, so the wrapper must have a direct one; otherwise the
        // direct path does nothing. That extra test is why the shared macro is not used here.
        if (m_RealDevice && tvbo.GetDirect())
            m_RealDevice->EndStaticBatching(*tvbo.GetDirect(), matrix, transformType, channelMask);
        return;
    }
    MainStreamWhileHeld mainStream(*this);
    WriteCommand(kGfxCmd_EndStaticBatching);
    gfxrec::EndStaticBatching rec{};
    rec.cell = tvbo.GetCell();
    // 64 bytes are the 16 floats of a 4x4 matrix. The copy lets the caller change or drop the
    // matrix right after the call.
    std::memcpy(rec.matrix, matrix.GetPtr(), 64);
    rec.transformType = transformType;
    rec.channelMask = channelMask;
    Write(rec);
    Submit();
}

void GfxDeviceClient::BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                           uint32_t maxVertices, uint32_t maxIndices, int topology)
{
    // In direct mode the macro returns from inside, so nothing below runs. In threaded mode it
    // falls through with the main stream selected.
    CLIENT_THREADED_OR_FORWARD(BeginDynamicBatching(bindings, channelMask, maxVertices, maxIndices, topology));
    WriteCommand(kGfxCmd_BeginDynamicBatching);
    // The record is zero-initialised and then filled by name, so padding or fields not set here
    // have a defined value in the stream.
    gfxrec::BeginDynamicBatching rec{};
    rec.bindings = bindings;
    rec.channelMask = channelMask;
    rec.maxVertices = maxVertices;
    rec.maxIndices = maxIndices;
    rec.topology = topology;
    Write(rec);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                       uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                       uint32_t firstIndexByte, uint32_t indexCount)
{
    CLIENT_THREADED_OR_FORWARD(
        DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, firstIndexByte, indexCount));
    WriteCommand(kGfxCmd_DynamicBatchMesh);
    gfxrec::DynamicBatchMesh rec{};
    // The matrix is copied into the record, so each mesh of the batch can be sent with the same
    // Matrix4x4f variable reused by the caller.
    std::memcpy(rec.matrix, matrix.GetPtr(), 64);
    rec.vertices = vertices;
    rec.firstVertex = firstVertex;
    rec.vertexCount = vertexCount;
    rec.indices = indices;
    rec.firstIndexByte = firstIndexByte;
    rec.indexCount = indexCount;
    Write(rec);
    Submit();
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    CLIENT_THREADED_OR_FORWARD(EndDynamicBatching(transformType));
    WriteCommand(kGfxCmd_EndDynamicBatching);
    Write<uint32_t>(transformType);
    // Submits the finished batch to the worker. The begin command does not submit by itself.
    Submit();
}

void GfxDeviceClient::DynamicBatchVertices(const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                                           const uint16_t* indices, uint32_t indexCount, uint32_t packedColor)
{
    CLIENT_THREADED_OR_FORWARD(DynamicBatchVertices(matrix, vertices, vertexCount, indices, indexCount, packedColor));
    WriteCommand(kGfxCmd_DynamicBatchVertices);
    gfxrec::DynamicBatchVertices rec{};
    std::memcpy(rec.matrix, matrix.GetPtr(), 64);
    // Only the addresses of vertices and indices are recorded, while the matrix is copied. The
    // caller must keep both arrays alive and unchanged until the worker has read them; this method
    // does not wait for that.
    rec.vertices = vertices;
    rec.vertexCount = vertexCount;
    rec.indices = indices;
    rec.indexCount = indexCount;
    rec.packedColor = packedColor;
    Write(rec);
    Submit();
}

void GfxDeviceClient::AddBatchingStats(int triangles, int vertices, int drawCalls)
{
    CLIENT_THREADED_OR_FORWARD(AddBatchingStats(triangles, vertices, drawCalls));
    WriteCommand(kGfxCmd_AddBatchingStats);
    Write(gfxrec::BatchingStats{triangles, vertices, drawCalls});
}

GPUSkinningInfo* GfxDeviceClient::CreateGPUSkinningInfo()
{
    // The real object is created at once on this thread, not through the stream. A null from the
    // device is passed on instead of an empty wrapper, so callers have to check the result.
    GPUSkinningInfo* real = m_RealDevice ? m_RealDevice->CreateGPUSkinningInfo() : nullptr;
    return real ? new ClientGPUSkinningInfo(real) : nullptr;
}

void GfxDeviceClient::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    ClientGPUSkinningInfo* wrapper = static_cast<ClientGPUSkinningInfo*>(info);
    if (wrapper == nullptr)
        return;
    MainStreamWhileHeld mainStream(*this);
    // Earlier commands in the stream may still use the real object, so in threaded mode its
    // deletion is queued behind them.
    if (m_Threaded && Writer() != nullptr)
    {
        WriteCommand(kGfxCmd_DeleteGPUSkinningInfo);
        Write<void*>(wrapper->GetReal());
        Submit();
    }
    else if (!m_Threaded && m_RealDevice)
    {
        m_RealDevice->DeleteGPUSkinningInfo(wrapper->GetReal());
    }
    // The wrapper can go at once, because recorded commands hold the real pointer or the VBO cell
    // and not the wrapper.
    delete wrapper;
}

void GfxDeviceClient::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    ClientGPUSkinningInfo* wrapper = static_cast<ClientGPUSkinningInfo*>(info);
    if (wrapper == nullptr)
        return;
    // The destination VBO is kept as a client wrapper and has to be translated for either mode:
    // into the direct VBO when forwarding, into its cell when recording. It may be null in both.
    ThreadedVBO* dest = static_cast<ThreadedVBO*>(wrapper->GetDestVBO());
    if (!m_Threaded)
    {
        if (m_RealDevice)
        {
            // The real info must have its destination set before SkinOnGPU runs, since the device
            // call gets no VBO argument of its own.
            wrapper->GetReal()->SetDestVBO(dest ? dest->GetDirect() : nullptr);
            m_RealDevice->SkinOnGPU(wrapper->GetReal(), lastThisFrame);
        }
        return;
    }
    MainStreamWhileHeld mainStream(*this);
    WriteCommand(kGfxCmd_SkinOnGPU);
    Write<void*>(wrapper->GetReal());
    Write<void*>(dest ? dest->GetCell() : nullptr);
    Write<uint8_t>(lastThisFrame ? 1 : 0);
    Submit();
}

void GfxDeviceClient::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                           bool dirty)
{
    ClientGPUSkinningInfo* wrapper = static_cast<ClientGPUSkinningInfo*>(info);
    // The null check comes before the macro because the forwarded call already dereferences
    // wrapper.
    if (wrapper == nullptr)
        return;
    CLIENT_THREADED_OR_FORWARD(UpdateSkinSourceData(wrapper->GetReal(), vertices, influences, dirty));
    WriteCommand(kGfxCmd_UpdateSkinSourceData);
    Write<void*>(wrapper->GetReal());
    Write<const void*>(vertices);
    Write<const void*>(influences);
    Write<uint8_t>(dirty ? 1 : 0);
    Submit();
    // Only the addresses travel: wait until the worker has read the data.
    WaitOnCPUFence(InsertCPUFence());
}

void GfxDeviceClient::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    ClientGPUSkinningInfo* wrapper = static_cast<ClientGPUSkinningInfo*>(info);
    if (wrapper == nullptr)
        return;
    CLIENT_THREADED_OR_FORWARD(UpdateSkinBonePoses(wrapper->GetReal(), boneCount, poses));
    // A negative count becomes 0, and then no matrices follow in the stream. The count written and
    // the number of matrices behind it must agree.
    const int count = std::max(boneCount, 0);
    WriteCommand(kGfxCmd_UpdateSkinBonePoses);
    Write<void*>(wrapper->GetReal());
    Write<int32_t>(count);
    ThreadedStreamBuffer* s = Writer();
    // The poses are copied into the stream, 64 bytes per matrix, so 3 bones take 192 bytes. For
    // that reason no fence is needed here, unlike in UpdateSkinSourceData, which sends only
    // addresses.
    if (s && count)
        if (void* p = s->GetWriteDataPointer(static_cast<uint32_t>(count) * 64, 4))
            std::memcpy(p, poses, static_cast<size_t>(count) * 64);
    Submit();
}

// ---- plug-ins, compute, stereo ----

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    CLIENT_FORWARD(IssuePluginEvent(eventID));
    WriteCommand(kGfxCmd_IssuePluginEvent);
    Write<int32_t>(eventID);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    CLIENT_FORWARD(SetComputeBufferData(buffer, data, size));
    MarkNotReplayable();
    WriteCommand(kGfxCmd_WriteComputeBuffer);
    Write<uint64_t>(buffer);
    // The length is written ahead of the bytes so that the reader knows how much streamed data
    // follows.
    Write<uint64_t>(size);
    WriteStreamed(data, static_cast<uint32_t>(size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    CLIENT_FORWARD(GetComputeBufferData(buffer, destination, size));
    WriteCommand(kGfxCmd_ReadComputeBuffer);
    Write<uint64_t>(buffer);
    Write<uint64_t>(size);
    // The address of the caller's memory is sent as an integer and the data is written there by
    // the worker. The wait below keeps the caller from reading or freeing it too early.
    Write<uint64_t>(reinterpret_cast<uintptr_t>(destination));
    Submit();
    WaitForReply();
}

void GfxDeviceClient::CopyComputeBufferCounter(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    CLIENT_FORWARD(CopyComputeBufferCounter(source, destination, offset));
    WriteCommand(kGfxCmd_CopyComputeBufferValue);
    Write<uint64_t>(source);
    Write<uint64_t>(destination);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::SetComputeTextureTarget(int index, TextureID texture)
{
    CLIENT_FORWARD(SetComputeTextureTarget(index, texture));
    WriteCommand(kGfxCmd_BindComputeTargetTexture);
    Write<int32_t>(index);
    Write<uint64_t>(texture);
}

void GfxDeviceClient::SetComputeBufferTarget(int index, ComputeBufferID buffer)
{
    CLIENT_FORWARD(SetComputeBufferTarget(index, buffer));
    WriteCommand(kGfxCmd_BindComputeTargetBuffer);
    Write<int32_t>(index);
    Write<uint64_t>(buffer);
}

void GfxDeviceClient::ClearComputeTargets()
{
    CLIENT_FORWARD(ClearComputeTargets());
    WriteCommand(kGfxCmd_UnbindComputeTargets);
}

intptr_t GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // The caller gets a client handle in both modes, even if the real program is 0. In serialized
    // mode handle->real is not yet known when this returns, so other commands must send the handle
    // and leave the lookup to the reader.
    ClientComputeProgramHandle* handle = new ClientComputeProgramHandle;
    if (!m_Serializing)
    {
        handle->real = m_RealDevice ? m_RealDevice->CreateComputeProgram(code, size) : 0;
        return reinterpret_cast<intptr_t>(handle);
    }
    MarkNotReplayable();
    WriteCommand(kGfxCmd_CreateComputeProgram);
    Write<void*>(handle);
    Write<uint64_t>(size);
    WriteStreamed(code, static_cast<uint32_t>(size));
    return reinterpret_cast<intptr_t>(handle);
}

void GfxDeviceClient::DestroyComputeProgram(intptr_t& program)
{
    ClientComputeProgramHandle* handle = reinterpret_cast<ClientComputeProgramHandle*>(program);
    if (handle == nullptr)
        return;
    // Clears the caller's variable at once, so destroying it a second time does nothing.
    program = 0;
    // With no stream to carry the command the handle is freed here, and the real program is
    // destroyed only in direct mode. Otherwise the handle must stay alive, since dispatches
    // recorded earlier still point at it.
    if (!m_Serializing || Writer() == nullptr)
    {
        if (!m_Serializing && m_RealDevice)
            m_RealDevice->DestroyComputeProgram(handle->real);
        delete handle;
        return;
    }
    WriteCommand(kGfxCmd_DestroyComputeProgram);
    Write<void*>(handle);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    CLIENT_FORWARD(CreateComputeBuffer(id, count, stride, flags));
    WriteCommand(kGfxCmd_SetupComputeBuffer);
    Write<uint64_t>(id);
    Write<uint64_t>(count);
    Write<uint64_t>(stride);
    Write<uint32_t>(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    // An id of 0 stands for no buffer and is ignored in both modes.
    if (id == 0)
        return;
    CLIENT_FORWARD(DestroyComputeBuffer(id));
    WriteCommand(kGfxCmd_DestroyComputeBuffer);
    Write<uint64_t>(id);
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* outBuffers)
{
    // Ids are handed out by the client straight away and mapped to handles, so the caller need not
    // wait for the real buffers. The real ids are filled in below in direct mode, or are left to
    // the reader of the command.
    std::vector<ClientConstantBufferHandle*> handles;
    for (int i = 0; i < count; ++i)
    {
        auto* handle = new ClientConstantBufferHandle;
        handle->size = sizes[i];
        handles.push_back(handle);
        // The id is incremented before use, so ids are consecutive within one call: if the last
        // was 4, three buffers get 5, 6 and 7.
        m_ConstantBuffers[++m_LastConstantBufferID] = handle;
        outBuffers[i] = m_LastConstantBufferID;
    }
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr || count <= 0)
            return;
        std::vector<ComputeBufferID> real(static_cast<size_t>(count), 0);
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, real.data());
        // Results are matched by position, so handles and real must keep the order of sizes.
        for (int i = 0; i < count; ++i)
            handles[static_cast<size_t>(i)]->real = real[static_cast<size_t>(i)];
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    Write<uint32_t>(static_cast<uint32_t>(std::max(count, 0)));
    // The handles follow the count in creation order. For a count of 0 or less the list is empty
    // and the count is written as 0, so the stream stays consistent.
    for (ClientConstantBufferHandle* handle : handles)
        Write<void*>(handle);
}

ClientConstantBufferHandle* GfxDeviceClient::ConstantBufferHandle(ComputeBufferID buffer) const
{
    // Unknown ids, including ones already destroyed, give null, and the callers pass that on as a
    // null handle or a real id of 0.
    auto found = m_ConstantBuffers.find(buffer);
    return found != m_ConstantBuffers.end() ? found->second : nullptr;
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers)
{
    std::vector<ClientConstantBufferHandle*> handles;
    for (int i = 0; i < count; ++i)
    {
        // Looked up before it is erased, one id at a time. If the same id appears twice, the
        // second lookup finds nothing and yields null, so its handle is not deleted twice.
        handles.push_back(ConstantBufferHandle(buffers[i]));
        m_ConstantBuffers.erase(buffers[i]);
    }
    if (!m_Serializing || Writer() == nullptr)
    {
        std::vector<ComputeBufferID> real;
        for (ClientConstantBufferHandle* handle : handles)
        {
            // A missing handle still takes a place as 0, so the array has exactly count entries
            // for the device call. The real id is read before the handle is deleted.
            real.push_back(handle != nullptr ? handle->real : 0);
            delete handle;
        }
        if (!m_Serializing && m_RealDevice != nullptr && count > 0)
            m_RealDevice->DestroyComputeConstantBuffers(count, real.data());
    }
    else
    {
        // The worker destroys the real buffers and frees the handles.
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write<uint32_t>(static_cast<uint32_t>(std::max(count, 0)));
        for (ClientConstantBufferHandle* handle : handles)
            Write<void*>(handle);
    }
    // The caller's ids are cleared in both modes, as they no longer map to anything.
    for (int i = 0; i < count; ++i)
        buffers[i] = 0;
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t mask,
                                                   size_t size, const uint8_t* data, const uint32_t* sizes,
                                                   const uint32_t* offsets, const int* bindings)
{
    if (count <= 0)
        return;
    if (!m_Serializing)
    {
        if (m_RealDevice == nullptr)
            return;
        std::vector<ComputeBufferID> real;
        for (int i = 0; i < count; ++i)
        {
            ClientConstantBufferHandle* handle = ConstantBufferHandle(buffers[i]);
            // Keeps a 0 for an unknown id instead of skipping it, because sizes, offsets and
            // bindings are matched to buffers by position.
            real.push_back(handle != nullptr ? handle->real : 0);
        }
        m_RealDevice->UpdateComputeConstantBuffers(count, real.data(), mask, size, data, sizes, offsets, bindings);
        return;
    }
    WriteCommand(kGfxCmd_WriteComputeConstantBuffers);
    Write<uint32_t>(static_cast<uint32_t>(count));
    Write<uint32_t>(mask);
    for (int i = 0; i < count; ++i)
    {
        // Sends the handle rather than handle->real, which may not have been filled in yet. An
        // unknown id is sent as null so that the number of entries still equals count.
        Write<void*>(ConstantBufferHandle(buffers[i]));
        Write<int32_t>(static_cast<int32_t>(sizes[i]));
        Write<int32_t>(static_cast<int32_t>(offsets[i]));
        Write<int32_t>(bindings[i]);
    }
    // The data shared by the entries comes last, after its total size. The offsets written above
    // were passed through unchanged.
    Write<uint64_t>(size);
    WriteStreamed(data, static_cast<uint32_t>(size));
}

void GfxDeviceClient::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureUnits,
                                             int samplerCount, const int* samplers, int bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferUnits, int rwCount,
                                             const ComputeBufferID* rwBuffers, const ComputeBufferID* rwCounters,
                                             const int* rwUnits)
{
    // The worker rejects a group of more than 16 entries as a malformed stream; cap them here.
    textureCount = std::clamp(textureCount, 0, 16);
    // The limits stand above the forward, so they hold in direct mode too. With 20 samplers the
    // first 16 are used and the last 4 are dropped; a count of -1 becomes 0.
    samplerCount = std::clamp(samplerCount, 0, 16);
    bufferCount = std::clamp(bufferCount, 0, 16);
    rwCount = std::clamp(rwCount, 0, 16);
    CLIENT_FORWARD(UpdateComputeResources(textureCount, textures, textureUnits, samplerCount, samplers, bufferCount,
                                          buffers, bufferUnits, rwCount, rwBuffers, rwCounters, rwUnits));
    WriteCommand(kGfxCmd_BindComputeResources);
    // Four groups follow in fixed order: textures, samplers, buffers, then read-write buffers.
    // Each starts with its count, and an empty group still writes a 0, since the reader has no
    // other sign of where a group ends.
    Write<uint32_t>(static_cast<uint32_t>(textureCount));
    for (int i = 0; i < textureCount; ++i)
    {
        Write<TextureID>(textures[i]);
        Write<int32_t>(textureUnits[i]);
    }
    Write<uint32_t>(static_cast<uint32_t>(samplerCount));
    for (int i = 0; i < samplerCount; ++i)
        Write<int32_t>(samplers[i]);
    Write<uint32_t>(static_cast<uint32_t>(bufferCount));
    for (int i = 0; i < bufferCount; ++i)
    {
        Write<uint64_t>(buffers[i]);
        Write<int32_t>(bufferUnits[i]);
    }
    Write<uint32_t>(static_cast<uint32_t>(rwCount));
    for (int i = 0; i < rwCount; ++i)
    {
        // Each read-write entry has three values: the buffer, its counter buffer and its unit. The
        // three arrays must therefore have at least rwCount elements.
        Write<uint64_t>(rwBuffers[i]);
        Write<uint64_t>(rwCounters[i]);
        Write<int32_t>(rwUnits[i]);
    }
}

void GfxDeviceClient::DispatchComputeProgram(intptr_t program, int x, int y, int z)
{
    ClientComputeProgramHandle* handle = reinterpret_cast<ClientComputeProgramHandle*>(program);
    if (handle == nullptr)
        return;
    // Reading handle->real is right only in direct mode, where creation has already set it. The
    // recorded form below sends the handle, so a dispatch may be written directly after the
    // program's creation.
    CLIENT_FORWARD(DispatchComputeProgram(handle->real, x, y, z));
    WriteCommand(kGfxCmd_RunComputeProgram);
    Write<void*>(handle);
    Write<int32_t>(x);
    Write<int32_t>(y);
    Write<int32_t>(z);
}

void GfxDeviceClient::DrawWithoutVertexBuffer(int topology, int vertexCount, int instanceCount)
{
    CLIENT_FORWARD(DrawWithoutVertexBuffer(topology, vertexCount, instanceCount));
    WriteCommand(kGfxCmd_IssueCountedDraw);
    Write<int32_t>(topology);
    Write<int32_t>(vertexCount);
    Write<int32_t>(instanceCount);
}

void GfxDeviceClient::DrawWithoutVertexBufferIndirect(int topology, ComputeBufferID buffer, uint32_t offset)
{
    CLIENT_FORWARD(DrawWithoutVertexBufferIndirect(topology, buffer, offset));
    WriteCommand(kGfxCmd_IssueBufferDraw);
    Write<int32_t>(topology);
    // Only the id and offset of the argument buffer are recorded. The draw counts are not known on
    // this side.
    Write<uint64_t>(buffer);
    Write<uint32_t>(offset);
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    CLIENT_FORWARD(SetStereoTarget(eye));
    WriteCommand(kGfxCmd_SetStereoTarget);
    Write<int32_t>(eye);
}

int GfxDeviceClient::SetStereoCameraParam(int value)
{
    if (!m_Serializing)
        return m_RealDevice ? m_RealDevice->SetStereoCameraParam(value) : 0;
    WriteCommand(kGfxCmd_NotifyValue);
    Write<int32_t>(value);
    Submit();
    // The recorded form does not wait for an answer, so the result is 0 whatever the device would
    // have returned. Only direct mode gives the device's own value.
    return 0;
}
