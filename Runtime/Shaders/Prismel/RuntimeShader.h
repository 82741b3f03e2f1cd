#pragma once
// The runtime side of a shader: passes with their state and programs, sub-shaders that keep
// only the passes the device can run, and the runtime shader that picks the sub-shader for
// the level of detail and each rendering path.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/Prismel/ParserShader.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"

namespace Prismel
{
class PropertySheet;
class Shader;

// What the device can run, as far as passes are concerned. The device's start-up fills it.
struct PassSupportCaps
{
    bool fixedFunctionPasses = true;
    bool renderTextures = true;
    int npotRenderTextures = 1;
    bool grabPasses = true;
    bool blendColorFactors = true;
    bool separateAlphaBlend = true;
    bool blendSubtract = true;
    bool blendMinMax = true;
    bool blendLogicOps = false;
    bool nativeShadowMaps = true;
};
PassSupportCaps& GetPassSupportCaps();
// Whether the current device can bind a texture of the dimension: only 3D textures may be
// missing. A pass with a stage it cannot bind is refused.
bool IsTexEnvDimensionSupported(int dimension);
// Fills the record from the current device's capabilities (renderer kind and extensions).
void InitPassSupportCaps();

// Render state of a pass as far as support and program selection need it; values stay
// constants or property references until resolved against a sheet.
struct PassStateBlock
{
    PassStateBlock() = default;
    ~PassStateBlock() { ReleasePrograms(); }
    PassStateBlock(const PassStateBlock&) = delete;
    PassStateBlock& operator=(const PassStateBlock&) = delete;

    // Null: 0. A program that cannot run marks the block and answers 0. Otherwise the slot
    // takes a reference and the program's source channels are answered.
    uint32_t SetProgram(int kind, Program* program);
    void ReleasePrograms();
    bool HasShadowVariants() const;
    // False for a refused program or blending the device lacks, as the first entry's blend
    // state has it (the key-0 entry, resolved against the global sheet).
    bool IsSupported(const PassSupportCaps& caps) const;

    // Device state objects for one combination of property values. The values are kept
    // so that two combinations whose keys collide never share objects.
    struct StateEntry
    {
        int key = 0;
        GfxBlendState blend;
        GfxDepthState depth;
        GfxRasterState raster;
        GfxStencilState stencil;
        DeviceBlendState* blendObject = nullptr;
        DeviceDepthState* depthObject = nullptr;
        DeviceRasterState* rasterObject = nullptr;
        DeviceStencilState* stencilObject = nullptr;
    };
    // At most this many entries; later combinations replace the oldest but the first.
    enum { kMaxStateEntries = 64 };

    // Resolves the render state for the sheet (then the global sheet) into descriptors.
    void ResolveDescriptors(const PropertySheet* sheet, StateEntry& out) const;
    // Makes the device objects for key and sheet unless an entry with that key and the
    // same resolved values exists; answers the entry (null without a device).
    const StateEntry* CreateStateObjects(int key, const PropertySheet* sheet);
    // The entry for key whose values equal the sheet's (blocks reading only constants: the
    // first entry); null when none matches.
    const StateEntry* FindStateObjects(int key, const PropertySheet* sheet) const;
    const std::vector<StateEntry>& GetStateEntries() const { return m_Entries; }
    // Notes the non-built-in properties the render state reads, in the block and in the
    // shader's list; sets needsPerValue when the shader's defaults lack one of them.
    void CollectStateProperties(const PropertySheet* defaults, std::vector<int>& shaderNames);
    // Makes the current device ready to draw with the block: fog, the programs for the
    // active keywords with their values, fixed-function values and the state objects. A
    // variant that cannot be selected draws with the error shader's programs and queues
    // asset (the shader asset that owns the block, may be null) for the error fallback. Answers the vertex sub-program's bindings, or null.
    const ShaderChannelBindings* Apply(int key, const PropertySheet* sheet, void* asset);

    ParserFloat srcBlend{1}, destBlend{0}, srcBlendAlpha{1}, destBlendAlpha{0}, blendOp{0}, blendOpAlpha{0};
    ParserFloat colorMask{15}, alphaTest{0}, alphaToMask{0};
    ParserFloat zWrite{1}, zTest{4};
    ParserFloat cull{2}, offsetUnits{0}, offsetFactor{0};
    ParserFloat stencilReadMask{255}, stencilWriteMask{255};
    // Both faces, front, back; each comparison, pass, fail, depth-fail.
    ParserFloat stencil[3][4] = {{8, 0, 0, 0}, {8, 0, 0, 0}, {8, 0, 0, 0}};
    std::vector<int> stateProperties;
    uint8_t needsPerValue = 0;
    // Fixed-function values, resolved when the pass is applied.
    ParserFloat alphaTestRef{0}, shininess{0}, stencilRef{0};
    ParserVector constantColor{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, ambient{0, 0, 0, 1}, specular{0, 0, 0, 1},
        emission{0, 0, 0, 1};
    ParserFloat fogStart{0}, fogEnd{1}, fogDensity{1};
    ParserVector fogColor{0, 0, 0, 0};
    int fogMode = 0; // -1: the scene's
    uint8_t separateSpecular = 0;
    uint8_t lighting = 0;
    int colorMaterial = 0;
    Program* programs[kProgramSlotCount] = {};
    uint8_t hasUnsupportedProgram = 0;

private:
    std::vector<StateEntry> m_Entries;
    size_t m_NextReplaced = 1;
};

// All four values are constants: comparison always, every operation keep.
bool IsDefaultStencilGroup(const ParserFloat group[4]);

// A fixed-function texture stage: the texture it reads and how it combines.
struct TextureStage
{
    int textureName = -1;
    int matrixName = -1;
    uint32_t colorCombiner = 0x01010000u;
    uint32_t alphaCombiner = 0x01050004u;
    ParserVector constantColor{0, 0, 0, 0};
    uint8_t hasConstantColor = 0;
};

class Pass
{
public:
    enum { kNormal = kPassNormal, kUse = kPassUse, kGrab = kPassGrab };
    explicit Pass(int kind) : m_Kind(kind) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }
    // Drops the programs and the texture combiners; a later support test makes new combiners.
    void ReleaseDeviceResources();

    // True when the device can run the pass; prints why not on the console. The first
    // success makes the pass's texture combiners on the current device.
    static bool TestSupportAndCreateCombiners(Pass& pass, const PassSupportCaps& caps, const PropertySheet* sheet);
    // Makes the device ready to draw the pass; answers the channel bindings to draw with, or
    // null for a pass that draws nothing itself.
    static const ShaderChannelBindings* ApplyPass(Pass& pass, int key, const PropertySheet* sheet, void* asset);
    // Mesh channels for drawing without a vertex program: vertex, lighting's normal, the
    // colour-material colour, and per stage a UV set or the normal its tex-gen mode needs.
    static void BuildChannelBindings(Pass& pass, const PropertySheet* sheet);
    // Completes the bindings (built, or given in the text) and answers the source channels
    // the pass reads, its programs' included.
    static uint32_t ResolveChannels(Pass& pass, const PropertySheet* sheet);
    // A hash of the pass, the key and the values its programs would receive now.
    static uint32_t ComputeParameterHash(Pass& pass, uint64_t key, const PropertySheet* sheet);
    TextureCombinersHandle GetTextureCombiners() const { return m_Combiners; }

    int GetKind() const { return m_Kind; }
    PassStateBlock& GetState() { return m_State; }
    const PassStateBlock& GetState() const { return m_State; }
    std::string name;
    ParserTagMap tags;
    // Bits 16-31 the light mode, bit 0 the soft-vegetation requirement.
    uint32_t lightModeAndOptions = 0;
    uint32_t extraSourceMask = 0;
    int grabTextureName = -1;
    // It has programs, none of them for the renderer it was built for.
    bool onlyOtherRenderersPrograms = false;
    // Mesh channels for passes without a vertex program.
    ShaderChannelBindings channels;
    std::vector<TextureStage> stages;
    // The non-built-in properties the fixed-function values read, sorted for binary search.
    std::vector<int> usedPropertyNames;
    bool UsesProperty(int nameID) const;

private:
    ~Pass();
    void DeleteTextureCombiners();
    PassStateBlock m_State;
    TextureCombinersHandle m_Combiners;
    int m_Kind;
    int m_RefCount = 1;
};

// The light mode of the pass's tags (lighting decides without one); writes its options word.
int ParsePassTags(Pass& pass);
// The text of the pass's LIGHTMODE tag value; empty without one.
std::string GetPassLightModeTag(const Pass& pass);

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A sub-shader sharing the passes; derived flags start over.
    static SubShader* Clone(const SubShader& source);
    // Appends a pass drawn after the others (takes the caller's reference).
    void AddPass(Pass* pass);
    // Appends, with a reference each, the passes named exactly name.
    void CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const;
    void InsertPassFirst(Pass* pass);
    void ReleaseDeviceResources();
    // The source channels become the union of the passes' resolved channels.
    void ResolveChannels(const PropertySheet* sheet);
    // Index of the first drawn pass whose LIGHTMODE tag names the light mode; -1 when none.
    int FindPassWithLightMode(int lightMode) const;

    std::vector<Pass*> passes;
    // The passes used for drawing: the first passCount of the array.
    int passCount = 0;
    ParserTagMap tags;
    uint32_t sourceChannels = 0;
    // Non-built-in properties the passes' fixed-function values read, each once.
    std::vector<int> usedProperties;
    int lod = 0;
    uint32_t lightModeFlags = 0;
    uint8_t hasForwardAddPass = 0;
    uint8_t forwardAddShadows = 0;
    uint8_t shadowPassesOnly = 0;
    uint8_t castsShadows = 1;
    int shadowCasterPass = -1;
    int shadowCollectorPass = -1;
    int queue = -1;
};

// Drops the passes the device cannot run; false when the sub-shader is not usable. A
// shadow caster or collector pass that cannot run stays behind the drawn passes.
bool RemoveUnsupportedPasses(SubShader& subShader, const PropertySheet* sheet, const PassSupportCaps& caps);
bool RemoveUnsupportedPasses(SubShader& subShader, const PropertySheet* sheet);
// Derives the light-mode flags, shadow passes, casts-shadows flag and queue from the tags.
void ParseSubShaderTags(SubShader& subShader);

// The maximum LOD of shaders that set none of their own.
extern int gGlobalMaximumLOD;
// While off, applying a pass leaves the device's stencil state as it is, so that a render
// loop's own stencil codes stay in force across material passes. On at start-up.
void SetPassStencilEnabled(bool enabled);
bool IsPassStencilEnabled();

class Shader
{
public:
    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void SelectSubShaders();
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }
    // Bit 0 of flags asks only the active sub-shader.
    int FindSubShaderByTag(int tagNameID, int flags) const;
    // Index of the first sub-shader whose tags map the name to the value; -1 when none.
    int FindSubShaderIndexWithTagValue(int tagNameID, int tagValueID) const;
    // A new sheet (one reference, the caller's) copied from the default sheet.
    PropertySheet* CreatePropertySheet() const;
    int GetSubShaderQueue(int index) const;
    // The shader name of the first dependency of exactly that name, or null.
    const std::string* FindDependency(const std::string& dependencyName) const;
    // Drops, from the last to the first, the sub-shaders whose passes cannot run.
    void RemoveUnsupportedSubShaders(const PassSupportCaps& caps);
    // The property names some pass's render state reads, gathered from every pass.
    void CollectStateProperties();
    // Every sub-shader resolves its passes' channels against the default sheet.
    void ResolveChannels();
    // Every normal pass gets device state objects for the key and sheet.
    void CreateStateObjectsForKey(int key, const PropertySheet* sheet);
    void ReleaseDeviceResources();

    std::vector<SubShader*> subShaders;
    std::vector<int> stateProperties;
    int pathSubShaders[4] = {-1, -1, -1, -1};
    int activeSubShader = 0;
    int renderQueue = 2000;
    bool ignoreProjector = false;
    PropertySheet* defaultSheet = nullptr; // owned
    std::string name;
    std::string fallbackName;
    std::string customEditorName;
    std::vector<std::pair<std::string, std::string>> dependencies;

private:
    int m_MaximumLOD = -1;
};

// Finds, through the pass list of every sub-shader, the first drawn pass with the light mode.
Pass* FindPassWithLightMode(const Shader& shader, int lightMode);

// How a pass reaches the shader assets without depending on them: the shared error runtime
// shader, and the queue of assets to switch to it at the end of the frame. The asset layer
// installs them at start-up; without them a failed selection draws with no programs.
struct ErrorShaderHooks
{
    Shader* (*getErrorShader)() = nullptr;
    void (*queueErrorFallback)(void* asset) = nullptr;
};
void SetErrorShaderHooks(const ErrorShaderHooks& hooks);
ErrorShaderHooks GetErrorShaderHooks();

// The scene's fog mode used by blocks whose own mode is -1; 0 (no fog) until the render
// settings set it.
void SetSceneFogMode(int mode);

// The current camera as a grab pass sees it.
struct GrabPassCamera
{
    // The bound render texture's size, else the camera's render-target rectangle's.
    int width = 0;
    int height = 0;
    bool hdr = false;
    // x, y, width, height of what is copied: the camera's whole target texture when it renders
    // into one, else its render-target rectangle.
    int grabRect[4] = {};
    Matrix4x4f projection;
};

// What grab passes take from the render loop and the render-texture pool, installed by the
// layer that owns cameras and render textures. Without them, or without a current camera or
// a pool texture, a grab pass does nothing.
struct GrabPassHooks
{
    bool (*getCurrentCamera)(GrabPassCamera& out) = nullptr;
    // A temporary render texture of the pool, or null.
    void* (*getTemporaryTexture)(int width, int height, int format, int depthFormat) = nullptr;
    void (*releaseTemporaryTexture)(void* texture) = nullptr;
    // Copies the rectangle of the current render target into the texture, not Y-flipped.
    void (*grabPixels)(void* texture, const int rect[4]) = nullptr;
    // Bilinear filtering; the texture becomes the global texture of the name.
    void (*setGlobalTexture)(void* texture, int nameID) = nullptr;
};
void SetGrabPassHooks(const GrabPassHooks& hooks);
GrabPassHooks GetGrabPassHooks();
// Returns the frame's grab textures to the pool (a camera has finished).
void ReleaseGrabPassTextures();
// Forgets them without returning anything (shutdown).
void ResetGrabPassTextures();
}

namespace GraphicsHelper
{
// Binds the sub-programs (null entries for absent kinds) with their values for the sheet.
// Threadable devices take the prepared values; the others resolve them themselves.
void SetShaders(GfxDevice& device, Prismel::SubProgram* const programs[kShaderKindCount],
                const Prismel::PropertySheet* sheet);
// Applies a pass's texture combiners with the textures and colours its stages name in the
// sheet (then the global sheet). Threadable devices take the prepared units.
void SetTextureCombiners(GfxDevice& device, TextureCombinersHandle combiners, const Prismel::TextureStage* stages,
                         int stageCount, const Prismel::PropertySheet* sheet);
}
