/*
 * Defines the records and numbers that the graphics device, its back ends and the program
 * parameter code pass to one another. Render states are described by small descriptors that are
 * compared byte by byte, and a device state object keeps the descriptor it was made from.
 * BuiltinShaderParamValues is the one class with working storage: the device writes into it by
 * index, and GpuProgramParameters::PrepareValues reads it when it fills a value buffer.
 */
#pragma once
// Value types of the graphics device interface: renderer kinds, the render-state
// descriptors and their cached state objects, fog and vertex-light records, texture
// IDs, render-surface handles and the built-in shader parameter values a device keeps.
#include <cstdint>
#include <cstring>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/TexEnv.h"

enum GfxDeviceRenderer
{
    // The numbers have gaps and are compared directly in the device factories and program checks,
    // so a new kind needs a value of its own and existing ones must stay put.
    kGfxRendererClientWithoutDevice = 0,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES2xReserved = 10,
    kGfxRendererOpenGLES30 = 11,
    kGfxRendererMetal = 16,
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

enum ShaderProgramKind
{
    kShaderKindNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderKindCount = 6,
};

enum CompareFunction
{
    // Means that no test is made, which is how the alpha test is switched off by default. It is a
    // different value from kFuncAlways, although both let everything through.
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
};

enum BlendOp
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

typedef uint32_t ComputeBufferID;

// Back-end render surface record; the devices derive their own.
struct RenderSurfaceBase
{
    TextureID textureID = 0;
    int width = 0;
    int height = 0;
    int samples = 1;
    uint32_t flags = 0;
    bool backBuffer = false;
};

// A thin pointer to a surface record that it does not own: copying a handle copies the address,
// and destroying it frees nothing. RenderSurfaceBase has no virtual destructor, so a back end must
// delete its surface through the derived type.
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;
    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    // Compares identity, not contents. Two surfaces of equal size are different, while two empty
    // handles are equal.
    friend bool operator==(const RenderSurfaceHandle& a, const RenderSurfaceHandle& b) { return a.object == b.object; }
    friend bool operator!=(const RenderSurfaceHandle& a, const RenderSurfaceHandle& b) { return a.object != b.object; }
};

// Descriptors compare as whole records: the state caches key on them.
template <class T>
struct DescriptorOrder
{
    // Gives a strict order for use as a map comparator, but not a numeric one. Because bytes are
    // compared, 0.0f and -0.0f in a float field make two different keys, and a descriptor type
    // must not contain compiler-inserted padding with undefined contents.
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

struct GfxBlendState
{
    int32_t srcBlend = kBlendOne;
    int32_t dstBlend = kBlendZero;
    int32_t srcBlendAlpha = kBlendOne;
    int32_t dstBlendAlpha = kBlendZero;
    int32_t blendOp = kBlendOpAdd;
    int32_t blendOpAlpha = kBlendOpAdd;
    int32_t renderTargetWriteMask = 15;
    int32_t alphaTest = kFuncDisabled;
    uint8_t alphaToMask = 0;
    // Named and zeroed so that memcmp sees defined bytes. Eight 4-byte fields and the flag make 33
    // bytes, and these three fill the record up to 36. A field added after alphaToMask should take
    // its room from here.
    uint8_t padding[3] = {};

    bool IsBlendingOff() const
    {
        // Only the four factors are looked at, not the blend operations or the write mask. A
        // default descriptor answers true; changing just dstBlendAlpha to kBlendOne makes it
        // false.
        return srcBlend == kBlendOne && dstBlend == kBlendZero && srcBlendAlpha == kBlendOne &&
               dstBlendAlpha == kBlendZero;
    }
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    // Fills the gap before the 4-byte depthFunc, for the same byte-wise comparison.
    uint8_t padding[3] = {};
    int32_t depthFunc = kFuncLess;
};

struct GfxStencilState
{
    // With the defaults below, switching this on alone changes nothing visible: the test passes on
    // both faces and each outcome keeps the stored stencil value.
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t padding = 0;
    int32_t stencilFuncFront = kFuncAlways;
    int32_t stencilPassOpFront = kStencilOpKeep;
    int32_t stencilFailOpFront = kStencilOpKeep;
    int32_t stencilZFailOpFront = kStencilOpKeep;
    int32_t stencilFuncBack = kFuncAlways;
    int32_t stencilPassOpBack = kStencilOpKeep;
    int32_t stencilFailOpBack = kStencilOpKeep;
    int32_t stencilZFailOpBack = kStencilOpKeep;
};

struct GfxRasterState
{
    // Three 4-byte fields leave no gap, so this descriptor needs no padding member.
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

// Cached state objects start with their descriptor; the back ends append what they need.
struct DeviceBlendState
{
    GfxBlendState sourceState;
    // Lets a back end's extended object be deleted through this base. It also adds a hidden table
    // pointer to the object, so compare sourceState and not the whole object.
    virtual ~DeviceBlendState() = default;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
    virtual ~DeviceDepthState() = default;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
    virtual ~DeviceStencilState() = default;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
    virtual ~DeviceRasterState() = default;
};

struct GfxFogParams
{
    int32_t mode = kFogDisabled;
    ColorRGBAf color;
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;
};

// One vertex light as the render loops hand it to GfxDevice::SetLight.
struct VertexLightData
{
    float position[4] = {};
    float spotDirection[4] = {};
    ColorRGBAf color;
    float range = 0.0f;
    float quadAtten = 0.0f;
    float spotAngle = 0.0f;
    int32_t type = 0;
};

enum { kLightTypeDirectional = 1 };

enum
{
    kBuiltinObjectMatrixCount = 15,
    // Bounds the units that receive a texture transform in ApplyTextureUnitBinding; valid units
    // are 0 to 7.
    kMaxSupportedTextureUnits = 8,
    kMaxColorTargets = 4,
};

// The values shaders read under the built-in parameter names; kept by the device.
class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();

    // Indices are not checked here or in the other accessors; PrepareValues tests them against the
    // counts before it reads. The returned address points into this object and may be kept in a
    // display-list patch, so the object has to stay where it is while such a patch is in use.
    const float* GetVectorParam(int index) const { return m_Vectors[index]; }
    void SetVectorParam(int index, float x, float y, float z, float w)
    {
        m_Vectors[index][0] = x;
        m_Vectors[index][1] = y;
        m_Vectors[index][2] = z;
        m_Vectors[index][3] = w;
    }
    // Copies 16 bytes, so the source must hold four floats even if fewer are meaningful.
    void SetVectorParam(int index, const float* four) { std::memcpy(m_Vectors[index], four, 16); }
    float* GetWritableVectorParam(int index) { return m_Vectors[index]; }

    const Matrix4x4f& GetMatrixParam(int index) const { return m_Matrices[index]; }
    // Writes through this reference go straight into the stored matrix, and the next PrepareValues
    // picks them up without any further call.
    Matrix4x4f& GetWritableMatrixParam(int index) { return m_Matrices[index]; }
    void SetMatrixParam(int index, const Matrix4x4f& m) { m_Matrices[index] = m; }

    const Prismel::TexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    Prismel::TexEnv& GetWritableTexEnvParam(int index) { return m_TexEnvs[index]; }

    const float* GetInstanceVectorParam() const { return m_InstanceScale; }
    void SetInstanceVectorParam(float x, float y, float z, float w)
    {
        m_InstanceScale[0] = x;
        m_InstanceScale[1] = y;
        m_InstanceScale[2] = z;
        m_InstanceScale[3] = w;
    }

private:
    float m_Vectors[BuiltinShaderParams::kVectorCount][4];
    Matrix4x4f m_Matrices[BuiltinShaderParams::kMatrixCount];
    Prismel::TexEnv m_TexEnvs[BuiltinShaderParams::kTexEnvCount];
    float m_InstanceScale[4];
};

// Built-in vector indices the device writes itself.
enum BuiltinVectorIndex
{
    // The four light blocks start eight apart, which leaves eight slots for each before the next
    // begins; the ambient colour follows at 32. These numbers index m_Vectors directly and must
    // agree with the numbering in BuiltinShaderParams.
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
};

enum BuiltinMatrixIndex
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
};
