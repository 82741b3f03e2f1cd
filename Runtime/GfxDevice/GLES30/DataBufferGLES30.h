#pragma once
// Buffer objects of the OpenGL ES 3.0 device. Every vertex, index, transform-feedback and
// uniform buffer is a DataBufferGLES30; users hand buffers back to the process-wide pool
// instead of deleting them, and the pool gives them out again to a request of the same
// binding and a similar size once the GPU can no longer be reading them (two frames).
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"

enum DataBufferBindingGLES30
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferTransformFeedback = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferStaticUniform = 5,
    kDataBufferDynamicUniform = 6,
    kDataBufferBindingCount = 7,
};

class DataBufferPoolGLES30;

class DataBufferGLES30
{
public:
    DataBufferGLES30(DataBufferPoolGLES30& pool, uint32_t size, int binding);
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // New storage of that size (glBufferData), with the data or without.
    void Upload(uint32_t size, const void* data);
    void Allocate(uint32_t size) { Upload(size, nullptr); }
    // Storage of at least that size.
    void Reserve(uint32_t size);
    void UploadRange(uint32_t offset, uint32_t size, const void* data);
    void MarkUpdated();
    void* MapRange(uint32_t offset, uint32_t size, GLbitfield access);
    void FlushMappedRange(uint32_t offset, uint32_t size);
    void Unmap();
    // A draw or a bind reads the buffer in the pool's current frame.
    void MarkUsed();
    bool IsInFlight() const;
    // After a context loss the name belongs to nothing: drop it without deleting.
    void ForgetName();

    GLuint GetName() const { return m_Name; }
    uint32_t GetSize() const { return m_Size; }
    int GetBinding() const { return m_Binding; }
    GLenum GetTarget() const { return m_Target; }
    GLenum GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetStorageFrame() const { return m_StorageFrame; }
    uint32_t GetUpdateFrame() const { return m_UpdateFrame; }
    uint32_t GetUseFrame() const { return m_UseFrame; }

private:
    void Bind() const;
    void Unbind() const;

    DataBufferPoolGLES30& m_Pool;
    GLuint m_Name = 0;
    uint32_t m_Size = 0;
    int m_Binding = 0;
    GLenum m_Target = 0;
    GLenum m_Usage = 0;
    bool m_HasStorage = false;
    uint32_t m_StorageFrame = 0;
    uint32_t m_UpdateFrame = 0;
    uint32_t m_UseFrame = 0;
};

class DataBufferPoolGLES30
{
public:
    static DataBufferPoolGLES30& Get();
    DataBufferPoolGLES30() = default;
    ~DataBufferPoolGLES30();
    DataBufferPoolGLES30(const DataBufferPoolGLES30&) = delete;
    DataBufferPoolGLES30& operator=(const DataBufferPoolGLES30&) = delete;

    // A free buffer of the binding whose size is at least the request and below twice it,
    // with its storage; else a new buffer without storage.
    DataBufferGLES30* Acquire(uint32_t size, int binding);
    void Release(DataBufferGLES30* buffer);
    // Once per device frame: ages the buffers, frees those out of flight, evicts every 10th.
    void EndFrame();
    // After a context loss: every pooled buffer is freed without API calls.
    void Forget();
    // Deletes every pooled buffer in the API (the context that owns them must be current).
    void Purge();

    uint32_t GetFrame() const { return m_Frame; }
    size_t GetInFlightCount() const { return m_InFlight.size(); }
    size_t GetFreeCount(int binding) const;
    bool IsFree(const DataBufferGLES30* buffer) const;

private:
    void Evict();

    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES30*> m_InFlight;
    std::multimap<uint32_t, DataBufferGLES30*> m_Free[kDataBufferBindingCount];
};

// Hands a buffer back to the process's pool; the caller gives it up (null does nothing).
void ReleaseDataBuffer(DataBufferGLES30* buffer);

// The per-binding target and usage (GL_COPY_WRITE_BUFFER / GL_DYNAMIC_DRAW for an invalid one).
GLenum DataBufferTargetGLES30(int binding);
GLenum DataBufferUsageGLES30(int binding);
