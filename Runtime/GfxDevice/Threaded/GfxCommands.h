/*
 * Fixes the binary format that two sides of a command stream share: a 32-bit id says what comes
 * next, and the gfxrec structs give the shapes of the fixed blocks. Gaps that alignment would
 * leave are mostly spelled out as named fields, and the asserts at the end stop the build when a
 * checked size drifts. A size that differs between writer and reader would shift every later read
 * in the stream, so a shape and the code on both sides have to change together.
 */
#pragma once
// The command ids of the threaded device stream and the fixed-shape blocks its records
// carry. Writer (GfxDeviceClient and the threaded objects) and reader (GfxDeviceWorker)
// share these layouts; a record has no length, so both sides must agree on every shape.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"

// The fixed underlying type makes an id four bytes and lets the enum hold whatever 32-bit value is
// read, known or not. Each number is written out, so adding a command leaves the other ids
// unchanged. The numbering has holes, for example 10002, 10007 and 10096, so a range check alone
// can't recognise a known id.
enum GfxCommand : int32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetUserBackfaceMode = 10005,
    kGfxCmd_SetInvertProjection = 10006,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_SetInverseScaleFactor = 10020,
    kGfxCmd_SetWorldTransformKind = 10021,
    kGfxCmd_SetFixedFunctionLighting = 10022,
    kGfxCmd_SetMaterial = 10023,
    kGfxCmd_SetColor = 10024,
    kGfxCmd_SetViewport = 10025,
    kGfxCmd_SetScissorRect = 10026,
    kGfxCmd_DisableScissor = 10027,
    kGfxCmd_CreateTextureCombiners = 10028,
    kGfxCmd_DeleteTextureCombiners = 10029,
    kGfxCmd_SetTextureCombiners = 10030,
    kGfxCmd_SetTexture = 10031,
    kGfxCmd_SetTextureParams = 10032,
    kGfxCmd_SetTextureTransform = 10033,
    kGfxCmd_SetTextureName = 10034,
    kGfxCmd_SetMaterialProperties = 10035,
    kGfxCmd_CreateGpuProgram = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_CreateShaderParameters = 10038,
    kGfxCmd_DestroySubProgram = 10039,
    kGfxCmd_SetConstantBufferInfo = 10040,
    kGfxCmd_DisableLights = 10041,
    kGfxCmd_SetLight = 10042,
    kGfxCmd_SetAmbient = 10043,
    kGfxCmd_EnableFog = 10044,
    kGfxCmd_DisableFog = 10045,
    kGfxCmd_BeginSkinning = 10046,
    kGfxCmd_SkinMesh = 10047,
    kGfxCmd_EndSkinning = 10048,
    kGfxCmd_BeginStaticBatching = 10049,
    kGfxCmd_StaticBatchMesh = 10050,
    kGfxCmd_EndStaticBatching = 10051,
    kGfxCmd_BeginDynamicBatching = 10052,
    kGfxCmd_DynamicBatchMesh = 10053,
    kGfxCmd_DynamicBatchVertices = 10054,
    kGfxCmd_EndDynamicBatching = 10055,
    kGfxCmd_AddBatchingStats = 10056,
    kGfxCmd_CreateRenderColorSurface = 10057,
    kGfxCmd_CreateRenderDepthSurface = 10058,
    kGfxCmd_DestroyRenderSurface = 10059,
    kGfxCmd_RefreshSurfaceFlags = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_SetRenderTargetsWithFlags = 10062,
    kGfxCmd_ResolveColorSurface = 10063,
    kGfxCmd_ResolveDepthIntoTexture = 10064,
    kGfxCmd_SetSurfaceFlags = 10065,
    kGfxCmd_UploadTexture2D = 10066,
    kGfxCmd_UploadTextureSubData2D = 10067,
    kGfxCmd_UploadTextureCube = 10068,
    kGfxCmd_UploadTexture3D = 10069,
    kGfxCmd_DeleteTexture = 10070,
    kGfxCmd_QueryTexture = 10071,
    kGfxCmd_UploadTextureBytes = 10072,
    kGfxCmd_BeginFrame = 10073,
    kGfxCmd_EndFrame = 10074,
    kGfxCmd_PresentFrame = 10075,
    kGfxCmd_HandleInvalidState = 10076,
    kGfxCmd_FinishRendering = 10077,
    kGfxCmd_InsertCPUFence = 10078,
    kGfxCmd_ImmediateVertex = 10079,
    kGfxCmd_ImmediateNormal = 10080,
    kGfxCmd_ImmediateColor = 10081,
    kGfxCmd_ImmediateTexCoordAll = 10082,
    kGfxCmd_ImmediateTexCoord = 10083,
    kGfxCmd_ImmediateBegin = 10084,
    kGfxCmd_ImmediateEnd = 10085,
    kGfxCmd_CaptureScreenshot = 10086,
    kGfxCmd_ReadbackImage = 10087,
    kGfxCmd_GrabIntoRenderTexture = 10088,
    kGfxCmd_BlockingCall = 10089,
    kGfxCmd_ResetFrameStats = 10090,
    kGfxCmd_BeginFrameStats = 10091,
    kGfxCmd_EndFrameStats = 10092,
    kGfxCmd_GetFrameStats = 10093,
    kGfxCmd_RestoreFrameStats = 10094,
    kGfxCmd_SynchronizeStats = 10095,
    kGfxCmd_SetWireframe = 10097,
    kGfxCmd_Quit = 10099,
    kGfxCmd_VBO_UpdateVertexData = 10100,
    kGfxCmd_VBO_UpdateIndexData = 10101,
    kGfxCmd_VBO_DrawVBO = 10102,
    kGfxCmd_VBO_DrawCustomIndexed = 10103,
    kGfxCmd_VBO_RebuildAfterContextLoss = 10104,
    kGfxCmd_VBO_UnmapVertexStream = 10105,
    kGfxCmd_VBO_SetStreamUsage = 10107,
    kGfxCmd_VBO_SetIndexUsageDynamic = 10108,
    kGfxCmd_VBOCreate = 10113,
    kGfxCmd_VBODestroy = 10114,
    kGfxCmd_VBO_PrepareAsSkinTarget = 10115,
    kGfxCmd_DynVBO_ReleaseChunk = 10116,
    kGfxCmd_DynVBO_DrawChunk = 10117,
    kGfxCmd_CallDisplayList = 10118,
    kGfxCmd_ReturnFromDisplayList = 10119,
    kGfxCmd_AcquireWorkerContext = 10126,
    kGfxCmd_ReleaseWorkerContext = 10127,
    kGfxCmd_IssuePluginEvent = 10137,
    kGfxCmd_WriteComputeBuffer = 10138,
    kGfxCmd_ReadComputeBuffer = 10139,
    kGfxCmd_CopyComputeBufferValue = 10140,
    kGfxCmd_BindComputeTargetTexture = 10141,
    kGfxCmd_BindComputeTargetBuffer = 10142,
    kGfxCmd_UnbindComputeTargets = 10143,
    kGfxCmd_CreateComputeProgram = 10144,
    kGfxCmd_DestroyComputeProgram = 10145,
    kGfxCmd_CreateComputeConstantBuffers = 10146,
    kGfxCmd_DestroyComputeConstantBuffers = 10147,
    kGfxCmd_SetupComputeBuffer = 10148,
    kGfxCmd_DestroyComputeBuffer = 10149,
    kGfxCmd_WriteComputeConstantBuffers = 10150,
    kGfxCmd_BindComputeResources = 10151,
    kGfxCmd_RunComputeProgram = 10152,
    kGfxCmd_IssueCountedDraw = 10153,
    kGfxCmd_IssueBufferDraw = 10154,
    // The assert on kGfxSharedStatsSize refers to this command by its number, 10155.
    kGfxCmd_ReadbackStats = 10155,
    kGfxCmd_DeleteGPUSkinningInfo = 10157,
    kGfxCmd_SkinOnGPU = 10158,
    kGfxCmd_UpdateSkinSourceData = 10159,
    kGfxCmd_UpdateSkinBonePoses = 10160,
    kGfxCmd_SetStereoTarget = 10162,
    kGfxCmd_NotifyValue = 10163,
};

// Whether an id is one the stream uses; the reader treats every other id as malformed.
bool IsKnownGfxCommand(int32_t id);

enum
{
    kGfxStreamChunkSize = 4096,
    // This is 8,388,608 bytes. kGfxMaxBlockBytes is 32 times as large, so a block within that
    // limit can still be bigger than a stream of the default size.
    kGfxDefaultStreamSize = 8 * 1024 * 1024,
    kGfxDisplayListMaxDepth = 4,
    kGfxReadbackStatsChunk = 16384,
    // The shared device statistics record: what 10155 reads back, the fixed part of the
    // real device's capabilities.
    kGfxSharedStatsSize = 288,
};

// The two sizes are defined separately. Growing the fixed part of the capabilities stops the build
// here until the 288 is changed too, rather than letting the readback copy too little or too much.
static_assert(kGfxSharedStatsSize == kDeviceCapabilitiesFixedBytes, "10155 reads back the capabilities' fixed part");

// No single block of the stream may ask for more: a record claiming more is malformed.
constexpr uint32_t kGfxMaxBlockBytes = 256u * 1024u * 1024u;
// No index block of the stream may hold more indices.
constexpr uint32_t kMaxBlockIndices = 64u * 1024u * 1024u;

// Fixed-shape blocks, laid out as the records give them. Bytes named "unwritten" keep
// whatever the buffer held.
namespace gfxrec
{
// Seven four-byte values, 4 + 16 + 4 + 4 = 28 bytes, so there is no padding to name.
struct Clear
{
    int32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
struct WorldTransformKind
{
    int32_t kind;
    int32_t mirrored;
};
struct FixedFunctionLighting
{
    uint8_t on;
    uint8_t separateSpecular;
    // These two bytes bring colorMaterial to offset 4. Without them the compiler would insert the
    // same gap as unnamed padding.
    uint8_t zero[2];
    int32_t colorMaterial;
};
struct Material
{
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    // The seventeenth float, at byte 64, which makes the block 68 bytes. Giving this struct
    // alignas(8) like its neighbours would round it up to 72 and change the record.
    float shininess;
};
struct Rect
{
    int32_t x, y, width, height;
};
struct CombinerCreate
{
    int32_t count;
    uint8_t first;
    uint8_t second;
    uint8_t zero[2];
};
// Three 32-bit values end at byte 12, and the unwritten field moves the 64-bit texture to byte 16,
// for 32 bytes in all. That field may hold anything, so blocks must not be compared or hashed as
// raw bytes.
struct alignas(8) SetTexture
{
    int32_t programKind;
    int32_t unit;
    int32_t samplerUnit;
    int32_t unwritten;
    uint64_t texture;
    int32_t dimension;
    float mipBias;
};
struct alignas(8) TextureParams
{
    uint64_t texture;
    int32_t dimension;
    int32_t filter;
    int32_t wrap;
    int32_t aniso;
    // Sits at byte 24; the three bytes after it put colorSpace at 28 and end the block at 32.
    uint8_t hasMipMaps;
    uint8_t zero[3];
    int32_t colorSpace;
};
struct TextureTransform
{
    int32_t unit;
    int32_t dimension;
    int32_t texGen;
    uint8_t identity;
    uint8_t unwritten[3];
    float matrix[16];
};
struct alignas(8) TextureName
{
    uint64_t texture;
    int32_t lengthPlusOne;
    int32_t unwritten;
};
// Only the three addresses travel, not what they point at. Writer and reader therefore have to
// share an address space, and whatever the reader follows must stay alive until it has finished
// with it.
struct alignas(8) CreateGpuProgram
{
    const char* source;
    void* output;
    void* reply;
};
// Three arrays of six entries each: 48 + 48 + 24 = 120 bytes. All six slots are present in every
// record, because the shape can't shrink when fewer are in use.
struct alignas(8) SetShaders
{
    void* programs[6];
    void* params[6];
    int32_t sizes[6];
};
struct alignas(8) CreateShaderParameters
{
    void* program;
    int32_t fogMode;
    int32_t unwritten;
};
struct alignas(8) StaticBatchMesh
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    IndexBufferData indices;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};
struct BeginStaticBatching
{
    ShaderChannelBindings bindings;
    int32_t topology;
};
struct alignas(8) EndStaticBatching
{
    void* cell;
    float matrix[16];
    uint32_t transformType;
    uint32_t channelMask;
};
// The bindings take 40 bytes and the mask 4, so the first unwritten field is needed to start
// maxVertices at byte 48. The second one fills the end, bringing the block to 72 bytes.
struct alignas(8) BeginDynamicBatching
{
    ShaderChannelBindings bindings;
    uint32_t channelMask;
    uint32_t unwritten;
    uint64_t maxVertices;
    uint64_t maxIndices;
    int32_t topology;
    int32_t unwritten2;
};
struct alignas(8) DynamicBatchMesh
{
    float matrix[16];
    VertexBufferData vertices;
    uint32_t firstVertex;
    uint32_t vertexCount;
    IndexBufferData indices;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};
// Vertices and indices are referred to by address, so both arrays must outlive the reader's use of
// them. Indices are 16-bit and can name vertices up to 65535 at most, although vertexCount itself
// is wider.
struct alignas(8) DynamicBatchVertices
{
    float matrix[16];
    const void* vertices;
    uint32_t vertexCount;
    uint32_t unwritten;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t packedColor;
};
struct BatchingStats
{
    int32_t triangles, vertices, drawCalls;
};
struct alignas(8) CreateColorSurface
{
    uint64_t texture;
    int32_t width, height, samples, depth, dimension, format;
    uint32_t flags;
    int32_t unwritten;
};
struct alignas(8) CreateDepthSurface
{
    uint64_t texture;
    int32_t width, height, samples, dimension, depthFormat;
    uint32_t flags;
};
// The colour array takes 32 bytes whatever count says, which keeps the depth pointer at byte 32
// for one target or four.
struct alignas(8) SetRenderTargets
{
    void* colors[4];
    void* depth;
    int32_t count;
    int32_t mipLevel;
    int32_t face;
    int32_t unwritten;
};
struct alignas(8) SurfacePair
{
    void* first;
    void* second;
};
struct alignas(8) SurfaceFlags
{
    void* surface;
    uint32_t flags;
    uint32_t keep;
};
struct alignas(8) Upload2D
{
    uint64_t texture;
    int32_t dimension, dataSize, width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t skipMipLevels, usageMode, colorSpace;
};
struct alignas(8) UploadSub2D
{
    uint64_t texture;
    int32_t dataSize, mipLevel, x, y, width, height, format, colorSpace;
};
// Cube (face data size, size, format, mips, flags, colour space) and 3D (width, height,
// depth, format, mips, flags) share the shape.
struct alignas(8) UploadCubeOr3D
{
    // Nothing in the block says which kind of upload it is. The meaning of a to f depends on the
    // command id read before it, so a change to either upload's field order must be made on both
    // sides.
    uint64_t texture;
    int32_t dataSize;
    int32_t a, b, c, d, e, f;
    int32_t unwritten;
};
// The texture and five 32-bit values end at byte 28; the unwritten field moves the reply pointer
// to byte 32, for 40 bytes in all.
struct alignas(8) QueryTexture
{
    uint64_t texture;
    int32_t a, b, c, d, e;
    int32_t unwritten;
    void* reply;
};
struct alignas(8) TextureBytes
{
    uint64_t texture;
    int32_t b, c, d;
    int32_t dataSize;
    int32_t last;
    int32_t unwritten;
};
struct Present
{
    uint8_t signal;
    uint8_t hasSurface;
    uint8_t zero[2];
    int32_t presentNumber;
};
struct alignas(8) SurfaceDescription
{
    void* surface;
    uint8_t rest[32];
};
struct Vec3
{
    float x, y, z;
};
struct TexCoordUnit
{
    int32_t unit;
    float x, y, z;
};
// The destination and the reply are plain addresses, so both must stay valid until the reader has
// carried out the command.
struct alignas(8) Screenshot
{
    int32_t left, bottom, width, height;
    uint8_t* destination;
    void* reply;
};
struct alignas(8) Readback
{
    void* image;
    int32_t left, bottom, width, height, destX, destY;
    void* reply;
};
struct alignas(8) Grab
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};
// The position of the first index is given in bytes: with 16-bit indices, index 300 is at byte
// 600. The layout is 8 + 40 + 24 = 72 bytes, the last field being there to fill the end.
struct alignas(8) DrawVBO
{
    void* cell;
    ShaderChannelBindings bindings;
    uint32_t firstIndexByte, indexCount;
    int32_t topology;
    uint32_t ignored, vertexCount;
    int32_t unwritten;
};
// Unlike VBO::DrawCustomIndexed, this block has no field for the indices, only their count. The
// count is signed here but unsigned in that call; the kMaxBlockIndices limit of 67,108,864 fits in
// both.
struct alignas(8) DrawCustomIndexed
{
    void* cell;
    ShaderChannelBindings bindings;
    int32_t indexCount;
    int32_t topology;
    uint32_t firstVertex, endVertex, vertexCount;
    int32_t unwritten;
};
struct alignas(8) VBOStream
{
    void* cell;
    int32_t stream;
    int32_t value;
};
// Carries the stride beside the mask. For comparison, VertexStrideForChannelMask gives 12 + 4 = 16
// for mask 5, position and colour. All fields are 32-bit, so the block stays at 20 bytes.
struct ReleaseChunk
{
    uint32_t channelMask, stride, vertexCount, indexCount;
    int32_t topology;
};
// The alignment rounds this to 8 bytes though only the first one carries a value; the other seven
// are padding and shouldn't be read.
struct alignas(8) CaptureReply
{
    uint8_t value;
};

// The fields add up to 4 + 4 + 29 + 1 = 38 bytes, rounded up to 40 by the 32-bit members. These
// asserts check sizes only: swapping two fields of the same width still compiles, yet breaks a
// reader that expects the old order.
static_assert(sizeof(ShaderChannelBindings) == 40, "channel bindings travel as 40 bytes");
static_assert(sizeof(VertexBufferData) == 88, "vertex data description travels as 88 bytes");
static_assert(sizeof(TextureUnitBinding) == 88, "texture unit binding travels as 88 bytes");
static_assert(sizeof(Clear) == 28 && sizeof(FixedFunctionLighting) == 8 && sizeof(Material) == 68);
static_assert(sizeof(SetTexture) == 32 && sizeof(TextureParams) == 32 && sizeof(TextureTransform) == 80);
// These totals count on 8-byte pointers: CreateGpuProgram is three of them, 24 bytes. A target
// with 4-byte pointers fails to compile here.
static_assert(sizeof(TextureName) == 16 && sizeof(CreateGpuProgram) == 24 && sizeof(SetShaders) == 120);
static_assert(sizeof(StaticBatchMesh) == 32 && sizeof(BeginStaticBatching) == 44);
static_assert(sizeof(EndStaticBatching) == 80 && sizeof(BeginDynamicBatching) == 72);
static_assert(sizeof(DynamicBatchMesh) == 184 && sizeof(DynamicBatchVertices) == 96);
static_assert(sizeof(CreateColorSurface) == 40 && sizeof(CreateDepthSurface) == 32);
static_assert(sizeof(SetRenderTargets) == 56 && sizeof(Upload2D) == 48 && sizeof(UploadSub2D) == 40);
static_assert(sizeof(UploadCubeOr3D) == 40 && sizeof(QueryTexture) == 40 && sizeof(TextureBytes) == 32);
static_assert(sizeof(Present) == 8 && sizeof(SurfaceDescription) == 40 && sizeof(Screenshot) == 32);
static_assert(sizeof(Readback) == 40 && sizeof(Grab) == 32 && sizeof(DrawVBO) == 72);
static_assert(sizeof(DrawCustomIndexed) == 72 && sizeof(VBOStream) == 16 && sizeof(ReleaseChunk) == 20);
// Both types are declared outside this namespace, so a field added to either one shows up here as
// a build error.
static_assert(sizeof(GfxFogParams) == 32 && sizeof(VertexLightData) == 64);
}
