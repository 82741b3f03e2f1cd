#pragma once
// Services shared by the OpenGL ES devices: the table of entry points found by name at run
// time, the renderer detection that fills the OpenGL ES capabilities, the program-binary
// cache decision, and the device state block with its unknown-value resets, the current
// program, the front-face rule and the per-texture-unit records.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/ApiGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Maths/Matrix4x4.h"

struct DeviceCapabilities;

// Entry points that OpenGL ES 2.0 only has through extensions; null when absent.
struct GLESEntryPointTable
{
    void (*pushGroupMarker)(GLsizei, const GLchar*) = nullptr;
    void (*popGroupMarker)() = nullptr;
    void (*genQueries)(GLsizei, GLuint*) = nullptr;
    void (*deleteQueries)(GLsizei, const GLuint*) = nullptr;
    void (*beginQuery)(GLenum, GLuint) = nullptr;
    void (*endQuery)(GLenum) = nullptr;
    void (*getQueryObjectuiv)(GLuint, GLenum, GLuint*) = nullptr;
    void (*getProgramBinary)(GLuint, GLsizei, GLsizei*, GLenum*, void*) = nullptr;
    void (*programBinary)(GLuint, GLenum, const void*, GLint) = nullptr;
    void* uniformBlockParameter = nullptr;
    void* uniformBlockName = nullptr;
    void* uniformBlockBinding = nullptr;
    void* activeUniformsParameter = nullptr;
    void* bindBufferBase = nullptr;
    void* (*mapBufferRange)(GLenum, GLintptr, GLsizeiptr, GLbitfield) = nullptr;
    GLboolean (*unmapBuffer)(GLenum) = nullptr;
    void (*flushMappedBufferRange)(GLenum, GLintptr, GLsizeiptr) = nullptr;
    void (*renderbufferStorageMultisample)(GLenum, GLsizei, GLenum, GLsizei, GLsizei) = nullptr;
    void (*alphaFunc)(GLenum, GLclampf) = nullptr;
    void* debugMessageControl = nullptr;
    void* debugMessageCallback = nullptr;
    void* queryCounter = nullptr;
    void* getQueryObjectui64v = nullptr;
    // OpenGL ES 2.0 device only.
    void (*discardFramebuffer)(GLenum, GLsizei, const GLenum*) = nullptr;
    void* (*mapBuffer)(GLenum, GLenum) = nullptr;
    void (*resolveMultisampleFramebuffer)() = nullptr;
    void (*framebufferTexture2DMultisample)(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei) = nullptr;
    void (*drawBuffers)(GLsizei, const GLenum*) = nullptr;
};

// The OpenGL ES part of the capability record: what the detection writes beyond the
// fields every device shares.
struct GLESCapabilities
{
    std::string driverVersionText;
    std::string fullVersionText;
    std::string extensions;
    float videoMemoryMegabytes = 0.0f;
    int vertexAttributeLimit = 8;
    int varyingVectorLimit = 8;
    int vertexTextureUnitLimit = 0;
    int sampleCountLimit = 0;
    int sampleCountQuery = 0;
    bool multisampleBuffers = false;
    bool multisampleToTexture = false;
    bool appleMultisample = false;
    int halfFloatTypeEnum = 0;
    bool rendererPowerVR = false;
    bool rendererMali = false;
    bool rendererAdreno = false;
    bool rendererTegra = false;
    bool rendererIntel = false;
    bool rendererVivante = false;
    bool clearOnFrameStart = false;
    bool debugMarkers = false;
    bool qcomAlphaTest = false;
    bool khrDebugOutput = false;
    bool uploadByMapRange = false;
    bool programBinaries = false;
    bool uniformBuffers = false;
    bool highpInFragment = false;

    // Filled by the OpenGL ES 2.0 device's own detection.
    int fixedFunctionLights = 4;
    bool anisotropicFiltering = false;
    int anisotropyLimit = 1;
    int textureUnits = 8;
    int boundTextureUnits = 8;
    bool mipLevelBias = false;
    bool mipMaxLevel = false;
    bool blendMinMax = false;
    int npotLevel = 1;
    bool packedDepthStencil = false;
    bool twoSidedStencil = false;
    bool depthTextures = false;
    // A depth texture also takes the stencil attachment; both together.
    bool stencilInDepthTexture = false;
    bool depthStencilTextures = false;
    bool depth24 = false;
    bool nonlinearDepth = false;
    bool srgbTextures = false;
    bool halfFloatLinearFiltering = false;
    bool shadowSamplers = false;
    bool halfFloatVertexData = false;
    bool bufferMapping = false;
    bool bufferRangeMapping = false;
    bool multipleDrawBuffers = false;
    int colorTargetLimit = 1;
    bool fullColorMaskWhenMultisampled = false;
    bool skipNearZeroAlphaTest = false;
    bool framebufferDiscard = false;
    bool dynamicDataInClientArrays = false;
    // Dynamic mesh vertices go to buffer objects even where client arrays would serve.
    bool dynamicDataInBufferObjects = false;
    bool customDrawIndicesInClientMemory = true;
    bool finishBeforeTextureUpload = false;
    bool blendInsteadOfZeroColorMask = false;
    bool bgraTextures = false;
    bool s3tcTextures = false;
    bool dxt1Textures = false;
    bool dxt3Textures = false;
    bool dxt5Textures = false;
    bool pvrtcTextures = false;
    bool etc1Textures = false;
    bool atcTextures = false;
    bool renderTextureFormats[20] = {};
};

GLESEntryPointTable& GetGLESEntryPoints();
// Makes a device kind's table the one every GLES caller reads.
void SetCurrentGLESEntryPoints(GLESEntryPointTable& table);
GLESCapabilities& GetGLESCaps();

// The address of an exported OpenGL ES function of the running process (or through EGL).
void* LookupGLEntryPoint(const char* name);
// Whether the space-separated extension list holds exactly that name.
bool HasGLExtension(const std::string& extensions, const char* name);

void LoadCommonGLESExtensions(GLESEntryPointTable& table);
void LoadGLES20EntryPoints();
// Multisample entry points by the extension string; the flags say which were found.
void DetectMultisampleGLES20(const std::string& extensions, bool& hasApple, bool& renderToTexture,
                             int& sampleCountQuery);
void DetectRendererGLES(DeviceCapabilities& caps);
bool PrepareProgramBinaryCache();
void DetectSharedCapsGLES20(DeviceCapabilities& caps);

// "the rest" of a version text "OpenGL ES <number> <rest...>", else "n/a".
std::string ParseDriverVersion(const std::string& version);
// Physical memory rounded up to a power of two, divided by four (1 MB gives 0).
float VideoMemoryFromPhysical(int physicalMegabytes);
// The program-binary cache folder (with its trailing slash), empty when caching is off.
const std::string& GetProgramBinaryCacheFolder();
void SetProgramBinaryCacheFolder(const std::string& folder);

struct TextureUnitStateGLES
{
    Matrix4x4f matrix;
    float envColor[4];
    float bias;
    int texture;
    int colorCombiner;
    int alphaCombiner;
    int dimension;
    int texGen;
    uint8_t identityMatrix;
    uint8_t projective;
    uint8_t texGenNeedsPosition;
    uint8_t texGenNeedsNormal;

    TextureUnitStateGLES() { Reset(); }
    void Reset();
    void SetTexGen(int mode);
};

// The fixed-function inputs of one draw condensed into a key (see FixedFunctionGLES.h).
struct FixedFunctionKeyGLES
{
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    int32_t texGen[8];
    uint32_t lightTypes;
    uint32_t texCoordBits;
    uint16_t flags;
    uint8_t cubeMask;
    uint8_t unitCount;
    uint8_t lightCount;
    uint8_t fogMode;
    uint8_t alphaFunc;
    uint8_t padding;
};
static_assert(sizeof(FixedFunctionKeyGLES) == 112, "the key compares as bytes");
void ClearFixedFunctionKey(FixedFunctionKeyGLES& key);

enum { kMaxGLESTextureUnits = 32 };

// Immediate-mode vertices of the OpenGL ES 2.0 device (position, normal, colour, 8 coordinates).
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint32_t color;
    float texCoords[8][3];
};

struct ImmediateModeGLES
{
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current{};
    int mode = kPrimitiveTriangles;
    uint32_t buffer = 0;
    void Discard();
};

class GLESDeviceState
{
public:
    void Construct();
    void Reset();
    void UseProgram(int program);
    void SetTopology(int topology) { topology_ = topology; }
    void ApplyFrontFace();

    FixedFunctionKeyGLES lastKey;

    // Cached API state; -1 (or -1.0, -1000.0 for offsets) is the unknown value.
    int blendEnabled = -1;
    int srcBlend = -1, dstBlend = -1, srcBlendAlpha = -1, dstBlendAlpha = -1;
    int blendOp = -1, blendOpAlpha = -1;
    int colorMask = -1;
    int alphaFunc = -1;
    float alphaValue = -1.0f;
    int cullMode = -1;
    int scissorEnabled = -1;
    int activeTextureUnit = -1;
    int stencilRef = -1;
    float polygonOffsetFactor = -1000.0f;
    float polygonOffsetUnits = -1000.0f;
    int scissorRect[4] = {};
    int viewport[4] = {};
    // Whether viewport and scissorRect hold what GL has: a request for the same rectangle then
    // makes no call. Unknown after a reset.
    bool viewportKnown = false;
    bool scissorRectKnown = false;

    // Fixed-function inputs.
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    uint8_t colorMaterial = 255;
    uint8_t vertexColorPresent = 1;
    int lightCount = 0;
    int lightTypes[8] = {};
    int textureUnitsInUse = 0;
    int topology_ = 0;

    int program = -1;
    uint8_t userBackface = 0;
    uint8_t mirrored = 0;

    TextureUnitStateGLES units[kMaxGLESTextureUnits];
    uint32_t texGenPositionMask = 0;
    uint32_t texGenNormalMask = 0;
    uint32_t enabledAttributes = 0;

    ImmediateModeGLES immediate;
};

// The state block of the device in use.
GLESDeviceState* GetCurrentGLESState();

// What each attribute array of the default vertex array was last pointed at, so that a draw
// of the same buffer and layout as the one before issues no pointer calls. Whatever points an
// array outside the shared path, or deletes a buffer an array may hold, forgets the records.
struct VertexAttributeRecordGLES
{
    const void* pointer = nullptr;
    GLuint buffer = 0;
    GLenum type = 0;
    int stride = -1;
    int dimension = -1;
    GLboolean normalized = GL_FALSE;
    bool known = false;
};
enum { kVertexAttributeRecordCountGLES = 32 };
VertexAttributeRecordGLES* GetVertexAttributeRecordsGLES();
void ForgetVertexAttributeRecordsGLES();
// For array set-up that goes around the records: the location's record becomes unknown.
void ForgetVertexAttributeRecordGLES(int location);
// Changes each time records are forgotten: while it stays the same, arrays that a caller set
// up through the records are still as it left them, unless another set-up came after.
uint32_t VertexAttributeRecordsGenerationGLES();

// The index buffer of the default vertex array as far as the devices know. The devices bind
// buffers through BindBufferGLES and delete them through DeleteBuffersGLES, which keep it;
// forgetting the attribute records forgets it too, and so does binding another vertex array.
void BindBufferGLES(GLenum target, GLuint name);
// Binds name as the index buffer unless it is known to be bound already.
void BindIndexBufferGLES(GLuint name);
void DeleteBuffersGLES(GLsizei count, const GLuint* names);
void ForgetIndexBufferBindingGLES();

