/*
 * Wraps GL buffer objects and recycles them through a pool, so that a buffer the GPU may still be
 * reading is not handed out again. A buffer starts as a bare GL name; storage comes with the first
 * upload, reserve or map. Released buffers wait in flight until two frames have passed since their
 * last marked use, then move to a free list per binding, sorted by size, where Acquire looks
 * first. EndFrame drives this by advancing the frame counter that the buffers stamp themselves
 * with. Buffers in use belong to their holder and are in none of the pool's lists.
 */
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"

#include <cstring>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "base/Logging.h"

namespace
{
// Eviction: one penalty unit per 6000 bytes, at most 50; out at 59 frames of age plus penalty.
const float kSizePenaltyPerByte = 0.00016666666f;
// Reached at about 300000 bytes. With the cap, a huge buffer still has to go unused for 9 frames,
// as 9 + 50 = 59.
const float kSizePenaltyCap = 50.0f;
const float kEvictionAge = 59.0f;
// In frames, so a buffer can outlive its eviction age by up to nine frames.
const uint32_t kEvictionInterval = 10;
}

GLenum DataBufferTargetGLES30(int binding)
{
    switch (binding)
    {
    case kDataBufferStaticVertex:
    case kDataBufferDynamicVertex: return GL_ARRAY_BUFFER;
    case kDataBufferTransformFeedback: return GL_TRANSFORM_FEEDBACK_BUFFER;
    case kDataBufferStaticIndex:
    case kDataBufferDynamicIndex: return GL_ELEMENT_ARRAY_BUFFER;
    case kDataBufferStaticUniform:
    case kDataBufferDynamicUniform: return GL_UNIFORM_BUFFER;
    // Values outside the enum get a target that no draw reads from.
    default: return GL_COPY_WRITE_BUFFER;
    }
}

GLenum DataBufferUsageGLES30(int binding)
{
    switch (binding)
    {
    case kDataBufferStaticVertex:
    case kDataBufferStaticIndex:
    case kDataBufferStaticUniform: return GL_STATIC_DRAW;
    case kDataBufferTransformFeedback: return GL_STREAM_DRAW;
    default: return GL_DYNAMIC_DRAW;
    }
}

DataBufferGLES30::DataBufferGLES30(DataBufferPoolGLES30& pool, uint32_t size, int binding)
    : m_Pool(pool), m_Size(size), m_Binding(binding)
{
    // An invalid binding is logged but construction goes on, with the default target and usage;
    // the pool later deletes such a buffer instead of recycling it.
    if (binding < 0 || binding >= kDataBufferBindingCount)
    {
        ConsolePrintf("ERROR: Invalid DataBufferGLES30 binding: %d\n", binding);
        ConsolePrintf("ERROR: Invalid DataBufferGLES30 usage: %d\n", binding);
    }
    m_Target = DataBufferTargetGLES30(binding);
    m_Usage = DataBufferUsageGLES30(binding);
    GLES_CALL(glGenBuffers(1, &m_Name));
}

DataBufferGLES30::~DataBufferGLES30()
{
    // The name is 0 after ForgetName, and then no GL call is made here.
    if (m_Name != 0)
    {
        ForgetDeviceMemory(BufferNameMemoryKey(m_Name));
        DeleteBuffersGLES(1, &m_Name);
        // The arrays that held this buffer now hold none, and the name may come back.
        ForgetVertexAttributeRecordsGLES();
    }
}

// Lets the object be deleted without touching GL, for names that are no longer valid. The memory
// record is dropped first because its key is built from the name.
void DataBufferGLES30::ForgetName()
{
    if (m_Name != 0)
        ForgetDeviceMemory(BufferNameMemoryKey(m_Name));
    m_Name = 0;
}

void DataBufferGLES30::Bind() const
{
    BindBufferGLES(m_Target, m_Name);
}

// Leaves the target at 0 rather than at its former buffer. The upload and map methods end this
// way, so a caller that relies on a binding must bind again after them.
void DataBufferGLES30::Unbind() const
{
    BindBufferGLES(m_Target, 0);
}

// Specifies the storage anew, so old contents and size are replaced. Null data gives storage with
// undefined contents.
void DataBufferGLES30::Upload(uint32_t size, const void* data)
{
    Bind();
    GLES_CALL(glBufferData(m_Target, static_cast<GLsizeiptr>(size), data, m_Usage));
    Unbind();
    m_Size = size;
    m_StorageFrame = m_Pool.GetFrame();
    m_HasStorage = true;
    RecordDeviceMemory(BufferNameMemoryKey(m_Name), size, __FILE__, __LINE__);
}

// Storage that is large enough is kept as it is. Without storage the requested size is allocated
// even if it is below the constructed one: a buffer made for 1000 bytes and reserved for 200 gets
// 200.
void DataBufferGLES30::Reserve(uint32_t size)
{
    if (!m_HasStorage || m_Size < size)
        Allocate(size);
}

// The range test subtracts instead of adding, so a large offset plus size cannot wrap around. With
// 100 bytes of storage, offset 60 and size 50 is dropped because 50 exceeds the remaining 40;
// nothing is written and the update frame stays.
void DataBufferGLES30::UploadRange(uint32_t offset, uint32_t size, const void* data)
{
    if (!m_HasStorage)
    {
        // A first write that covers the whole buffer creates and fills the storage in one call.
        if (offset == 0 && size == m_Size)
        {
            Upload(size, data);
            // Upload stamps the storage frame only, so the update frame is set here.
            m_UpdateFrame = m_Pool.GetFrame();
            return;
        }
        Allocate(m_Size);
    }
    // A range beyond the storage would be refused by the driver; keep it inside.
    if (offset > m_Size || size > m_Size - offset)
        return;
    Bind();
    if (GetGLESCaps().uploadByMapRange)
    {
        void* mapped = GLES_CALL(glMapBufferRange(m_Target, offset, size,
                                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT |
                                                      GL_MAP_UNSYNCHRONIZED_BIT));
        if (mapped)
        {
            std::memcpy(mapped, data, size);
            GLES_CALL(glUnmapBuffer(m_Target));
        }
    }
    else
    {
        GLES_CALL(glBufferSubData(m_Target, offset, size, data));
    }
    Unbind();
    m_UpdateFrame = m_Pool.GetFrame();
}

void DataBufferGLES30::MarkUpdated()
{
    m_UpdateFrame = m_Pool.GetFrame();
}

// Returns null if the driver refuses the mapping. The update frame is not stamped until Unmap.
void* DataBufferGLES30::MapRange(uint32_t offset, uint32_t size, GLbitfield access)
{
    if (!m_HasStorage)
        Allocate(m_Size);
    Bind();
    void* mapped = GLES_CALL(glMapBufferRange(m_Target, offset, size, access));
    // A mapping belongs to the buffer object and not to the binding, so the pointer stays valid
    // after this.
    Unbind();
    return mapped;
}

// GL counts the offset from the start of the mapped range, not of the buffer, and requires the
// range to have been mapped with the explicit-flush bit.
void DataBufferGLES30::FlushMappedRange(uint32_t offset, uint32_t size)
{
    Bind();
    GLES_CALL(glFlushMappedBufferRange(m_Target, offset, size));
    Unbind();
}

void DataBufferGLES30::Unmap()
{
    Bind();
    GLES_CALL(glUnmapBuffer(m_Target));
    Unbind();
    m_UpdateFrame = m_Pool.GetFrame();
}

void DataBufferGLES30::MarkUsed()
{
    m_UseFrame = m_Pool.GetFrame();
}

// A buffer marked in frame 10 is in flight in frames 10 and 11 and free from 12 on. This relies on
// users calling MarkUsed; binding or uploading does not do it.
bool DataBufferGLES30::IsInFlight() const
{
    return m_Pool.GetFrame() - m_UseFrame < 2u;
}

DataBufferPoolGLES30& DataBufferPoolGLES30::Get()
{
    // Never destroyed: buffers may still be released while the process shuts down.
    static DataBufferPoolGLES30* pool = new DataBufferPoolGLES30();
    return *pool;
}

DataBufferPoolGLES30::~DataBufferPoolGLES30()
{
    Forget();
}

DataBufferGLES30* DataBufferPoolGLES30::Acquire(uint32_t size, int binding)
{
    if (binding >= 0 && binding < kDataBufferBindingCount)
    {
        auto& list = m_Free[binding];
        auto found = list.lower_bound(size);
        // lower_bound gives the smallest buffer that fits; if that one is too big, so are the
        // rest. For 1000 bytes, 1999 is accepted and 2000 is not. The doubling is done in 64 bits
        // so that large sizes do not wrap. The buffer keeps its old contents and its own size.
        if (found != list.end() && static_cast<uint64_t>(found->first) < 2ull * size)
        {
            DataBufferGLES30* buffer = found->second;
            list.erase(found);
            return buffer;
        }
    }
    return new DataBufferGLES30(*this, size, binding);
}

// Takes ownership back, so a buffer must be released once and not used afterwards. Null is
// ignored.
void DataBufferPoolGLES30::Release(DataBufferGLES30* buffer)
{
    if (!buffer)
        return;
    const int binding = buffer->GetBinding();
    if (buffer->IsInFlight() || binding < 0 || binding >= kDataBufferBindingCount)
    {
        // Buffers of an invalid binding have no free list: they wait in flight and are
        // deleted once out of it.
        m_InFlight.push_back(buffer);
        return;
    }
    m_Free[binding].emplace(buffer->GetSize(), buffer);
}

void DataBufferPoolGLES30::EndFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES30* buffer = m_InFlight[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        const int binding = buffer->GetBinding();
        if (binding >= 0 && binding < kDataBufferBindingCount)
            m_Free[binding].emplace(buffer->GetSize(), buffer);
        else
            delete buffer;
        // The last entry fills the gap and i stays put, so the moved entry is examined next. Order
        // in this list does not matter.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
    }
    if (m_Frame % kEvictionInterval == 0)
        Evict();
}

void DataBufferPoolGLES30::Evict()
{
    for (auto& list : m_Free)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES30* buffer = it->second;
            // Age counts from the last marked use, not from the release. A 60000-byte buffer has a
            // penalty of about 10 and goes at an age of about 49 frames.
            const float age = static_cast<float>(m_Frame - buffer->GetUseFrame());
            float penalty = static_cast<float>(buffer->GetSize()) * kSizePenaltyPerByte;
            if (penalty > kSizePenaltyCap)
                penalty = kSizePenaltyCap;
            if (age + penalty >= kEvictionAge)
            {
                delete buffer;
                it = list.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
}

// Drops the pool's buffers without deleting their GL names. Buffers still held elsewhere are not
// reached and need their own ForgetName.
void DataBufferPoolGLES30::Forget()
{
    for (DataBufferGLES30* buffer : m_InFlight)
    {
        buffer->ForgetName();
        delete buffer;
    }
    m_InFlight.clear();
    for (auto& list : m_Free)
    {
        for (auto& entry : list)
        {
            entry.second->ForgetName();
            delete entry.second;
        }
        list.clear();
    }
}

// Unlike Forget, this deletes the GL names too, so the context must be current. Buffers in flight
// go at once, without waiting out their frames.
void DataBufferPoolGLES30::Purge()
{
    for (DataBufferGLES30* buffer : m_InFlight)
        delete buffer;
    m_InFlight.clear();
    for (auto& list : m_Free)
    {
        for (auto& entry : list)
            delete entry.second;
        list.clear();
    }
}

size_t DataBufferPoolGLES30::GetFreeCount(int binding) const
{
    return binding >= 0 && binding < kDataBufferBindingCount ? m_Free[binding].size() : 0;
}

// Compares addresses without reading the buffer, and walks every free list. A released buffer
// still in flight does not count as free.
bool DataBufferPoolGLES30::IsFree(const DataBufferGLES30* buffer) const
{
    for (const auto& list : m_Free)
        for (const auto& entry : list)
            if (entry.second == buffer)
                return true;
    return false;
}

// Uses the shared pool, so it is meant for buffers acquired from there.
void ReleaseDataBuffer(DataBufferGLES30* buffer)
{
    DataBufferPoolGLES30::Get().Release(buffer);
}
