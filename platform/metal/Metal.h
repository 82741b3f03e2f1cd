#pragma once
// The GPU interface the Metal back end calls, with no GPU behind it: every object keeps its
// state in memory, does what needs no rasterising (buffer contents, texture regions, blit
// copies, mipmaps, the clears of load actions), validates descriptors, and writes one line
// per call into the recorder. Command buffers commit on a queue thread that runs their
// completion handlers. By default the system device is absent; EnableRecordingDevice makes one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mtl
{

// ---- The call record --------------------------------------------------------------------
// One line per call: "object.call arguments". Lines go to memory (tests) and, when a path was
// given, to a file as they come.
class Recorder
{
public:
    static Recorder& Get();

    void Start(const std::string& path); // empty path: memory only
    void Stop();
    bool IsOn() const { return m_On.load(std::memory_order_relaxed); }
    void Line(const std::string& text);
    void Linef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::vector<std::string> Lines() const;
    void Clear();
    // Lines starting with the prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;
    size_t Count(const std::string& prefix) const { return Matching(prefix).size(); }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
    std::FILE* m_File = nullptr;
    std::atomic<bool> m_On{false};
};

// ---- Enumerations (the interface's own numbers) -----------------------------------------
enum PixelFormat : uint32_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR8Unorm_sRGB = 11,
    PixelFormatR16Float = 25,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatR32Uint = 53,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRG32Uint = 103,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Uint = 123,
    PixelFormatRGBA32Float = 125,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
};
// Bytes of one pixel, 0 for a format this layer does not store (block-compressed ones).
int PixelFormatBytes(uint32_t format);

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureType3D = 7,
};
enum LoadAction : uint32_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};
enum StoreAction : uint32_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    StoreActionMultisampleResolve = 2,
};
enum FunctionType : uint32_t
{
    FunctionTypeVertex = 1,
    FunctionTypeFragment = 2,
    FunctionTypeKernel = 3,
};
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusCompleted = 4,
};

struct Origin
{
    uint64_t x = 0, y = 0, z = 0;
};
struct Size
{
    uint64_t width = 0, height = 0, depth = 1;
};
struct Region
{
    Origin origin;
    Size size;
};
struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect
{
    uint64_t x = 0, y = 0, width = 0, height = 0;
};
struct ClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// ---- Resources --------------------------------------------------------------------------
class Object
{
public:
    virtual ~Object() = default;
    std::string label;
    // A short name for the record: "buffer#3".
    const std::string& Name() const { return m_Name; }

protected:
    explicit Object(const char* kind);

private:
    std::string m_Name;
};

class Buffer : public Object
{
public:
    explicit Buffer(uint64_t length);
    void* contents() { return m_Bytes.data(); }
    uint64_t length() const { return m_Bytes.size(); }
    void setLabel(const std::string& text);

private:
    std::vector<uint8_t> m_Bytes;
};
using BufferRef = std::shared_ptr<Buffer>;

struct TextureDescriptor
{
    uint32_t textureType = TextureType2D;
    uint32_t pixelFormat = PixelFormatRGBA8Unorm;
    uint64_t width = 1, height = 1, depth = 1;
    uint64_t mipmapLevelCount = 1;
    uint64_t sampleCount = 1;
    uint64_t arrayLength = 1;
};

// Shared ownership reaches a texture known by address only: a holder of its raw pointer can
// take a strong reference of its own (retain), as long as some reference still holds it.
class Texture : public Object, public std::enable_shared_from_this<Texture>
{
public:
    explicit Texture(const TextureDescriptor& descriptor);
    const TextureDescriptor& descriptor() const { return m_Desc; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint64_t width() const { return m_Desc.width; }
    uint64_t height() const { return m_Desc.height; }
    uint64_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    uint64_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t textureType() const { return m_Desc.textureType; }
    uint64_t Slices() const;
    uint64_t LevelWidth(uint64_t level) const;
    uint64_t LevelHeight(uint64_t level) const;

    // False (and nothing written) for a region outside the level or an unknown slice.
    bool replaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes,
                       uint64_t bytesPerRow, uint64_t bytesPerImage);
    bool replaceRegion(const Region& region, uint64_t level, const void* bytes, uint64_t bytesPerRow)
    {
        return replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    bool getBytes(void* out, uint64_t bytesPerRow, const Region& region, uint64_t level, uint64_t slice = 0) const;

    // Storage of one level of one slice (tightly packed rows); empty for unstored formats.
    std::vector<uint8_t>& Level(uint64_t level, uint64_t slice);
    const std::vector<uint8_t>& Level(uint64_t level, uint64_t slice) const;
    void FillLevel(uint64_t level, uint64_t slice, const ClearColor& color);
    void GenerateMipmaps();

private:
    TextureDescriptor m_Desc;
    std::vector<std::vector<uint8_t>> m_Levels; // slice-major
};
using TextureRef = std::shared_ptr<Texture>;

class Function : public Object
{
public:
    Function(std::string name, uint32_t type);
    const std::string& name() const { return m_FunctionName; }
    uint32_t functionType() const { return m_Type; }

private:
    std::string m_FunctionName;
    uint32_t m_Type;
};
using FunctionRef = std::shared_ptr<Function>;

// A compiled library in name only: it knows the entry points the source declares
// ("vertex", "fragment" or "kernel" functions), nothing is compiled.
class Library : public Object
{
public:
    explicit Library(const std::string& source);
    FunctionRef newFunctionWithName(const std::string& name) const;
    const std::vector<std::pair<std::string, uint32_t>>& EntryPoints() const { return m_Entries; }

private:
    std::vector<std::pair<std::string, uint32_t>> m_Entries;
};
using LibraryRef = std::shared_ptr<Library>;

struct Error
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// ---- Samplers ---------------------------------------------------------------------------
enum SamplerFilter : uint32_t
{
    SamplerMinMagFilterNearest = 0,
    SamplerMinMagFilterLinear = 1,
};
enum SamplerMipFilter : uint32_t
{
    SamplerMipFilterNotMipmapped = 0,
    SamplerMipFilterNearest = 1,
    SamplerMipFilterLinear = 2,
};
enum SamplerAddressMode : uint32_t
{
    SamplerAddressModeClampToEdge = 0,
    SamplerAddressModeRepeat = 2,
};
struct SamplerDescriptor
{
    uint32_t minFilter = SamplerMinMagFilterNearest;
    uint32_t magFilter = SamplerMinMagFilterNearest;
    uint32_t mipFilter = SamplerMipFilterNotMipmapped;
    uint64_t maxAnisotropy = 1;
    uint32_t sAddressMode = SamplerAddressModeClampToEdge;
    uint32_t tAddressMode = SamplerAddressModeClampToEdge;
    uint32_t rAddressMode = SamplerAddressModeClampToEdge;
    std::string label;
};
class SamplerState : public Object
{
public:
    explicit SamplerState(const SamplerDescriptor& descriptor);
    const SamplerDescriptor& Descriptor() const { return m_Desc; }

private:
    SamplerDescriptor m_Desc;
};
using SamplerStateRef = std::shared_ptr<SamplerState>;

// ---- Depth and stencil -------------------------------------------------------------------
struct StencilDescriptor
{
    uint32_t stencilCompareFunction = 7; // always
    uint32_t stencilFailureOperation = 0;
    uint32_t depthFailureOperation = 0;
    uint32_t depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};
struct DepthStencilDescriptor
{
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    bool hasFrontStencil = false;
    bool hasBackStencil = false;
    StencilDescriptor frontFaceStencil;
    StencilDescriptor backFaceStencil;
    std::string label;
};
class DepthStencilState : public Object
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& descriptor);
    const DepthStencilDescriptor& Descriptor() const { return m_Desc; }

private:
    DepthStencilDescriptor m_Desc;
};
using DepthStencilStateRef = std::shared_ptr<DepthStencilState>;

// ---- Pass and state descriptors ---------------------------------------------------------
struct RenderPassAttachment
{
    TextureRef texture;
    TextureRef resolveTexture;
    uint64_t level = 0;
    uint64_t slice = 0;
    uint32_t loadAction = LoadActionDontCare;
    uint32_t storeAction = StoreActionDontCare;
};
struct RenderPassColorAttachment : RenderPassAttachment
{
    ClearColor clearColor;
};
struct RenderPassDepthAttachment : RenderPassAttachment
{
    double clearDepth = 1.0;
};
struct RenderPassStencilAttachment : RenderPassAttachment
{
    uint32_t clearStencil = 0;
};
struct RenderPassDescriptor
{
    RenderPassColorAttachment colorAttachments[8];
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
};

struct RenderPipelineColorAttachment
{
    uint32_t pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 15;
};
// Where each vertex attribute comes from and how each vertex buffer steps.
struct VertexAttribute
{
    bool used = false;
    uint32_t format = 0;
    uint64_t offset = 0;
    uint64_t bufferIndex = 0;
};
struct VertexBufferLayout
{
    bool used = false;
    uint64_t stride = 0;
    uint32_t stepFunction = 1; // 0 constant, 1 per vertex
    uint64_t stepRate = 1;
};
struct VertexDescriptor
{
    VertexAttribute attributes[31];
    VertexBufferLayout layouts[31];
};
using VertexDescriptorRef = std::shared_ptr<VertexDescriptor>;

struct RenderPipelineDescriptor
{
    VertexDescriptorRef vertexDescriptor;
    std::string label;
    FunctionRef vertexFunction;
    FunctionRef fragmentFunction;
    RenderPipelineColorAttachment colorAttachments[8];
    uint32_t depthAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint64_t sampleCount = 1;
};
class RenderPipelineState : public Object
{
public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& descriptor);
    const RenderPipelineDescriptor& Descriptor() const { return m_Desc; }

private:
    RenderPipelineDescriptor m_Desc;
};
using RenderPipelineStateRef = std::shared_ptr<RenderPipelineState>;

// ---- Encoders and command buffers -------------------------------------------------------
class CommandBuffer;

class RenderCommandEncoder : public Object
{
public:
    explicit RenderCommandEncoder(CommandBuffer* owner);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setRenderPipelineState(const RenderPipelineStateRef& state);
    void setVertexBuffer(const BufferRef& buffer, uint64_t offset, uint64_t index);
    void setFragmentBuffer(const BufferRef& buffer, uint64_t offset, uint64_t index);
    void setVertexBytes(const void* bytes, uint64_t length, uint64_t index);
    void setFragmentTexture(const TextureRef& texture, uint64_t index);
    void setVertexTexture(const TextureRef& texture, uint64_t index);
    void setFragmentSamplerState(const SamplerStateRef& sampler, uint64_t index);
    void setDepthStencilState(const DepthStencilStateRef& state);
    void setStencilReferenceValue(uint32_t value);
    void setVertexSamplerState(const SamplerStateRef& sampler, uint64_t index);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding); // 0 clockwise, 1 counter-clockwise
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setTriangleFillMode(uint32_t mode); // 0 fill, 1 lines
    void drawPrimitives(uint32_t primitive, uint64_t start, uint64_t count);
    void drawIndexedPrimitives(uint32_t primitive, uint64_t indexCount, uint32_t indexType, const BufferRef& indices,
                               uint64_t offset);
    void endEncoding();
    bool IsEnded() const { return m_Ended; }

private:
    CommandBuffer* m_Owner;
    bool m_Ended = false;
};
using RenderCommandEncoderRef = std::shared_ptr<RenderCommandEncoder>;

class BlitCommandEncoder : public Object
{
public:
    explicit BlitCommandEncoder(CommandBuffer* owner);
    void generateMipmapsForTexture(const TextureRef& texture);
    // Copies one region of a level and slice; a region outside either texture copies nothing.
    void copyFromTexture(const TextureRef& source, uint64_t sourceSlice, uint64_t sourceLevel, Origin sourceOrigin,
                         Size sourceSize, const TextureRef& destination, uint64_t destinationSlice,
                         uint64_t destinationLevel, Origin destinationOrigin);
    void endEncoding();

private:
    CommandBuffer* m_Owner;
    bool m_Ended = false;
};
using BlitCommandEncoderRef = std::shared_ptr<BlitCommandEncoder>;

class CommandQueue;

class CommandBuffer : public Object, public std::enable_shared_from_this<CommandBuffer>
{
public:
    explicit CommandBuffer(CommandQueue* queue);
    // Null when an encoder of this buffer is still open or the buffer was committed.
    RenderCommandEncoderRef renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor);
    BlitCommandEncoderRef blitCommandEncoder();
    void presentDrawable(const std::string& drawable);
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    void commit();
    void waitUntilCompleted();
    uint32_t status() const { return m_Status.load(); }

private:
    friend class CommandQueue;
    friend class RenderCommandEncoder;
    friend class BlitCommandEncoder;
    void Complete();

    CommandQueue* m_Queue;
    std::vector<std::function<void(CommandBuffer&)>> m_Handlers;
    std::atomic<uint32_t> m_Status{CommandBufferStatusNotEnqueued};
    bool m_EncoderOpen = false;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
};
using CommandBufferRef = std::shared_ptr<CommandBuffer>;

// Committed buffers complete in order on the queue's thread, which runs their handlers.
class CommandQueue : public Object
{
public:
    CommandQueue();
    ~CommandQueue() override;
    CommandBufferRef commandBuffer();
    // Waits until every committed buffer has completed.
    void Drain();

private:
    friend class CommandBuffer;
    void Enqueue(CommandBufferRef buffer);
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<CommandBufferRef> m_Pending;
    bool m_Busy = false;
    bool m_Stop = false;
    std::thread m_Thread;
};
using CommandQueueRef = std::shared_ptr<CommandQueue>;

// ---- The device -------------------------------------------------------------------------
class Device : public Object
{
public:
    Device();
    BufferRef newBufferWithLength(uint64_t length, uint32_t options);
    BufferRef newBufferWithBytes(const void* bytes, uint64_t length, uint32_t options);
    // Null for an invalid descriptor (pixel format 0, a zero size, a level count beyond the
    // chain, multisampling outside a multisample type) and for one whose level 0 would take
    // more than the storage budget.
    static constexpr uint64_t kTextureStorageBudget = 1ull << 30;
    TextureRef newTextureWithDescriptor(const TextureDescriptor& descriptor);
    // Always answers a library; an error comes back when the source declares no entry point.
    LibraryRef newLibraryWithSource(const std::string& source, Error* error);
    // Null with an error when a function is missing or of the wrong type.
    RenderPipelineStateRef newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                Error* error);
    DepthStencilStateRef newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);
    // Null for an anisotropy outside 1..16.
    SamplerStateRef newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);
    CommandQueueRef newCommandQueue();
};
using DeviceRef = std::shared_ptr<Device>;

// The system's device: null unless the recording device was enabled.
DeviceRef CreateSystemDefaultDevice();
// Enables the device and starts the recorder (path may be empty: memory only).
void EnableRecordingDevice(const std::string& recordPath);
void DisableRecordingDevice();
bool IsRecordingDeviceEnabled();

} // namespace mtl
