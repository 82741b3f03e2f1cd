#pragma once
// The uniform buffers of the OpenGL ES 3.0 device: one buffer object per distinct uniform
// block (name ID, byte size) of its programs, with a CPU copy of its bytes. Per-draw writes
// go to the copy and mark it dirty only when the bytes change; right before the draw the
// dirty buffers are sent and every buffer with a binding point is bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"

class UniformBufferSetGLES
{
public:
    UniformBufferSetGLES() = default;
    ~UniformBufferSetGLES() { Clear(); }
    UniformBufferSetGLES(const UniformBufferSetGLES&) = delete;
    UniformBufferSetGLES& operator=(const UniformBufferSetGLES&) = delete;

    void Add(int nameID, int size);
    // The record index or -1; a binding point of 0 or more becomes the record's.
    int Find(int nameID, int size, int bindingPoint);
    void ResetBindings();
    void SetBytes(int index, int byteOffset, const void* source, int length);
    void UploadAndBind();
    void Clear();
    // After a context loss: the buffer names belong to nothing.
    void ForgetNames();

    size_t GetCount() const { return m_Keys.size(); }
    GLuint GetBuffer(int index) const { return m_Records[static_cast<size_t>(index)].buffer; }
    int GetBindingPoint(int index) const { return m_Records[static_cast<size_t>(index)].bindingPoint; }
    bool IsDirty(int index) const { return m_Records[static_cast<size_t>(index)].dirty != 0; }
    const uint8_t* GetBytes(int index) const { return m_Records[static_cast<size_t>(index)].bytes.data(); }

private:
    struct Record
    {
        std::vector<uint8_t> bytes;
        GLuint buffer = 0;
        int16_t bindingPoint = -1;
        uint8_t dirty = 1;
    };
    std::vector<uint32_t> m_Keys;
    std::vector<Record> m_Records;
};
