// GfxDeviceWorker::PerformCommand: the payload of every command id and what the worker does
// with it on the real device.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "base/FormatString.h"
#include "base/Logging.h"

// Gives the length of the block that follows a vertex update. The dispatcher reads exactly that
// many bytes, so the result must match what the writer put into the stream.
uint32_t GfxVertexDataBytes(const VertexBufferData& data);

namespace
{
// Turns a client surface record into the device's own handle. A null record, or one whose real
// surface is not valid, stands for the back buffer, and the depth flag picks which of its two
// surfaces is returned.
RenderSurfaceHandle RealSurfaceOf(GfxDevice& device, void* record, bool depth)
{
    const ClientRenderSurface* surface = static_cast<const ClientRenderSurface*>(record);
    if (surface && surface->real.IsValid())
        return surface->real;
    return depth ? device.GetBackBufferDepthSurface() : device.GetBackBufferColorSurface();
}

// Unlike RealSurfaceOf, a missing record gives an empty handle here, so the device is told that
// there is no surface instead of being handed the back buffer.
RenderSurfaceHandle RealSurfaceOrNull(void* record)
{
    const ClientRenderSurface* surface = static_cast<const ClientRenderSurface*>(record);
    return surface ? surface->real : RenderSurfaceHandle();
}

Matrix4x4f ToMatrix(const float m[16])
{
    Matrix4x4f out;
    out.CopyFrom(m);
    return out;
}

// The static_cast checks nothing by itself, so IsThreadable has to be asked first. Callers must
// handle null, and they read their whole payload whichever answer they get.
GfxThreadableDevice* Threadable(GfxDevice& device)
{
    return device.IsThreadable() ? static_cast<GfxThreadableDevice*>(&device) : nullptr;
}

// Bounds counts taken from the stream before they size memory. At 1,048,576 entries of 16 bytes a
// block is 16 MiB, so the byte count still fits in 32 bits.
const uint32_t kMaxListEntries = 1u << 20;
}

// Consumes exactly one payload, field by field in the order the writer used; one field too many or
// too few would turn the next bytes into a wrong command id. Each return of false follows a call
// to Fail. Pointers in payloads are plain addresses, so what they point to must live until the
// command is replayed.
bool GfxDeviceWorker::PerformCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    const bool ring = stream.IsRing();
    // Gives the space read so far back to the writer of a ring and does nothing for other streams.
    // A pointer into the ring must not be used afterwards, because the writer may fill that space
    // again.
    const auto publish = [&]() {
        if (ring)
            stream.SubmitReads();
    };
    // Records the failure and yields false, so that a case can report and leave in one statement.
    const auto malformed = [&](const char* what) {
        Fail(FormatString("Gfx command %d: %s", id, what));
        return false;
    };
// Leaves PerformCommand when the stream ends early; Read has recorded the failure by then. The
// macro is a bare if without braces, so an else written after it would attach to the macro's own
// if.
#define READ(var)                                                                                                      \
    if (!Read(stream, var))                                                                                            \
    return false

    switch (id)
    {
    case kGfxCmd_InvalidateState:
        device.InvalidateState();
        return true;
    case kGfxCmd_SetMaxBufferedFrames:
    {
        int32_t frames;
        READ(frames);
        device.SetMaxBufferedFrames(frames);
        return true;
    }
    case kGfxCmd_Clear:
    {
        gfxrec::Clear rec;
        READ(rec);
        device.Clear(static_cast<uint32_t>(rec.flags), rec.color, rec.depth, rec.stencil);
        publish();
        return true;
    }
    case kGfxCmd_SetUserBackfaceMode:
    {
        int32_t v;
        READ(v);
        device.SetUserBackfaceMode(v != 0);
        return true;
    }
    case kGfxCmd_SetInvertProjection:
    {
        int32_t v;
        READ(v);
        device.SetInvertProjection(v != 0);
        return true;
    }
    case kGfxCmd_CreateBlendState:
    {
        // The record is shared with the client, and only its real member is filled here. No reply
        // is needed: a later SetBlendState in the same stream reads that member during replay,
        // after this command has run. The depth, stencil and raster states work the same way.
        ClientBlendStateRecord* r;
        READ(r);
        if (!r)
            return malformed("no state record");
        r->real = device.CreateBlendState(r->sourceState);
        publish();
        return true;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDepthStateRecord* r;
        READ(r);
        if (!r)
            return malformed("no state record");
        r->real = device.CreateDepthState(r->sourceState);
        publish();
        return true;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientStencilStateRecord* r;
        READ(r);
        if (!r)
            return malformed("no state record");
        r->real = device.CreateStencilState(r->sourceState);
        publish();
        return true;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientRasterStateRecord* r;
        READ(r);
        if (!r)
            return malformed("no state record");
        r->real = device.CreateRasterState(r->sourceState);
        publish();
        return true;
    }
    case kGfxCmd_SetBlendState:
    {
        const ClientBlendStateRecord* r;
        float alpha;
        READ(r);
        READ(alpha);
        // A null record is allowed and passes a null state to the device, in contrast to the
        // create commands, which treat it as malformed.
        device.SetBlendState(r ? r->real : nullptr, alpha);
        return true;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDepthStateRecord* r;
        READ(r);
        device.SetDepthState(r ? r->real : nullptr);
        return true;
    }
    case kGfxCmd_SetStencilState:
    {
        const ClientStencilStateRecord* r;
        int32_t ref;
        READ(r);
        READ(ref);
        device.SetStencilState(r ? r->real : nullptr, ref);
        return true;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientRasterStateRecord* r;
        READ(r);
        device.SetRasterState(r ? r->real : nullptr);
        return true;
    }
    case kGfxCmd_SetSRGBWrite:
    {
        int32_t v;
        READ(v);
        device.SetSRGBWrite(v != 0);
        return true;
    }
    case kGfxCmd_SetWorldMatrix:
    case kGfxCmd_SetViewMatrix:
    case kGfxCmd_SetProjectionMatrix:
    {
        // The three ids share one payload, a whole matrix, and differ only in the device call.
        Matrix4x4f m;
        READ(m);
        if (id == kGfxCmd_SetWorldMatrix)
            device.SetWorldMatrix(m);
        else if (id == kGfxCmd_SetViewMatrix)
            device.SetViewMatrix(m);
        else
            device.SetProjectionMatrix(m);
        return true;
    }
    case kGfxCmd_SetInverseScaleFactor:
    {
        float v;
        READ(v);
        device.SetInverseScaleFactor(v);
        return true;
    }
    case kGfxCmd_SetWorldTransformKind:
    {
        gfxrec::WorldTransformKind rec;
        READ(rec);
        device.SetWorldTransformKind(rec.kind, rec.mirrored != 0);
        return true;
    }
    case kGfxCmd_SetFixedFunctionLighting:
    {
        gfxrec::FixedFunctionLighting rec;
        READ(rec);
        device.SetFixedFunctionLighting(rec.on != 0, rec.separateSpecular != 0, rec.colorMaterial);
        return true;
    }
    case kGfxCmd_SetMaterial:
    {
        gfxrec::Material rec;
        READ(rec);
        device.SetMaterial(rec.ambient, rec.diffuse, rec.specular, rec.emissive, rec.shininess);
        return true;
    }
    case kGfxCmd_SetColor:
    case kGfxCmd_SetAmbient:
    case kGfxCmd_ImmediateColor:
    {
        float c[4];
        // The array is read in one go, as sizeof covers all four floats, 16 bytes.
        READ(c);
        if (id == kGfxCmd_SetColor)
            device.SetColor(c);
        else if (id == kGfxCmd_SetAmbient)
            device.SetAmbient(c);
        else
        {
            device.ImmediateColor(c[0], c[1], c[2], c[3]);
            publish();
        }
        return true;
    }
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
    {
        gfxrec::Rect r;
        READ(r);
        if (id == kGfxCmd_SetViewport)
            device.SetViewport(r.x, r.y, r.width, r.height);
        else
            device.SetScissorRect(r.x, r.y, r.width, r.height);
        return true;
    }
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        return true;
    case kGfxCmd_CreateTextureCombiners:
    {
        ClientCombinerRecord* r;
        gfxrec::CombinerCreate rec;
        READ(r);
        READ(rec);
        // The count travels in the stream and also stands in the record. They must agree, because
        // SetTextureCombiners later sizes its payload from the record alone.
        if (!r || rec.count != r->count)
            return malformed("combiner record does not match");
        r->real = device.CreateTextureCombiners(rec.count, r->environmentPointers.data(), nullptr, rec.first != 0,
                                                rec.second != 0,
                                                r->combinerWords.empty() ? nullptr : r->combinerWords.data());
        return true;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        ClientCombinerRecord* r;
        READ(r);
        if (!r)
            return malformed("no combiner record");
        device.DeleteTextureCombiners(r->real);
        // The worker frees the client's record after the device object, so no later command may
        // name it.
        delete r;
        return true;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        ClientCombinerRecord* r;
        READ(r);
        // This count comes from the record and not from the stream. It bounds the two fixed arrays
        // below, so it is checked before anything is copied into them.
        if (!r || r->count < 0 || r->count > kMaxSupportedTextureUnits)
            return malformed("bad combiner record");
        TextureUnitBinding bindings[kMaxSupportedTextureUnits];
        float colors[kMaxSupportedTextureUnits][4] = {};
        const uint32_t n = static_cast<uint32_t>(r->count);
        if (n)
        {
            // All bindings come first and all colours after them. With three units the colours
            // take 3 * 16 = 48 bytes, four floats for each unit.
            const void* b = stream.GetReadDataPointer(n * sizeof(TextureUnitBinding), 8);
            if (!b)
                return malformed("stream ends inside the texture bindings");
            std::memcpy(static_cast<void*>(bindings), b, n * sizeof(TextureUnitBinding));
            const void* c = stream.GetReadDataPointer(n * 16, 4);
            if (!c)
                return malformed("stream ends inside the texture colours");
            std::memcpy(colors, c, n * 16);
        }
        // Tested only after the payload has been read, so a combiner the device did not create is
        // skipped without losing the place in the stream.
        if (r->real.object)
        {
            if (GfxThreadableDevice* t = Threadable(device))
                t->SetTextureCombinersThreadable(r->real, bindings, colors);
            else
                device.SetTextureCombiners(r->real, nullptr);
        }
        return true;
    }
    case kGfxCmd_SetTexture:
    {
        gfxrec::SetTexture rec;
        READ(rec);
        device.SetTexture(rec.programKind, rec.unit, rec.samplerUnit, rec.texture, rec.dimension, rec.mipBias);
        return true;
    }
    case kGfxCmd_SetTextureParams:
    {
        gfxrec::TextureParams rec;
        READ(rec);
        device.SetTextureParams(rec.texture, rec.dimension, rec.filter, rec.wrap, rec.aniso, rec.hasMipMaps != 0,
                                rec.colorSpace);
        publish();
        return true;
    }
    case kGfxCmd_SetTextureTransform:
    {
        gfxrec::TextureTransform rec;
        READ(rec);
        device.SetTextureTransform(rec.unit, rec.dimension, rec.texGen, rec.identity != 0, rec.matrix);
        return true;
    }
    case kGfxCmd_SetTextureName:
    {
        gfxrec::TextureName rec;
        READ(rec);
        // The length counts the terminator, so a name of three characters is sent as 4 and an
        // empty name as 1; 0 is never valid.
        if (rec.lengthPlusOne < 1 || rec.lengthPlusOne > 65536)
            return malformed("texture name length out of range");
        std::string name(static_cast<size_t>(rec.lengthPlusOne), '\0');
        if (!ReadRaw(stream, name.data(), static_cast<uint32_t>(rec.lengthPlusOne)))
            return false;
        // The device receives a C string, so the last byte must be the terminator that was counted
        // above.
        if (name.back() != '\0')
            return malformed("texture name is not terminated");
        device.SetTextureName(rec.texture, name.c_str());
        return true;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        // This record type is reused for two counts: kind holds the number of entries and mirrored
        // the number of values. Two entries and nine values are followed by 2 * 16 = 32 bytes and
        // then 9 * 4 = 36 bytes.
        gfxrec::WorldTransformKind counts;
        READ(counts);
        if (counts.kind < 0 || counts.mirrored < 0 || static_cast<uint32_t>(counts.kind) > kMaxListEntries ||
            static_cast<uint32_t>(counts.mirrored) > kMaxListEntries)
            return malformed("property block sizes out of range");
        PropertyBlock block;
        block.entries.resize(static_cast<size_t>(counts.kind));
        block.values.resize(static_cast<size_t>(counts.mirrored));
        // An empty part occupies nothing in the stream, so no read is made for it.
        if (counts.kind)
        {
            const void* e = stream.GetReadDataPointer(static_cast<uint32_t>(counts.kind) * 16, 4);
            if (!e)
                return malformed("stream ends inside the property block");
            std::memcpy(block.entries.data(), e, block.entries.size() * 16);
        }
        if (counts.mirrored)
        {
            const void* v = stream.GetReadDataPointer(static_cast<uint32_t>(counts.mirrored) * 4, 4);
            if (!v)
                return malformed("stream ends inside the property block");
            std::memcpy(block.values.data(), v, block.values.size() * 4);
        }
        device.SetMaterialProperties(block);
        return true;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        gfxrec::CreateGpuProgram rec;
        READ(rec);
        // All three are addresses in the memory of the waiting caller. They are used only until
        // SignalCallback, after which that caller may go on and drop them.
        if (!rec.source || !rec.output || !rec.reply)
            return malformed("missing program arguments");
        const std::string text(rec.source);
        GpuProgram* program = device.CreateGpuProgram(text, *static_cast<CreateGpuProgramOutput*>(rec.output));
        *static_cast<GpuProgram**>(rec.reply) = program;
        // The program pointer is written before the fence and the signal, so the thread that wakes
        // from WaitForSignal finds it in place.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        SignalCallback();
        publish();
        return true;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        gfxrec::SetShaders rec;
        READ(rec);
        const uint8_t* values[kShaderKindCount] = {};
        size_t offsets[kShaderKindCount] = {};
        size_t total = 0;
        // The offsets are worked out for all kinds before the buffer grows, because a resize would
        // invalidate pointers taken earlier. Sizes of 16, 0 and 32 give offsets 0, 16 and 16 and a
        // total of 48.
        for (int k = 0; k < kShaderKindCount; ++k)
        {
            if (rec.sizes[k] < 0 || static_cast<uint32_t>(rec.sizes[k]) > kMaxListEntries)
                return malformed("shader value block out of range");
            offsets[k] = total;
            total += static_cast<size_t>(rec.sizes[k]);
        }
        // The values are copied into the data buffer, which is kept for later commands.
        if (m_DataBuffer.size() < total)
            m_DataBuffer.resize(total);
        for (int k = 0; k < kShaderKindCount; ++k)
        {
            // A kind without values has no bytes in the stream, and its pointer stays null.
            if (rec.sizes[k] == 0)
                continue;
            uint8_t* slot = m_DataBuffer.data() + offsets[k];
            if (!ReadRaw(stream, slot, static_cast<uint32_t>(rec.sizes[k])))
                return false;
            values[k] = slot;
        }
        if (GfxThreadableDevice* t = Threadable(device))
            t->SetShadersThreadable(nullptr, reinterpret_cast<GpuProgram* const*>(rec.programs),
                                    reinterpret_cast<const GpuProgramParameters* const*>(rec.params), values);
        return true;
    }
    case kGfxCmd_CreateShaderParameters:
    {
        gfxrec::CreateShaderParameters rec;
        READ(rec);
        if (GfxThreadableDevice* t = Threadable(device))
            t->CreateShaderParameters(static_cast<Prismel::SubProgram*>(rec.program), rec.fogMode);
        // Signalled whether or not the device took the call, because the client waits for the
        // reply in both cases.
        SignalCallback();
        return true;
    }
    case kGfxCmd_DestroySubProgram:
    {
        void* program;
        READ(program);
        device.DestroySubProgram(static_cast<Prismel::SubProgram*>(program));
        return true;
    }
    case kGfxCmd_SetConstantBufferInfo:
    {
        int32_t a, b;
        READ(a);
        READ(b);
        device.SetConstantBufferInfo(a, b);
        return true;
    }
    case kGfxCmd_DisableLights:
    {
        int32_t first;
        READ(first);
        device.DisableLights(first);
        return true;
    }
    case kGfxCmd_SetLight:
    {
        int32_t index;
        VertexLightData light;
        READ(index);
        const void* p = stream.GetReadDataPointer(sizeof(VertexLightData), 4);
        if (!p)
            return malformed("stream ends inside the light");
        std::memcpy(&light, p, sizeof(light));
        device.SetLight(index, light);
        return true;
    }
    case kGfxCmd_EnableFog:
    {
        GfxFogParams fog;
        const void* p = stream.GetReadDataPointer(sizeof(GfxFogParams), 4);
        if (!p)
            return malformed("stream ends inside the fog parameters");
        std::memcpy(&fog, p, sizeof(fog));
        device.EnableFog(fog);
        return true;
    }
    case kGfxCmd_DisableFog:
        device.DisableFog();
        return true;
    case kGfxCmd_BeginSkinning:
    {
        int32_t count;
        READ(count);
        BeginSkinBatch(count);
        return true;
    }
    case kGfxCmd_SkinMesh:
    {
        SkinMeshInfo info;
        const void* p = stream.GetReadDataPointer(sizeof(SkinMeshInfo), 8);
        if (!p)
            return malformed("stream ends inside the skin job");
        std::memcpy(static_cast<void*>(&info), p, sizeof(info));
        // The cell is a client-side slot that holds the real buffer. It is read during replay, so
        // a skin job may be written before the buffer exists, provided its creation comes earlier
        // in the stream.
        VBO** cell;
        if (!Read(stream, cell))
        {
            // The record came whole: its temporary memory is still ours to free.
            info.Release();
            return false;
        }
        // The record has been copied out, so its space can go back to the writer before a job that
        // may run right here.
        publish();
        // With no buffer the record is still handed over, since EndSkinBatch is what releases its
        // temporary memory.
        AddSkinJob(info, cell ? *cell : nullptr);
        return true;
    }
    case kGfxCmd_EndSkinning:
        // Waits for the batch's jobs and unmaps their buffers, so commands later in the stream
        // find the skinned vertices finished.
        EndSkinBatch();
        return true;
    case kGfxCmd_BeginStaticBatching:
    {
        gfxrec::BeginStaticBatching rec;
        READ(rec);
        device.BeginStaticBatching(rec.bindings, rec.topology);
        return true;
    }
    case kGfxCmd_StaticBatchMesh:
    {
        gfxrec::StaticBatchMesh rec;
        READ(rec);
        device.StaticBatchMesh(rec.firstVertex, rec.vertexCount, rec.indices, rec.firstIndexByte, rec.indexCount);
        publish();
        return true;
    }
    case kGfxCmd_EndStaticBatching:
    {
        gfxrec::EndStaticBatching rec;
        READ(rec);
        VBO** cell = static_cast<VBO**>(rec.cell);
        if (cell && *cell)
            device.EndStaticBatching(**cell, ToMatrix(rec.matrix), rec.transformType, rec.channelMask);
        publish();
        return true;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        gfxrec::BeginDynamicBatching rec;
        READ(rec);
        device.BeginDynamicBatching(rec.bindings, rec.channelMask, static_cast<uint32_t>(rec.maxVertices),
                                    static_cast<uint32_t>(rec.maxIndices), rec.topology);
        return true;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        // Vertices and indices travel as pointers, not as data in the stream. The writer must keep
        // that memory unchanged until this command has been replayed.
        gfxrec::DynamicBatchMesh rec;
        READ(rec);
        device.DynamicBatchMesh(ToMatrix(rec.matrix), rec.vertices, rec.firstVertex, rec.vertexCount, rec.indices,
                                rec.firstIndexByte, rec.indexCount);
        publish();
        return true;
    }
    case kGfxCmd_DynamicBatchVertices:
    {
        gfxrec::DynamicBatchVertices rec;
        READ(rec);
        device.DynamicBatchVertices(ToMatrix(rec.matrix), rec.vertices, rec.vertexCount, rec.indices, rec.indexCount,
                                    rec.packedColor);
        publish();
        return true;
    }
    case kGfxCmd_EndDynamicBatching:
    {
        uint32_t transformType;
        READ(transformType);
        device.EndDynamicBatching(transformType);
        publish();
        return true;
    }
    case kGfxCmd_AddBatchingStats:
    {
        gfxrec::BatchingStats rec;
        READ(rec);
        device.AddBatchingStats(rec.triangles, rec.vertices, rec.drawCalls);
        publish();
        return true;
    }
    case kGfxCmd_CreateRenderColorSurface:
    {
        ClientRenderSurface* record;
        gfxrec::CreateColorSurface rec;
        READ(record);
        READ(rec);
        if (!record)
            return malformed("no surface record");
        // Fills the client's record during replay. Commands that resolve the record through
        // RealSurfaceOf must therefore follow this one in the stream, or they would get the back
        // buffer instead.
        record->real = device.CreateRenderColorSurface(rec.texture, rec.width, rec.height, rec.samples, rec.depth,
                                                       rec.dimension, rec.format, rec.flags);
        publish();
        return true;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        ClientRenderSurface* record;
        gfxrec::CreateDepthSurface rec;
        READ(record);
        READ(rec);
        if (!record)
            return malformed("no surface record");
        record->real = device.CreateRenderDepthSurface(rec.texture, rec.width, rec.height, rec.samples,
                                                       rec.dimension, rec.depthFormat, rec.flags);
        publish();
        return true;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        ClientRenderSurface* record;
        READ(record);
        if (!record)
            return malformed("no surface record");
        RenderSurfaceHandle real = record->real;
        // A record that never received a real surface is still freed; only the device call is left
        // out. The record belongs to the worker from here on.
        if (real.IsValid())
            device.DestroyRenderSurface(real);
        delete record;
        publish();
        return true;
    }
    case kGfxCmd_RefreshSurfaceFlags:
    {
        ClientRenderSurface* record;
        READ(record);
        // A missing record or surface is passed over quietly here, whereas DestroyRenderSurface
        // takes a null record as a malformed stream.
        if (record && record->real.IsValid())
        {
            RenderSurfaceHandle real = record->real;
            device.RefreshSurfaceFlags(real);
        }
        publish();
        return true;
    }
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_SetRenderTargetsWithFlags:
    {
        gfxrec::SetRenderTargets rec;
        READ(rec);
        uint32_t flags = 0;
        // Only this id carries the extra four bytes. Reading them for the plain variant would
        // swallow the id of the next command.
        if (id == kGfxCmd_SetRenderTargetsWithFlags)
            READ(flags);
        // The count indexes both the record's array and the local one, so it is checked before
        // either is used. Zero is allowed and leaves only the depth target.
        if (rec.count < 0 || rec.count > kMaxColorTargets)
            return malformed("colour target count out of range");
        RenderSurfaceHandle colors[kMaxColorTargets];
        for (int i = 0; i < rec.count; ++i)
            colors[i] = RealSurfaceOf(device, rec.colors[i], false);
        const RenderSurfaceHandle depth = RealSurfaceOf(device, rec.depth, true);
        if (id == kGfxCmd_SetRenderTargetsWithFlags)
            device.SetRenderTargetsWithFlags(rec.count, colors, depth, rec.mipLevel, rec.face, flags);
        else
            device.SetRenderTargets(rec.count, colors, depth, rec.mipLevel, rec.face);
        publish();
        return true;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        void* a;
        void* b;
        READ(a);
        READ(b);
        device.ResolveColorSurface(RealSurfaceOf(device, a, false), RealSurfaceOf(device, b, false));
        publish();
        return true;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        gfxrec::SurfacePair rec;
        READ(rec);
        // The back buffer is not substituted for a missing surface here, unlike in the colour
        // resolve above.
        device.ResolveDepthIntoTexture(RealSurfaceOrNull(rec.first), RealSurfaceOrNull(rec.second));
        publish();
        return true;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        gfxrec::SurfaceFlags rec;
        READ(rec);
        device.SetSurfaceFlags(RealSurfaceOf(device, rec.surface, false), rec.flags, rec.keep);
        publish();
        return true;
    }
    case kGfxCmd_UploadTexture2D:
    {
        gfxrec::Upload2D rec;
        READ(rec);
        // Checked before the cast, which would turn -1 into 4294967295.
        if (rec.dataSize < 0)
            return malformed("negative data size");
        const uint8_t* data = ReadDataBlock(stream, static_cast<uint32_t>(rec.dataSize));
        if (!data)
            return false;
        // A size of zero is passed on as a null pointer, so the device can tell an upload without
        // data from one with bytes.
        device.UploadTexture2D(rec.texture, rec.dimension, rec.dataSize ? data : nullptr, rec.dataSize, rec.width,
                               rec.height, rec.format, rec.mipCount, rec.uploadFlags, rec.skipMipLevels,
                               rec.usageMode, rec.colorSpace);
        // Must follow the upload: the data may still lie in the ring, and publishing earlier would
        // let the writer overwrite it.
        publish();
        return true;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        gfxrec::UploadSub2D rec;
        READ(rec);
        if (rec.dataSize < 0)
            return malformed("negative data size");
        const uint8_t* data = ReadDataBlock(stream, static_cast<uint32_t>(rec.dataSize));
        if (!data)
            return false;
        device.UploadTextureSubData2D(rec.texture, rec.dataSize ? data : nullptr, rec.dataSize, rec.mipLevel, rec.x,
                                      rec.y, rec.width, rec.height, rec.format, rec.colorSpace);
        publish();
        return true;
    }
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    {
        gfxrec::UploadCubeOr3D rec;
        READ(rec);
        if (rec.dataSize < 0)
            return malformed("negative data size");
        const uint8_t* data = ReadDataBlock(stream, static_cast<uint32_t>(rec.dataSize));
        if (!data)
            return false;
        const uint8_t* bytes = rec.dataSize ? data : nullptr;
        // Both uploads share one record, but the trailing fields change type with the id: e is
        // unsigned for a cube, while f is unsigned for a 3D texture.
        if (id == kGfxCmd_UploadTextureCube)
            device.UploadTextureCube(rec.texture, bytes, rec.dataSize, rec.a, rec.b, rec.c, rec.d,
                                     static_cast<uint32_t>(rec.e), rec.f);
        else
            device.UploadTexture3D(rec.texture, bytes, rec.dataSize, rec.a, rec.b, rec.c, rec.d, rec.e,
                                   static_cast<uint32_t>(rec.f));
        publish();
        return true;
    }
    case kGfxCmd_DeleteTexture:
    {
        uint64_t texture;
        READ(texture);
        device.DeleteTexture(texture);
        publish();
        return true;
    }
    case kGfxCmd_QueryTexture:
    {
        gfxrec::QueryTexture rec;
        READ(rec);
        const uint64_t answer = device.ReservedTextureQuery(rec.texture, rec.a, rec.b, rec.c, rec.d, rec.e);
        // The answer is copied to the caller's address before SignalCallback lets that caller read
        // it. Without a reply address the signal is sent all the same.
        if (rec.reply)
            std::memcpy(rec.reply, &answer, sizeof(answer));
        publish();
        SignalCallback();
        return true;
    }
    case kGfxCmd_UploadTextureBytes:
    {
        gfxrec::TextureBytes rec;
        READ(rec);
        if (rec.dataSize < 0)
            return malformed("negative data size");
        const uint8_t* data = nullptr;
        // An empty update reads nothing further from the stream, unlike the uploads above, which
        // call ReadDataBlock even for zero bytes.
        if (rec.dataSize > 0)
        {
            data = ReadDataBlock(stream, static_cast<uint32_t>(rec.dataSize));
            if (!data)
                return false;
        }
        device.ReservedTextureUpdate(rec.texture, rec.b, rec.c, rec.d, data, rec.dataSize, rec.last);
        publish();
        return true;
    }
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        return true;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        return true;
    case kGfxCmd_PresentFrame:
    {
        gfxrec::Present rec;
        READ(rec);
        // The description is present in the stream only when this flag is set, so the flag decides
        // how many bytes the command takes.
        if (rec.hasSurface)
        {
            gfxrec::SurfaceDescription description;
            READ(description);
            device.PresentFrameOnSurface(RealSurfaceOf(device, description.surface, false));
        }
        else
        {
            device.PresentFrame();
        }
        if (rec.signal)
            SignalEvent();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Stored after the device call has returned. The release order pairs with the acquire load
        // in GetLastPresented.
        m_LastPresented.store(rec.presentNumber, std::memory_order_release);
        publish();
        return true;
    }
    case kGfxCmd_HandleInvalidState:
    {
        uint8_t* reply;
        READ(reply);
        const bool answer = device.HandleInvalidState();
        // A reply address is optional, but the signal is sent in either case, because the client
        // may be waiting on the semaphore alone.
        if (reply)
            *reply = answer ? 1 : 0;
        SignalCallback();
        return true;
    }
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        SignalCallback();
        return true;
    case kGfxCmd_InsertCPUFence:
        // The fence has no number in the stream; its value is its position in the count that
        // WaitOnCPUFence compares against. When the count rises, the commands written before the
        // fence have been replayed and their ring space has been handed back.
        publish();
        m_FencesPassed.fetch_add(1, std::memory_order_acq_rel);
        return true;
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        gfxrec::Vec3 v;
        READ(v);
        if (id == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v.x, v.y, v.z);
        else if (id == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v.x, v.y, v.z);
        else
            device.ImmediateTexCoordAll(v.x, v.y, v.z);
        publish();
        return true;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        gfxrec::TexCoordUnit v;
        READ(v);
        device.ImmediateTexCoord(v.unit, v.x, v.y, v.z);
        publish();
        return true;
    }
    case kGfxCmd_ImmediateBegin:
    {
        int32_t mode;
        READ(mode);
        device.ImmediateBegin(mode);
        return true;
    }
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        publish();
        return true;
    case kGfxCmd_CaptureScreenshot:
    {
        gfxrec::Screenshot rec;
        READ(rec);
        // Without a destination the device is not called and the answer is false. The reply and
        // the signal still follow, so the caller is not left waiting.
        const bool answer = rec.destination &&
                            device.CaptureScreenshot(rec.left, rec.bottom, rec.width, rec.height, rec.destination);
        if (rec.reply)
            *static_cast<uint8_t*>(rec.reply) = answer ? 1 : 0;
        publish();
        SignalCallback();
        return true;
    }
    case kGfxCmd_ReadbackImage:
    {
        gfxrec::Readback rec;
        READ(rec);
        // The image is the caller's object and is written directly, so the caller must keep it
        // alive until the signal.
        const bool answer = rec.image && device.ReadbackImage(*static_cast<ImageReference*>(rec.image), rec.left,
                                                              rec.bottom, rec.width, rec.height, rec.destX, rec.destY);
        if (rec.reply)
            *static_cast<uint8_t*>(rec.reply) = answer ? 1 : 0;
        SignalCallback();
        return true;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        gfxrec::Grab rec;
        READ(rec);
        device.GrabIntoRenderTexture(RealSurfaceOrNull(rec.color), RealSurfaceOrNull(rec.depth), rec.x, rec.y,
                                     rec.width, rec.height);
        publish();
        return true;
    }
    case kGfxCmd_BlockingCall:
    {
        uint64_t argument;
        READ(argument);
        device.ReservedSyncCall(argument);
        SignalCallback();
        return true;
    }
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        return true;
    case kGfxCmd_BeginFrameStats:
        device.BeginFrameStats();
        // The stream's waiting time is a running total, so its value is kept here and the
        // difference is taken at the end. A total of 2.0 now and 2.5 later removes 0.5 from the
        // render time. Both commands need to be read from the same stream.
        m_ReadWaitAtStatsBegin = stream.GetReadWaitTime();
        return true;
    case kGfxCmd_EndFrameStats:
        // The worker's measurement is the real device's render time, less its waits for commands.
        device.EndRenderThreadFrameStats();
        device.GetCurrentStats().SubtractRenderTime(
            static_cast<float>(stream.GetReadWaitTime() - m_ReadWaitAtStatsBegin));
        return true;
    case kGfxCmd_GetFrameStats:
        device.GetFrameStats();
        return true;
    case kGfxCmd_RestoreFrameStats:
        device.RestoreFrameStats();
        return true;
    case kGfxCmd_SynchronizeStats:
    {
        // The lock covers the update and the copy together, so GetFrameStats on another thread
        // never sees a half-written set of numbers.
        std::lock_guard<std::mutex> lock(m_StatsMutex);
        device.SynchronizeStats();
        m_StatsCopy.CopyCountersAndTiming(device.GetCurrentStats());
        return true;
    }
    case kGfxCmd_SetWireframe:
    {
        int32_t v;
        READ(v);
        device.SetWireframe(v != 0);
        return true;
    }
    case kGfxCmd_Quit:
        // ThreadMain tests this flag between commands, so the loop ends once this command has
        // returned and whatever follows it in the stream is not replayed.
        m_Quit.store(true, std::memory_order_release);
        publish();
        SignalCallback();
        return true;
    case kGfxCmd_VBO_UpdateVertexData:
    {
        VBO** cell;
        VertexBufferData data;
        READ(cell);
        READ(data);
        // The pointer inside the copied description is the writer's and is not followed. Being
        // non-null, it only says that a data block comes next, and it is then replaced by that
        // block's address.
        if (data.buffer)
        {
            const uint32_t bytes = GfxVertexDataBytes(data);
            const uint8_t* block = ReadDataBlock(stream, bytes);
            if (!block)
                return false;
            data.buffer = const_cast<uint8_t*>(block);
            data.dataSize = bytes;
        }
        // Looked at only after the block was read, so an update for a missing buffer still takes
        // its bytes out of the stream.
        if (cell && *cell)
            (*cell)->UpdateVertexData(data);
        publish();
        return true;
    }
    case kGfxCmd_VBO_UpdateIndexData:
    {
        VBO** cell;
        int32_t count;
        uint32_t topologyMask;
        READ(cell);
        READ(count);
        READ(topologyMask);
        // Checked before the count is doubled into bytes; indices have 16 bits, so 6 of them are
        // followed by 12 bytes.
        if (count < 0 || static_cast<uint32_t>(count) > kMaxBlockIndices)
            return malformed("index count out of range");
        const uint8_t* block = ReadDataBlock(stream, static_cast<uint32_t>(count) * 2u);
        if (!block)
            return false;
        IndexBufferData indices;
        indices.indices = count ? reinterpret_cast<const uint16_t*>(block) : nullptr;
        indices.count = count;
        indices.topologyMask = topologyMask;
        if (cell && *cell)
            (*cell)->UpdateIndexData(indices);
        // The indices may still lie in the ring, so the space is given back only after the buffer
        // has taken them.
        publish();
        return true;
    }
    case kGfxCmd_VBO_DrawVBO:
    {
        gfxrec::DrawVBO rec;
        READ(rec);
        VBO** cell = static_cast<VBO**>(rec.cell);
        if (cell && *cell)
            (*cell)->DrawVBO(rec.bindings, rec.firstIndexByte, rec.indexCount, rec.topology, rec.ignored,
                             rec.vertexCount);
        publish();
        return true;
    }
    case kGfxCmd_VBO_DrawCustomIndexed:
    {
        gfxrec::DrawCustomIndexed rec;
        READ(rec);
        if (rec.indexCount < 0 || static_cast<uint32_t>(rec.indexCount) > kMaxBlockIndices)
            return malformed("index count out of range");
        // These indices arrive as a streamed block whatever their size, so they go into the shared
        // data buffer. At least two bytes are kept so that the pointer stays usable when the count
        // is zero.
        m_DataBuffer.resize(std::max<size_t>(static_cast<size_t>(rec.indexCount) * 2u, 2));
        if (!ReadStreamed(stream, m_DataBuffer.data(), static_cast<uint32_t>(rec.indexCount) * 2u))
            return false;
        VBO** cell = static_cast<VBO**>(rec.cell);
        if (cell && *cell)
            (*cell)->DrawCustomIndexed(rec.bindings, reinterpret_cast<const uint16_t*>(m_DataBuffer.data()),
                                       static_cast<uint32_t>(rec.indexCount), rec.topology, rec.firstVertex,
                                       rec.endVertex, rec.vertexCount);
        return true;
    }
    case kGfxCmd_VBO_RebuildAfterContextLoss:
    case kGfxCmd_VBO_PrepareAsSkinTarget:
    {
        VBO** cell;
        READ(cell);
        if (cell && *cell)
        {
            if (id == kGfxCmd_VBO_RebuildAfterContextLoss)
                (*cell)->RebuildAfterContextLoss();
            else
                (*cell)->PrepareAsSkinTarget();
        }
        return true;
    }
    case kGfxCmd_VBO_UnmapVertexStream:
    {
        // Hands back the space of earlier commands before the buffer is mapped and its contents
        // are awaited from the writer.
        publish();
        gfxrec::VBOStream rec;
        READ(rec);
        if (rec.stream < 0 || rec.stream >= kMaxVertexStreams || rec.value < 0)
            return malformed("vertex stream out of range");
        VBO** cell = static_cast<VBO**>(rec.cell);
        VBO* vbo = cell ? *cell : nullptr;
        // Stays null when there is no buffer, the device is invalid, the map fails or the mapping
        // is too small. ReadStreamed then discards the bytes and the stream stays in step.
        void* destination = nullptr;
        VertexStreamMapping mapping;
        bool mapped = false;
        if (vbo && device.IsValidState())
        {
            // The mapping must hold the whole block: a stride of 32 with 100 vertices gives 3200
            // bytes, so a block of 3200 is stored and one of 3300 is discarded. The product is
            // taken in 64 bits so that it cannot wrap.
            mapped = vbo->MapVertexStream(mapping, rec.stream);
            if (!mapped)
                ErrorString("Failed to map vertex stream!");
            else if (static_cast<uint64_t>(mapping.stride) * mapping.vertexCount >= static_cast<uint64_t>(rec.value))
                destination = mapping.pointer;
        }
        if (!ReadStreamed(stream, destination, static_cast<uint32_t>(rec.value)))
            return false;
        if (mapped)
            vbo->UnmapVertexStream(rec.stream);
        return true;
    }
    case kGfxCmd_VBO_SetStreamUsage:
    case kGfxCmd_VBO_SetIndexUsageDynamic:
    {
        gfxrec::VBOStream rec;
        READ(rec);
        VBO** cell = static_cast<VBO**>(rec.cell);
        if (cell && *cell)
        {
            // The two ids read the stream field differently. For SetStreamUsage it is a stream
            // index and has to be in range; for the other id it is only an on or off flag.
            if (id == kGfxCmd_VBO_SetStreamUsage)
            {
                if (rec.stream < 0 || rec.stream >= kMaxVertexStreams)
                    return malformed("vertex stream out of range");
                (*cell)->SetStreamUsage(rec.stream, rec.value);
            }
            else
            {
                (*cell)->SetIndexUsageDynamic(rec.stream != 0);
            }
        }
        return true;
    }
    case kGfxCmd_VBOCreate:
    {
        // The cell is allocated by the client and filled here. Later commands carry the cell's
        // address and not the buffer's, which lets the client write them before this command has
        // been replayed.
        VBO** cell;
        READ(cell);
        if (!cell)
            return malformed("no buffer cell");
        *cell = device.CreateVBO();
        return true;
    }
    case kGfxCmd_VBODestroy:
    {
        VBO** cell;
        READ(cell);
        if (!cell)
            return malformed("no buffer cell");
        // The cell is freed even if it never held a buffer. The worker owns it from this command
        // on, so it must be the last one to name the cell.
        if (*cell)
            device.DeleteVBO(*cell);
        delete cell;
        return true;
    }
    case kGfxCmd_DynVBO_ReleaseChunk:
    {
        gfxrec::ReleaseChunk rec;
        READ(rec);
        // The stride must be the one that follows from the low six bits of the channel mask. The
        // product is taken in 64 bits: 36 bytes times 200,000,000 vertices is 7,200,000,000, which
        // would wrap in 32 bits and could slip under the limit.
        if (rec.stride != static_cast<uint32_t>(VertexStrideForChannelMask(rec.channelMask & 0x3Fu)) ||
            static_cast<uint64_t>(rec.stride) * rec.vertexCount > kGfxMaxBlockBytes || rec.indexCount > kMaxBlockIndices)
            return malformed("dynamic chunk shape does not hold together");
        DynamicVBO& dynamic = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        const bool ok = dynamic.GetChunk(rec.channelMask, rec.vertexCount, rec.indexCount, rec.topology, &vertices,
                                         rec.indexCount ? &indices : nullptr);
        // The bytes are in the stream whether or not a chunk was obtained. Without one they are
        // read into nothing, and ReleaseChunk is not called.
        if (!ReadStreamed(stream, ok ? vertices : nullptr, rec.vertexCount * rec.stride))
            return false;
        // An empty index part has no length word either, so ReadStreamed must not be called for
        // it.
        if (rec.indexCount && !ReadStreamed(stream, ok ? indices : nullptr, rec.indexCount * 2u))
            return false;
        if (ok)
            dynamic.ReleaseChunk(rec.vertexCount, rec.indexCount);
        publish();
        return true;
    }
    case kGfxCmd_DynVBO_DrawChunk:
    {
        ShaderChannelBindings bindings;
        READ(bindings);
        device.GetDynamicVBO().DrawChunk(bindings);
        publish();
        return true;
    }
    case kGfxCmd_CallDisplayList:
    {
        ThreadedDisplayList* list;
        READ(list);
        if (!list)
            return malformed("no display list");
        // The values for this call stand in the caller's stream, so they are taken out before the
        // switch to the list's own bytes. This also happens for a call that is refused for its
        // depth.
        if (!list->ApplyFromStream(stream))
            return malformed("stream ends inside the display list's values");
        if (m_Depth >= m_MaxDepth)
        {
            // Refused rather than run past the fixed stacks; the writer's reference (taken
            // for calls from the main stream) is dropped here.
            ErrorString(FormatString("Display lists nested deeper than %d are not played", m_MaxDepth));
            if (m_Depth == 0)
                list->Release();
            return true;
        }
        // Calls from the main stream carry the writer's reference; calls inside a list
        // take their own.
        if (m_Depth > 0)
            list->AddRef();
        // Only switches streams. The list's commands are run by the loop that called RunCommand,
        // which picks up m_CurrentStream on its next pass; CallDisplayList, in contrast, plays a
        // list to its end.
        PushDisplayList(list);
        return true;
    }
    case kGfxCmd_ReturnFromDisplayList:
        if (m_Depth == 0)
            return malformed("return outside a display list");
        // This destroys the reader that the stream argument refers to and resumes the caller's
        // stream, so nothing may be read or published after it.
        PopDisplayList();
        return true;
    case kGfxCmd_AcquireWorkerContext:
        // Takes the context on the thread that replays the stream. The signal comes last, so the
        // client goes on only when the hand-over is complete.
        device.AcquireContext();
        SetRenderThreadIsCurrent();
        SignalCallback();
        return true;
    case kGfxCmd_ReleaseWorkerContext:
        // Another thread may take the context once the signal arrives, which is why the release
        // has to come first.
        device.ReleaseContext();
        SignalCallback();
        return true;
    case kGfxCmd_IssuePluginEvent:
    {
        int32_t event;
        READ(event);
        device.IssuePluginEvent(event);
        return true;
    }
    case kGfxCmd_WriteComputeBuffer:
    {
        uint64_t buffer, size;
        READ(buffer);
        READ(size);
        // The size is 64 bits wide in the stream. It is checked before the casts to 32 bits, which
        // would silently drop the upper half.
        if (size > kGfxMaxBlockBytes)
            return malformed("compute data too large");
        m_DataBuffer.resize(std::max<size_t>(size, 1));
        if (!ReadStreamed(stream, m_DataBuffer.data(), static_cast<uint32_t>(size)))
            return false;
        device.SetComputeBufferData(static_cast<ComputeBufferID>(buffer), m_DataBuffer.data(), size);
        return true;
    }
    case kGfxCmd_ReadComputeBuffer:
    {
        uint64_t a, c, b;
        READ(a);
        // The stream order differs from the argument order of the call: the destination address
        // comes last here but is passed in the middle. The caller must keep that memory until the
        // signal.
        READ(c);
        READ(b);
        device.GetComputeBufferData(static_cast<ComputeBufferID>(a), reinterpret_cast<void*>(b), c);
        publish();
        SignalCallback();
        return true;
    }
    case kGfxCmd_CopyComputeBufferValue:
    {
        uint64_t a, b;
        uint32_t c;
        READ(a);
        READ(b);
        READ(c);
        device.CopyComputeBufferCounter(static_cast<ComputeBufferID>(a), static_cast<ComputeBufferID>(b), c);
        return true;
    }
    case kGfxCmd_BindComputeTargetTexture:
    case kGfxCmd_BindComputeTargetBuffer:
    {
        int32_t index;
        uint64_t target;
        READ(index);
        READ(target);
        // The same 64-bit field is a texture id for one command and a compute buffer id for the
        // other.
        if (id == kGfxCmd_BindComputeTargetTexture)
            device.SetComputeTextureTarget(index, target);
        else
            device.SetComputeBufferTarget(index, static_cast<ComputeBufferID>(target));
        return true;
    }
    case kGfxCmd_UnbindComputeTargets:
        device.ClearComputeTargets();
        return true;
    case kGfxCmd_CreateComputeProgram:
    {
        ClientComputeProgramHandle* handle;
        uint64_t size;
        READ(handle);
        READ(size);
        if (size > kGfxMaxBlockBytes)
            return malformed("compute program too large");
        m_DataBuffer.resize(std::max<size_t>(size, 1));
        if (!ReadStreamed(stream, m_DataBuffer.data(), static_cast<uint32_t>(size)))
            return false;
        // The program's bytes were consumed above in any case, so a null handle only means that no
        // program is created.
        if (handle)
            handle->real = device.CreateComputeProgram(m_DataBuffer.data(), size);
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ClientComputeProgramHandle* handle;
        READ(handle);
        if (handle)
        {
            device.DestroyComputeProgram(handle->real);
            // The client's handle is freed after the device object, so later commands must not
            // refer to it.
            delete handle;
        }
        return true;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        uint32_t count;
        READ(count);
        // All local arrays in this case have 16 slots, so the count is checked before the first
        // handle is read.
        if (count > 16)
            return malformed("more than 16 constant buffers");
        ClientConstantBufferHandle* handles[16] = {};
        for (uint32_t i = 0; i < count; ++i)
            READ(handles[i]);
        uint32_t sizes[16] = {};
        ComputeBufferID ids[16] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            // A null handle keeps its slot with size 0 and id 0, so positions in the three arrays
            // go on matching.
            sizes[i] = handles[i] ? handles[i]->size : 0;
            ids[i] = handles[i] ? handles[i]->real : 0;
        }
        if (id == kGfxCmd_CreateComputeConstantBuffers)
        {
            device.CreateComputeConstantBuffers(static_cast<int>(count), sizes, ids);
            // The device returns the new ids in the array, and they are stored in the handles for
            // commands that come later in the stream.
            for (uint32_t i = 0; i < count; ++i)
                if (handles[i])
                    handles[i]->real = ids[i];
        }
        else
        {
            device.DestroyComputeConstantBuffers(static_cast<int>(count), ids);
            // Destroying also frees the client's handles, and deleting a null one does nothing. No
            // later command may name them.
            for (uint32_t i = 0; i < count; ++i)
                delete handles[i];
        }
        publish();
        return true;
    }
    case kGfxCmd_SetupComputeBuffer:
    {
        uint64_t a, b, c;
        uint32_t d;
        READ(a);
        READ(b);
        READ(c);
        READ(d);
        device.CreateComputeBuffer(static_cast<ComputeBufferID>(a), b, c, d);
        return true;
    }
    case kGfxCmd_DestroyComputeBuffer:
    {
        uint64_t buffer;
        READ(buffer);
        device.DestroyComputeBuffer(static_cast<ComputeBufferID>(buffer));
        return true;
    }
    case kGfxCmd_WriteComputeConstantBuffers:
    {
        uint32_t count, value;
        READ(count);
        READ(value);
        if (count > 16)
            return malformed("more than 16 constant buffers");
        ComputeBufferID ids[16] = {};
        uint32_t first[16] = {}, second[16] = {};
        int third[16] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            // Each buffer is described by a handle and three integers, and the groups follow one
            // another. One data block for all buffers comes after the last group.
            ClientConstantBufferHandle* handle;
            int32_t a, b, c;
            READ(handle);
            READ(a);
            READ(b);
            READ(c);
            // The real id is looked up during replay, so the command that creates the buffers only
            // has to stand earlier in the stream.
            ids[i] = handle ? handle->real : 0;
            first[i] = static_cast<uint32_t>(a);
            second[i] = static_cast<uint32_t>(b);
            third[i] = c;
        }
        uint64_t size;
        READ(size);
        if (size > kGfxMaxBlockBytes)
            return malformed("constant data too large");
        m_DataBuffer.resize(std::max<size_t>(size, 1));
        if (!ReadStreamed(stream, m_DataBuffer.data(), static_cast<uint32_t>(size)))
            return false;
        device.UpdateComputeConstantBuffers(static_cast<int>(count), ids, value, size, m_DataBuffer.data(), first,
                                            second, third);
        // The constants were copied into the data buffer, so publishing here only returns ring
        // space and cannot disturb them.
        publish();
        return true;
    }
    case kGfxCmd_BindComputeResources:
    {
        TextureID textures[16] = {};
        int textureUnits[16] = {};
        int samplers[16] = {};
        ComputeBufferID buffers[16] = {};
        int bufferUnits[16] = {};
        ComputeBufferID rwBuffers[16] = {};
        ComputeBufferID rwCounters[16] = {};
        int rwUnits[16] = {};
        // Four lists follow, each with its own count of at most 16. Every count is checked before
        // its entries are read, since the entries go straight into the fixed arrays above.
        uint32_t c1;
        READ(c1);
        if (c1 > 16)
            return malformed("more than 16 compute resources");
        // Texture and unit alternate in the stream: for two textures the order is texture, unit,
        // texture, unit, not two separate arrays.
        for (uint32_t i = 0; i < c1; ++i)
        {
            READ(textures[i]);
            READ(textureUnits[i]);
        }
        uint32_t c2;
        READ(c2);
        if (c2 > 16)
            return malformed("more than 16 compute resources");
        for (uint32_t i = 0; i < c2; ++i)
            READ(samplers[i]);
        uint32_t c3;
        READ(c3);
        if (c3 > 16)
            return malformed("more than 16 compute resources");
        for (uint32_t i = 0; i < c3; ++i)
        {
            // Read as a 64-bit value and then converted, so the width in the stream does not
            // depend on the type of the id.
            uint64_t b;
            READ(b);
            buffers[i] = static_cast<ComputeBufferID>(b);
            READ(bufferUnits[i]);
        }
        uint32_t c4;
        READ(c4);
        if (c4 > 16)
            return malformed("more than 16 compute resources");
        for (uint32_t i = 0; i < c4; ++i)
        {
            // Each entry has three parts, the buffer, its counter buffer and the unit, in this
            // order.
            uint64_t b, counter;
            READ(b);
            READ(counter);
            rwBuffers[i] = static_cast<ComputeBufferID>(b);
            rwCounters[i] = static_cast<ComputeBufferID>(counter);
            READ(rwUnits[i]);
        }
        device.UpdateComputeResources(static_cast<int>(c1), textures, textureUnits, static_cast<int>(c2), samplers,
                                      static_cast<int>(c3), buffers, bufferUnits, static_cast<int>(c4), rwBuffers,
                                      rwCounters, rwUnits);
        publish();
        return true;
    }
    case kGfxCmd_RunComputeProgram:
    {
        ClientComputeProgramHandle* handle;
        int32_t x, y, z;
        READ(handle);
        READ(x);
        READ(y);
        READ(z);
        // The program is taken from the handle during replay; with a null handle the three sizes
        // are read and nothing is dispatched.
        if (handle)
            device.DispatchComputeProgram(handle->real, x, y, z);
        return true;
    }
    case kGfxCmd_IssueCountedDraw:
    {
        int32_t a, b, c;
        READ(a);
        READ(b);
        READ(c);
        device.DrawWithoutVertexBuffer(a, b, c);
        return true;
    }
    case kGfxCmd_IssueBufferDraw:
    {
        int32_t a;
        uint64_t b;
        uint32_t c;
        READ(a);
        READ(b);
        READ(c);
        device.DrawWithoutVertexBufferIndirect(a, static_cast<ComputeBufferID>(b), c);
        return true;
    }
    case kGfxCmd_ReadbackStats:
    {
        int32_t maxChunk;
        READ(maxChunk);
        // Room for a four-byte length and the data, rounded up to four: a capacity of 10 gives (4
        // + 10 + 3) & ~3 = 16. The sum is unsigned, so a negative capacity cannot overflow it
        // before the test below refuses it.
        const uint32_t cellBytes = (4u + static_cast<uint32_t>(maxChunk) + 3u) & ~3u;
        // A negative capacity names no area at all; one larger than half the ring could never
        // have been reserved by the writer (a read past the stream).
        if (maxChunk < 0 || (ring && cellBytes > stream.GetBufferSize() / 2))
            return malformed("read-back chunk out of range");
        // The answer goes back through the stream's own memory: the writer reserved this cell and
        // the worker fills it in place, hence the const_cast.
        uint8_t* cell = static_cast<uint8_t*>(const_cast<void*>(stream.GetReadDataPointer(cellBytes, 4)));
        if (!cell)
            return malformed("stream ends inside the read-back cell");
        // The fixed part of the capabilities the real device's detection filled.
        uint8_t values[kDeviceCapabilitiesFixedBytes];
        WriteDeviceCapabilitiesFixedPart(GetDeviceCapabilities(), values);
        // The smaller size wins, so the copy stays inside the cell when the client reserved less
        // than the full set of values.
        const int32_t length = std::min<int32_t>(maxChunk, static_cast<int32_t>(sizeof(values)));
        if (length > 0)
            std::memcpy(cell + 4, values, static_cast<size_t>(length));
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The length is stored last and with release order, so a thread that reads it with acquire
        // order also sees the bytes behind it.
        __atomic_store_n(reinterpret_cast<int32_t*>(cell), length, __ATOMIC_RELEASE);
        publish();
        return true;
    }
    case kGfxCmd_DeleteGPUSkinningInfo:
    {
        GPUSkinningInfo* info;
        READ(info);
        device.DeleteGPUSkinningInfo(info);
        return true;
    }
    case kGfxCmd_SkinOnGPU:
    {
        GPUSkinningInfo* info;
        VBO** cell;
        uint8_t flag;
        READ(info);
        READ(cell);
        READ(flag);
        // The target buffer is resolved from its cell during replay; a null cell clears the
        // target.
        if (info)
            info->SetDestVBO(cell ? *cell : nullptr);
        device.SkinOnGPU(info, flag != 0);
        return true;
    }
    case kGfxCmd_UpdateSkinSourceData:
    {
        GPUSkinningInfo* info;
        const void* vertices;
        const void* influences;
        uint8_t flag;
        READ(info);
        // Both arrays are passed by address and are not part of the stream, so the client has to
        // keep them until this command has run.
        READ(vertices);
        READ(influences);
        READ(flag);
        device.UpdateSkinSourceData(info, vertices, influences, flag != 0);
        return true;
    }
    case kGfxCmd_UpdateSkinBonePoses:
    {
        GPUSkinningInfo* info;
        int32_t count;
        READ(info);
        READ(count);
        // At 64 bytes for each matrix the largest count accepted, 65536, makes 4 MiB, so the
        // 32-bit byte count below cannot wrap.
        if (count < 0 || count > 65536)
            return malformed("bone count out of range");
        std::vector<Matrix4x4f> poses(static_cast<size_t>(count));
        if (count)
        {
            const void* p = stream.GetReadDataPointer(static_cast<uint32_t>(count) * 64, 4);
            if (!p)
                return malformed("stream ends inside the bone poses");
            std::memcpy(static_cast<void*>(poses.data()), p, poses.size() * 64);
        }
        // The poses live in a local array that is gone after this case, so the device must be done
        // with them or have its own copy when the call returns.
        device.UpdateSkinBonePoses(info, count, poses.data());
        return true;
    }
    case kGfxCmd_SetStereoTarget:
    {
        int32_t eye;
        READ(eye);
        device.SetStereoTarget(eye);
        return true;
    }
    case kGfxCmd_NotifyValue:
    {
        int32_t value;
        READ(value);
        device.SetStereoCameraParam(value);
        return true;
    }
    default:
        break;
    }
#undef READ
    // Reached by an id that IsKnownGfxCommand accepts but that has no case above, so the two have
    // to be kept in step. RunCommand has stored this id by now, which makes both numbers in the
    // message the same.
    Fail(FormatString("Gfx command not handled: %d (Last command: %d)", id, GetLastCommand()));
    return false;
}
