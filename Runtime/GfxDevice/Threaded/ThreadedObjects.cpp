/*
 * Passes vertex buffer, dynamic chunk and display list calls on to the worker as commands, or
 * hands the vertex buffer calls straight to the real buffer when the client is not serializing.
 * Commands name a real buffer by the address of a heap cell, so the caller can use its object
 * before the worker has created anything. Payloads follow their command untagged, so the reader
 * must take them in the order and sizes used here. A display list owns a copy of its recorded
 * bytes and a table of patches into them. At a play the current property values reach those bytes
 * through WritePatchValues and ApplyFromStream, or through ApplyDirect without a stream.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"

namespace
{
// The size is the furthest end of any used stream, not the sum of the streams, since they share
// one block. With 100 vertices, a stream at offset 0 with stride 12 ends at 1200 and one at offset
// 1200 with stride 8 ends at 2000, so the result is 2000.
uint32_t VertexDataBytes(const VertexBufferData& data)
{
    uint64_t bytes = 0;
    if (data.vertexCount <= 0)
        return 0;
    for (const VertexStreamInfo& stream : data.streams)
    {
        if (stream.stride == 0)
            continue;
        // The product is formed in 64 bits so that it cannot wrap before the limit below is
        // tested.
        bytes = std::max<uint64_t>(bytes, stream.offset + static_cast<uint64_t>(stream.stride) * data.vertexCount);
    }
    // A block above 2147483647 bytes gives 0, the same as an empty one, so the result also fits a
    // signed int.
    return bytes > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}
}

uint32_t GfxVertexDataBytes(const VertexBufferData& data)
{
    return VertexDataBytes(data);
}

// ---- ThreadedVBO ----

ThreadedVBO::ThreadedVBO(GfxDeviceClient& client) : m_Client(client)
{
    // The cell's address stands for the real buffer in every command, so the cell must stay
    // allocated until the worker has handled the last command that names it.
    m_Cell = new VBO*(nullptr);
    // Decided once for the object's life: the destructor goes by it to choose who frees the cell,
    // while the other methods ask IsSerializing at each call.
    m_Threaded = client.IsThreadedClient() && !client.IsRemote();
    if (m_Threaded)
    {
        // Always on the main stream: the buffer outlives any recording.
        ThreadedStreamBuffer& main = client.GetMainStream();
        // A missing worker does not stop the command from being written; only a worker that has
        // failed does.
        if (!client.GetWorker() || !client.GetWorker()->HasFailed())
        {
            main.WriteValueType<int32_t>(kGfxCmd_VBOCreate);
            main.WriteValueType<void*>(m_Cell);
            main.SubmitWrites();
        }
    }
    else if (GfxDevice* real = client.GetRealDevice())
    {
        m_Direct = real->CreateVBO();
        *m_Cell = m_Direct;
    }
}

// Ownership of the cell decides the path. A running worker gets the cell with the destroy command
// and frees it, without a worker it is freed here, and in direct mode the real buffer goes first
// and then the cell.
ThreadedVBO::~ThreadedVBO()
{
    if (m_Threaded)
    {
        GfxDeviceWorker* worker = m_Client.GetWorker();
        if (worker && !worker->HasFailed())
        {
            ThreadedStreamBuffer& main = m_Client.GetMainStream();
            main.WriteValueType<int32_t>(kGfxCmd_VBODestroy);
            main.WriteValueType<void*>(m_Cell);
            // From here on the worker may free the cell at any moment, so this thread must not
            // touch it again.
            main.SubmitWrites();
        }
        else if (!worker)
        {
            delete m_Cell;
        }
        // A stopped worker may still hold the cell's buffer: the cell is left to it.
    }
    else
    {
        // The real buffer can only be deleted through its device, so this is skipped once the
        // device is gone.
        if (m_Direct && m_Client.GetRealDevice())
            m_Client.GetRealDevice()->DeleteVBO(m_Direct);
        delete m_Cell;
    }
    m_Cell = nullptr;
    m_Direct = nullptr;
}

void ThreadedVBO::UpdateVertexData(const VertexBufferData& data)
{
    // A null buffer counts as 0 bytes, but the layout and vertex count are still recorded and
    // sent.
    const uint32_t bytes = data.buffer ? VertexDataBytes(data) : 0;
    m_VertexDataSize = bytes;
    m_VertexLost = false;
    for (int i = 0; i < kMaxVertexStreams; ++i)
        m_Streams[i] = data.streams[i];
    m_VertexCount = data.vertexCount;
    // In direct mode no copy is made, and the stream records keep the caller's layout as stored
    // above.
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->UpdateVertexData(data);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_UpdateVertexData);
    m_Client.Write<void*>(m_Cell);
    m_Client.Write(data);
    if (data.buffer)
        m_Client.WriteDataBlock(data.buffer, bytes);
    // Only what a caller may map is kept; the worker has the whole block.
    if (m_DiscardSourceData || !data.buffer || !BufferData(data, kBufferDynamicModes))
        FreeData();
    // Read only after the copy has been renewed or dropped, so the pointer does not refer to the
    // data of an earlier update.
    m_ClientVertexData = GetData();
    // The base records then describe the copy, so that readers of the client data find the
    // streams there; an unbuffered stream reads as empty.
    for (int i = 0; i < kMaxVertexStreams; ++i)
        m_Streams[i] = GetData() ? GetBufferedStream(i) : VertexStreamInfo{};
}

void ThreadedVBO::UpdateIndexData(const IndexBufferData& data)
{
    // Without indices the count sent is 0, so the worker never reads a block that was not written.
    const int count = data.indices ? std::max(data.count, 0) : 0;
    // Indices are 16 bits wide, so 300 of them take 600 bytes.
    m_IndexDataSize = static_cast<uint32_t>(count) * 2u;
    m_IndexLost = false;
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->UpdateIndexData(data);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_UpdateIndexData);
    m_Client.Write<void*>(m_Cell);
    // The count goes ahead of the block because the reader needs it to know how many bytes follow.
    m_Client.Write<int32_t>(count);
    m_Client.Write<uint32_t>(data.topologyMask);
    m_Client.WriteDataBlock(data.indices, m_IndexDataSize);
}

void ThreadedVBO::DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                          int topology, uint32_t ignored, uint32_t vertexCount)
{
    // This comes before the draw command is begun, so anything it writes lands ahead of the
    // command and not between the command and its record.
    m_Client.PrepareForDraw();
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->DrawVBO(bindings, firstIndexByte, indexCount, topology, ignored, vertexCount);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_DrawVBO);
    gfxrec::DrawVBO rec{};
    rec.cell = m_Cell;
    rec.bindings = bindings;
    rec.firstIndexByte = firstIndexByte;
    rec.indexCount = indexCount;
    rec.topology = topology;
    rec.ignored = ignored;
    rec.vertexCount = vertexCount;
    m_Client.Write(rec);
    m_Client.Submit();
}

void ThreadedVBO::DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices,
                                    uint32_t indexCount, int topology, uint32_t firstVertex, uint32_t endVertex,
                                    uint32_t vertexCount)
{
    m_Client.PrepareForDraw();
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->DrawCustomIndexed(bindings, indices, indexCount, topology, firstVertex, endVertex, vertexCount);
        return;
    }
    // Null indices force the count to 0, so that the record and the streamed block below agree on
    // the size.
    const uint32_t count = indices ? indexCount : 0;
    m_Client.WriteCommand(kGfxCmd_VBO_DrawCustomIndexed);
    gfxrec::DrawCustomIndexed rec{};
    rec.cell = m_Cell;
    rec.bindings = bindings;
    rec.indexCount = static_cast<int32_t>(count);
    rec.topology = topology;
    rec.firstVertex = firstVertex;
    rec.endVertex = endVertex;
    rec.vertexCount = vertexCount;
    m_Client.Write(rec);
    m_Client.WriteStreamed(indices, count * 2u);
    m_Client.Submit();
}

void ThreadedVBO::RebuildAfterContextLoss()
{
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->RebuildAfterContextLoss();
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_RebuildAfterContextLoss);
    m_Client.Write<void*>(m_Cell);
}

bool ThreadedVBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return false;
    if (!m_Client.IsSerializing())
    {
        const bool mapped = m_Direct && m_Direct->MapVertexStream(out, stream);
        // The base class's MapVertexStream is not called on this path, so its mapped mark is set
        // by hand.
        m_StreamMapped[stream] = mapped ? 1 : 0;
        return mapped;
    }
    // A stream made dynamic after the last update has no bytes in the copy.
    if (GetBufferedStream(stream).stride == 0)
        return false;
    return BufferedVBO::MapVertexStream(out, stream);
}

// Ends a mapping. When serializing, the whole stream is sent from the client's copy, whatever part
// of it the caller changed, because the worker has no access to that copy.
void ThreadedVBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    BufferedVBO::UnmapVertexStream(stream);
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->UnmapVertexStream(stream);
        return;
    }
    // A stream with stride 12 and 500 buffered vertices sends 6000 bytes. Without a copy the size
    // is 0 and the command carries no data.
    const uint32_t bytes =
        GetData() ? GetBufferedStream(stream).stride * GetBufferedVertexCount() : 0;
    m_Client.WriteCommand(kGfxCmd_VBO_UnmapVertexStream);
    // The last field holds the byte count here, while SetStreamUsage puts the mode in it. The
    // reader has to interpret the record by its command.
    m_Client.Write(gfxrec::VBOStream{m_Cell, stream, static_cast<int32_t>(bytes)});
    m_Client.WriteStreamed(bytes ? GetStreamData(stream) : nullptr, bytes);
}

// A real buffer held directly answers for itself. Otherwise the answer is the local mark, which
// the Mark methods set and the next UpdateVertexData clears, even before the worker has run that
// update.
bool ThreadedVBO::VertexBufferNeedsRefill() const
{
    return m_Direct ? m_Direct->VertexBufferNeedsRefill() : m_VertexLost;
}

bool ThreadedVBO::IndexBufferNeedsRefill() const
{
    return m_Direct ? m_Direct->IndexBufferNeedsRefill() : m_IndexLost;
}

void ThreadedVBO::SetStreamUsage(int stream, int mode)
{
    // Setting the mode a stream already has writes no command.
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamMode[stream] == mode)
        return;
    m_StreamMode[stream] = static_cast<uint8_t>(mode);
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->SetStreamUsage(stream, mode);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_SetStreamUsage);
    m_Client.Write(gfxrec::VBOStream{m_Cell, stream, mode});
}

void ThreadedVBO::SetIndexUsageDynamic(bool dynamic)
{
    if ((m_IndicesDynamic != 0) == dynamic)
        return;
    m_IndicesDynamic = dynamic ? 1 : 0;
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->SetIndexUsageDynamic(dynamic);
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_SetIndexUsageDynamic);
    // The flag travels in the field that holds the stream number in the other uses of this record;
    // the last field is unused and 0.
    m_Client.Write(gfxrec::VBOStream{m_Cell, dynamic ? 1 : 0, 0});
}

int ThreadedVBO::BufferObjectBytes() const
{
    // The real buffer belongs to the worker, which may be updating it: asking it from this thread
    // would race, so the sizes sent answer.
    return m_Direct ? m_Direct->BufferObjectBytes() : static_cast<int>(m_VertexDataSize + m_IndexDataSize);
}

// One stream of mode 2 is enough to mark the whole vertex buffer, as there is a single mark for
// all streams. The index mark is left alone.
void ThreadedVBO::MarkDynamicStreamsLost()
{
    for (uint8_t mode : m_StreamMode)
        if (mode == 2)
            m_VertexLost = true;
}

void ThreadedVBO::PrepareAsSkinTarget()
{
    if (!m_Client.IsSerializing())
    {
        if (m_Direct)
            m_Direct->PrepareAsSkinTarget();
        return;
    }
    m_Client.WriteCommand(kGfxCmd_VBO_PrepareAsSkinTarget);
    m_Client.Write<void*>(m_Cell);
}

// ---- ThreadedDynamicVBO ----

bool ThreadedDynamicVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind,
                                  void** outVertices, void** outIndices)
{
    // The order is GetChunk, fill, ReleaseChunk, then DrawChunk. The pointers lent out lead into
    // the staging arrays and hold only until the next GetChunk, which may move the arrays when it
    // resizes them.
    m_LendsChunk = true;
    m_LastChunkChannelMask = channelMask;
    m_LastChunkKind = kind;
    // Only the low six channel bits count towards the stride, while the full mask is kept for the
    // release record.
    m_Stride = static_cast<uint32_t>(VertexStrideForChannelMask(channelMask & 0x3Fu));
    m_LastChunkVertices = maxVertices;
    m_LastChunkIndices = maxIndices;
    m_Vertices.resize(static_cast<size_t>(maxVertices) * m_Stride);
    // Callers of unindexed kinds pass an index pointer too: only a chunk with room for indices
    // must release some, or those chunks would all be dropped.
    m_WantsIndices = outIndices != nullptr && maxIndices > 0;
    m_Indices.resize(m_WantsIndices ? maxIndices : 0);
    if (outVertices)
        *outVertices = m_Vertices.data();
    if (outIndices)
        *outIndices = m_Indices.data();
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    m_LendsChunk = false;
    // Never more than was staged, so nothing past the staging arrays is sent.
    vertexCount = std::min<uint32_t>(vertexCount, m_LastChunkVertices);
    indexCount = m_WantsIndices ? std::min<uint32_t>(indexCount, static_cast<uint32_t>(m_Indices.size())) : 0;
    // A chunk is dropped when it has no vertices, or when it asked for indices and released none.
    // 60 vertices with 0 indices are valid for an unindexed chunk and invalid for an indexed one.
    m_ChunkValid = vertexCount != 0 && !(m_WantsIndices && indexCount == 0);
    if (!m_ChunkValid)
        return;
    m_Client.WriteCommand(kGfxCmd_DynVBO_ReleaseChunk);
    m_Client.Write(gfxrec::ReleaseChunk{m_LastChunkChannelMask, m_Stride, vertexCount, indexCount, m_LastChunkKind});
    // Only the released part is sent: 60 vertices out of 1000 staged, at stride 24, make 1440
    // bytes.
    m_Client.WriteStreamed(m_Vertices.data(), vertexCount * m_Stride);
    // No index block is written for a count of 0; the reader learns this from the count in the
    // record.
    if (indexCount)
        m_Client.WriteStreamed(m_Indices.data(), indexCount * 2u);
    m_Client.Submit();
}

void ThreadedDynamicVBO::DrawChunk(const ShaderChannelBindings& bindings)
{
    // Nothing was sent for a dropped chunk, so drawing here would use whatever chunk was released
    // before it. The mark stays set after a draw, so one chunk can be drawn several times.
    if (!m_ChunkValid)
        return;
    m_Client.PrepareForDraw();
    m_Client.WriteCommand(kGfxCmd_DynVBO_DrawChunk);
    m_Client.Write(bindings);
    m_Client.Submit();
}

// ---- display lists ----

void DisplayListRecorder::Reset()
{
    floatPatches.clear();
    vectorPatches.clear();
    matrixPatches.clear();
    texturePatches.clear();
    bufferPatches.clear();
    // Clearing drops the pointers without releasing them. A list built from this recorder has
    // copied the same pointers and releases each in its destructor.
    children.clear();
    notReplayable = false;
    shadersSet = false;
    for (bool& active : shaderActive)
        active = false;
    fogMark = -1;
}

// Bytes and patches are both copied, so the recorder can be reset afterwards. Patch offsets count
// from the start of the copied bytes. The new list starts with one reference, which belongs to its
// creator.
ThreadedDisplayList::ThreadedDisplayList(const uint8_t* bytes, uint32_t size, const DisplayListRecorder& recorder)
    : m_Bytes(bytes, bytes + size), m_Patches(recorder)
{
    m_FogState = recorder.fogMark;
    // The fog mark is a byte offset into the list. If the whole fog block does not fit behind it,
    // the mark becomes -1 and the list counts as having no fog state. The sum is made in 64 bits
    // so it cannot wrap.
    if (m_FogState >= 0 && static_cast<uint64_t>(m_FogState) + sizeof(GfxFogParams) <= m_Bytes.size())
        std::memcpy(&m_FogCopy, m_Bytes.data() + m_FogState, sizeof(GfxFogParams));
    else if (m_FogState >= 0)
        m_FogState = -1;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Gives back the references taken over from the recorder; a child whose last reference this
    // was is deleted in turn, along with its own children's references.
    for (ThreadedDisplayList* child : m_Patches.children)
        child->Release();
}

void ThreadedDisplayList::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other thread's writes to the list visible before it is
    // deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace
{
// Fixed storage is preferred to the lookup by name, and a name that is not found gives 0. The
// vector and buffer versions follow the same rule.
float CurrentFloat(const DisplayListPatch& patch)
{
    if (patch.storage)
        return patch.storage[0];
    const float* value = Prismel::GetGlobalProperties().FindFloat(patch.nameID);
    return value ? *value : 0.0f;
}

void CurrentVector(const DisplayListPatch& patch, float out[4])
{
    const float* value = patch.storage ? patch.storage : Prismel::GetGlobalProperties().FindVector(patch.nameID);
    for (int i = 0; i < 4; ++i)
        out[i] = value ? value[i] : 0.0f;
}

void CurrentMatrix(const DisplayListPatch& patch, float out[16])
{
    // A device value is read where it lives.
    if (patch.storage)
    {
        std::memcpy(out, patch.storage, 64);
        return;
    }
    int count = 0;
    const float* value = Prismel::GetGlobalProperties().FindMatrix(patch.nameID, count);
    // A missing property, or one with fewer than 16 floats, falls through to the identity matrix.
    if (value && count >= 16)
    {
        std::memcpy(out, value, 64);
        return;
    }
    const Matrix4x4f identity;
    std::memcpy(out, identity.GetPtr(), 64);
}

uint64_t CurrentBuffer(const DisplayListPatch& patch)
{
    if (patch.storage)
    {
        uint64_t v = 0;
        // The storage pointer is typed as float but leads to 8 bytes here; copying avoids a 64-bit
        // read from an address that may be aligned to 4 only.
        std::memcpy(&v, patch.storage, 8);
        return v;
    }
    const uint64_t* value = Prismel::GetGlobalProperties().FindBuffer(patch.nameID);
    return value ? *value : 0;
}

bool FitsAt(const std::vector<uint8_t>& bytes, uint64_t offset, size_t size)
{
    // Subtracting after the first test avoids an addition that could wrap. For 100 bytes, offset
    // 98 and size 4, the second test compares 4 with 2 and fails.
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

// The binding's head (texture, mip bias, flags) and its matrix, where the recorded bytes keep them.
constexpr size_t kBindingHeadBytes = offsetof(TextureUnitBinding, flags);
constexpr size_t kBindingMatrixOffset = offsetof(TextureUnitBinding, matrix);
// 16 head bytes and 2 flag bytes, filled up to a multiple of the 8-byte alignment that both writer
// and reader ask for.
constexpr size_t kBindingStreamBytes = 24;
// Patches are copied into recorded bytes at these offsets, so a changed binding layout must stop
// the build rather than shift the values.
static_assert(kBindingHeadBytes == 16 && kBindingMatrixOffset == 20, "the recorded texture binding layout");

TextureUnitBinding CurrentTextureBinding(const DisplayListTexturePatch& patch)
{
    const Prismel::TexEnv* env = patch.env;
    if (env == nullptr)
    {
        Prismel::PropertySource source = Prismel::kPropertySourceDefault;
        env = Prismel::GetGlobalProperties().FindTexEnvWithSource(patch.nameID, patch.dimension, source);
        // A default source means the sheet has no environment of that name, so the built-in one
        // for the dimension is used at the end.
        if (source == Prismel::kPropertySourceDefault)
            env = nullptr;
    }
    TextureUnitBinding binding;
    // The matrix property is only consulted when an environment was found; the built-in fallback
    // brings its own matrix.
    if (env != nullptr && patch.matrixName != -1)
        env->PrepareData(patch.unit, patch.matrixName, &Prismel::GetGlobalProperties(), binding);
    else if (env != nullptr)
        env->PrepareData(binding);
    else
        Prismel::GetDefaultTexEnv(patch.dimension).PrepareData(binding);
    return binding;
}

// The head as it travels and lands: the identity bit of the flags is the recorded one.
void PatchBindingHead(uint8_t* at, const uint8_t* head)
{
    uint16_t recorded = 0;
    uint16_t current = 0;
    std::memcpy(&recorded, at + kBindingHeadBytes, 2);
    std::memcpy(&current, head + kBindingHeadBytes, 2);
    // With current flags 0x0003 and recorded flags 0x0101 the result is 0x0103: bit 0x100 comes
    // from the recording, all others from the current binding.
    const uint16_t flags = static_cast<uint16_t>((current & ~0x100u) | (recorded & 0x100u));
    std::memcpy(at, head, kBindingHeadBytes);
    std::memcpy(at + kBindingHeadBytes, &flags, 2);
}

void WriteBindingHead(const TextureUnitBinding& binding, uint8_t out[kBindingStreamBytes])
{
    // Clears the filler behind the flags, so the stream does not carry uninitialised bytes.
    std::memset(out, 0, kBindingStreamBytes);
    std::memcpy(out, &binding, kBindingHeadBytes);
    std::memcpy(out + kBindingHeadBytes, &binding.flags, 2);
}
}

// The stream holds bare values without counts or tags. ApplyFromStream walks the same patch
// tables, so order, sizes and alignments must be changed in both methods together.
void ThreadedDisplayList::WritePatchValues(ThreadedStreamBuffer& stream) const
{
    for (const DisplayListPatch& p : m_Patches.floatPatches)
        stream.WriteValueType<float>(CurrentFloat(p));
    for (const DisplayListPatch& p : m_Patches.vectorPatches)
    {
        float v[4];
        CurrentVector(p, v);
        if (void* dest = stream.GetWriteDataPointer(16, 4))
            std::memcpy(dest, v, 16);
    }
    for (const DisplayListPatch& p : m_Patches.matrixPatches)
    {
        float m[16];
        CurrentMatrix(p, m);
        if (void* dest = stream.GetWriteDataPointer(64, 4))
            std::memcpy(dest, m, 64);
    }
    for (const DisplayListTexturePatch& p : m_Patches.texturePatches)
    {
        // Computed once for both parts, so the head and the matrix come from the same lookup; the
        // head is written first.
        const TextureUnitBinding binding = CurrentTextureBinding(p);
        if (p.flags & DisplayListTexturePatch::kPatchBinding)
            if (void* dest = stream.GetWriteDataPointer(kBindingStreamBytes, 8))
                WriteBindingHead(binding, static_cast<uint8_t*>(dest));
        if (p.flags & DisplayListTexturePatch::kPatchMatrix)
            if (void* dest = stream.GetWriteDataPointer(64, 4))
                std::memcpy(dest, binding.matrix.GetPtr(), 64);
    }
    for (const DisplayListPatch& p : m_Patches.bufferPatches)
        stream.WriteValueType<uint64_t>(CurrentBuffer(p));
}

bool ThreadedDisplayList::ApplyFromStream(ThreadedStreamBuffer& stream)
{
    bool ok = true;
    const auto take = [&](const DisplayListPatch& p, uint32_t size, uint32_t alignment) {
        // The value is taken from the stream before its target is checked. A patch that does not
        // fit is skipped in the bytes but still consumed, which keeps the following reads in step.
        const void* source = stream.GetReadDataPointer(size, alignment);
        if (source == nullptr)
        {
            // A failed read is remembered while the walk goes on, so a false result can leave the
            // list partly patched.
            ok = false;
            return;
        }
        if (FitsAt(m_Bytes, p.offset, size))
            std::memcpy(m_Bytes.data() + p.offset, source, size);
    };
    for (const DisplayListPatch& p : m_Patches.floatPatches)
        take(p, 4, 4);
    for (const DisplayListPatch& p : m_Patches.vectorPatches)
        take(p, 16, 4);
    for (const DisplayListPatch& p : m_Patches.matrixPatches)
        take(p, 64, 4);
    for (const DisplayListTexturePatch& p : m_Patches.texturePatches)
    {
        if (p.flags & DisplayListTexturePatch::kPatchBinding)
        {
            // All 24 bytes are consumed, although only the first 18 are used.
            const void* source = stream.GetReadDataPointer(kBindingStreamBytes, 8);
            if (source == nullptr)
                ok = false;
            else if (FitsAt(m_Bytes, p.offset, kBindingHeadBytes + 2))
                PatchBindingHead(m_Bytes.data() + p.offset, static_cast<const uint8_t*>(source));
        }
        if (p.flags & DisplayListTexturePatch::kPatchMatrix)
        {
            const void* source = stream.GetReadDataPointer(64, 4);
            // The matrix lies 20 bytes into the binding: for a patch at offset 400 it fills bytes
            // 420 to 483.
            if (source == nullptr)
                ok = false;
            else if (FitsAt(m_Bytes, p.offset + kBindingMatrixOffset, 64))
                std::memcpy(m_Bytes.data() + p.offset + kBindingMatrixOffset, source, 64);
        }
    }
    for (const DisplayListPatch& p : m_Patches.bufferPatches)
        take(p, 8, 8);
    return ok;
}

// Puts the same values in place without a stream, looking them up on the calling thread. It writes
// into the recorded bytes themselves, so the list must not be playing meanwhile.
void ThreadedDisplayList::ApplyDirect()
{
    for (const DisplayListPatch& p : m_Patches.floatPatches)
        if (FitsAt(m_Bytes, p.offset, 4))
        {
            const float v = CurrentFloat(p);
            std::memcpy(m_Bytes.data() + p.offset, &v, 4);
        }
    for (const DisplayListPatch& p : m_Patches.vectorPatches)
        if (FitsAt(m_Bytes, p.offset, 16))
        {
            float v[4];
            CurrentVector(p, v);
            std::memcpy(m_Bytes.data() + p.offset, v, 16);
        }
    for (const DisplayListPatch& p : m_Patches.matrixPatches)
        if (FitsAt(m_Bytes, p.offset, 64))
        {
            float m[16];
            CurrentMatrix(p, m);
            std::memcpy(m_Bytes.data() + p.offset, m, 64);
        }
    for (const DisplayListTexturePatch& p : m_Patches.texturePatches)
    {
        const TextureUnitBinding binding = CurrentTextureBinding(p);
        if ((p.flags & DisplayListTexturePatch::kPatchBinding) && FitsAt(m_Bytes, p.offset, kBindingHeadBytes + 2))
        {
            uint8_t head[kBindingStreamBytes];
            WriteBindingHead(binding, head);
            // Goes through the same packed head as the stream path, so the recorded identity bit
            // is kept here too.
            PatchBindingHead(m_Bytes.data() + p.offset, head);
        }
        if ((p.flags & DisplayListTexturePatch::kPatchMatrix) && FitsAt(m_Bytes, p.offset + kBindingMatrixOffset, 64))
            std::memcpy(m_Bytes.data() + p.offset + kBindingMatrixOffset, binding.matrix.GetPtr(), 64);
    }
    for (const DisplayListPatch& p : m_Patches.bufferPatches)
        if (FitsAt(m_Bytes, p.offset, 8))
        {
            const uint64_t v = CurrentBuffer(p);
            std::memcpy(m_Bytes.data() + p.offset, &v, 8);
        }
}

void ThreadedDisplayList::PatchFogCopy()
{
    // Kept on the calling thread: the recorded bytes belong to the worker while it plays.
    if (m_FogState < 0)
        return;
    uint8_t* fog = reinterpret_cast<uint8_t*>(&m_FogCopy);
    const uint64_t begin = static_cast<uint64_t>(m_FogState);
    const uint64_t end = begin + sizeof(GfxFogParams);
    // Only patches lying wholly inside the fog block are applied, moved to its start. If the block
    // covered bytes 200 to 231, a float at 216 would land at byte 16 of the copy, and one at 230
    // would be skipped.
    for (const DisplayListPatch& p : m_Patches.floatPatches)
        if (p.offset >= begin && p.offset + 4 <= end)
        {
            const float v = CurrentFloat(p);
            std::memcpy(fog + (p.offset - begin), &v, 4);
        }
    for (const DisplayListPatch& p : m_Patches.vectorPatches)
        if (p.offset >= begin && p.offset + 16 <= end)
        {
            float v[4];
            CurrentVector(p, v);
            std::memcpy(fog + (p.offset - begin), v, 16);
        }
    for (const DisplayListPatch& p : m_Patches.bufferPatches)
        if (p.offset >= begin && p.offset + 8 <= end)
        {
            const uint64_t v = CurrentBuffer(p);
            std::memcpy(fog + (p.offset - begin), &v, 8);
        }
}

void ThreadedDisplayList::Call(GfxDeviceClient& client)
{
    // The fog copy is refreshed before the play, so that GetFogCopy already gives this play's
    // values when the client asks for them.
    PatchFogCopy();
    client.PlayDisplayListNow(this);
}
