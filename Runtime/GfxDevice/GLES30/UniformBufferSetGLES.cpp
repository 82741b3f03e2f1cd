/*
 * Keeps GL uniform buffers in two parallel arrays, keys and records, where one index addresses
 * both and stays valid until Clear. Add creates a block, Find turns its name and size into the
 * index, SetBytes edits the CPU copy at that index, and UploadAndBind carries the changes to GL.
 * Binding points persist across draws until ResetBindings sets them to -1. Add, UploadAndBind and
 * Clear issue GL calls and so need a current context.
 */
#include "Runtime/GfxDevice/GLES30/UniformBufferSetGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Packs the name into the low 16 bits and the size above them: name 5 with size 64 gives
// 0x00400005. UploadAndBind gets the size back by shifting, which requires nameID to fit in 16
// bits.
uint32_t MakeKey(int nameID, int size)
{
    return static_cast<uint32_t>(nameID) | (static_cast<uint32_t>(size) << 16);
}
}

void UniformBufferSetGLES::Add(int nameID, int size)
{
    // The key holds the size in 16 bits; a larger block would alias another key.
    if (size <= 0 || size > 0xFFFF)
        return;
    const uint32_t key = MakeKey(nameID, size);
    for (uint32_t existing : m_Keys)
        if (existing == key)
            return;
    Record record;
    record.bytes.assign(static_cast<size_t>(size), 0);
    GLES_CALL(glGenBuffers(1, &record.buffer));
    GLES_CALL(glBindBuffer(GL_UNIFORM_BUFFER, record.buffer));
    // This reserves storage without contents. A new record starts out dirty, so the first
    // UploadAndBind fills it with the zeroed copy even if nothing was written.
    GLES_CALL(glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW));
    GLES_CALL(glBindBuffer(GL_UNIFORM_BUFFER, 0));
    RecordDeviceMemory(BufferNameMemoryKey(record.buffer), static_cast<size_t>(size), __FILE__, __LINE__);
    m_Records.push_back(std::move(record));
    m_Keys.push_back(key);
}

int UniformBufferSetGLES::Find(int nameID, int size, int bindingPoint)
{
    const uint32_t key = MakeKey(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        // A negative binding point makes this a pure lookup that keeps the earlier binding.
        if (bindingPoint >= 0)
            m_Records[i].bindingPoint = static_cast<int16_t>(bindingPoint);
        return static_cast<int>(i);
    }
    return -1;
}

void UniformBufferSetGLES::ResetBindings()
{
    for (Record& record : m_Records)
        record.bindingPoint = -1;
}

void UniformBufferSetGLES::SetBytes(int index, int byteOffset, const void* source, int length)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Records.size() || byteOffset < 0 || length <= 0)
        return;
    Record& record = m_Records[static_cast<size_t>(index)];
    // Writes past the block's end (a member larger than announced) are cut off.
    if (static_cast<size_t>(byteOffset) >= record.bytes.size())
        return;
    const size_t bytes = std::min(static_cast<size_t>(length), record.bytes.size() - static_cast<size_t>(byteOffset));
    uint8_t* at = record.bytes.data() + byteOffset;
    if (std::memcmp(at, source, bytes) == 0)
        return;
    std::memcpy(at, source, bytes);
    record.dirty = 1;
}

void UniformBufferSetGLES::UploadAndBind()
{
    using BindBufferBaseFn = void(GL_APIENTRYP)(GLenum, GLuint, GLuint);
    void* const entry = GetGLESEntryPoints().bindBufferBase;
    const BindBufferBaseFn bindBufferBase =
        entry ? reinterpret_cast<BindBufferBaseFn>(entry) : static_cast<BindBufferBaseFn>(&glBindBufferBase);
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        Record& record = m_Records[i];
        if (record.dirty)
        {
            GLES_CALL(glBindBuffer(GL_UNIFORM_BUFFER, record.buffer));
            // The whole block is sent again, however small the change. The size from the key
            // equals bytes.size(), as Add built both from the same value.
            GLES_CALL(glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_Keys[i] >> 16), record.bytes.data(),
                                   GL_DYNAMIC_DRAW));
        }
        if (record.bindingPoint >= 0)
            GLES_CALL(bindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(record.bindingPoint), record.buffer));
        record.dirty = 0;
    }
}

void UniformBufferSetGLES::Clear()
{
    for (Record& record : m_Records)
        if (record.buffer)
        {
            ForgetDeviceMemory(BufferNameMemoryKey(record.buffer));
            GLES_CALL(glDeleteBuffers(1, &record.buffer));
        }
    m_Records.clear();
    m_Keys.clear();
}

// Zeroing the name makes a later Clear skip glDeleteBuffers, which could otherwise hit an
// unrelated buffer given the same number by the new context. Keys and CPU copies stay.
void UniformBufferSetGLES::ForgetNames()
{
    for (Record& record : m_Records)
    {
        if (record.buffer)
            ForgetDeviceMemory(BufferNameMemoryKey(record.buffer));
        record.buffer = 0;
    }
}
