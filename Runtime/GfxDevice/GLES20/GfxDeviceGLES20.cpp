/*
 * Runs rendering state on OpenGL ES 2.0: it detects what the driver can do, creates the device,
 * and turns the engine's state descriptions into GL calls. The Create methods keep one object per
 * distinct description, and the Set methods compare it with what was last applied, so GL is called
 * mainly for changes. That works only while m_State and the m_Current pointers match the driver,
 * which is why InvalidateState and Clear rewrite them along with GL. Target changes and turning
 * the scissor test off are deferred and applied before work that depends on them.
 */
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "base/Logging.h"

namespace
{
// The device constructed last, or null when there is none; the destructor clears it only if it
// still points to itself.
GfxDeviceGLES20* g_Device = nullptr;
ShellServicesGLES2 g_Shell;

// These tables are indexed by the engine's own numbers, so the order of the entries must follow
// those numbers.
const GLenum kCompareFunctions[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};

template <class T, size_t N>
T Pick(const T (&table)[N], int index, T fallback)
{
    // Any index outside the table, negative ones included, gives the fallback: 7 in the five-entry
    // blend operation table yields the caller's GL_FUNC_ADD.
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : fallback;
}

bool Ext(const char* name)
{
    return HasGLExtension(GetGLESCaps().extensions, name);
}

GfxDevice* Factory()
{
    return CreateGfxDeviceGLES20();
}
}

ShellServicesGLES2& GetShellServicesGLES2()
{
    return g_Shell;
}

GfxDeviceGLES20* GetGLES20Device()
{
    return g_Device;
}

// Tests a format by building a small framebuffer with an 8 x 8 texture of it and a 16-bit depth
// buffer, then asking GL whether it is complete. The caller's bindings are saved first and put
// back, so it can run in the middle of other setup. It needs a current context.
bool ProbeRenderTextureFormat(GLenum format, GLenum type)
{
    GLint oldFramebuffer = 0, oldRenderbuffer = 0, oldTexture = 0;
    GLES_CALL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer));
    GLES_CALL(glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer));
    GLES_CALL(glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture));
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    GLES_CALL(glGenFramebuffers(1, &framebuffer));
    GLES_CALL(glGenRenderbuffers(1, &renderbuffer));
    GLES_CALL(glGenTextures(1, &texture));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GLES_CALL(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
    GLES_CALL(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8));
    GLES_CALL(glBindTexture(GL_TEXTURE_2D, texture));
    GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    // ES 2.0 wants the internal format to equal the format, so one argument serves for both.
    GLES_CALL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), 8, 8, 0, format, type, nullptr));
    GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0));
    GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer));
    const bool complete = GLES_CALL(glCheckFramebufferStatus(GL_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
    // The attachments are taken off and the old bindings restored before the temporary objects are
    // deleted, so no deleted object is left bound.
    GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0));
    GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer)));
    GLES_CALL(glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderbuffer)));
    GLES_CALL(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture)));
    GLES_CALL(glDeleteTextures(1, &texture));
    GLES_CALL(glDeleteRenderbuffers(1, &renderbuffer));
    GLES_CALL(glDeleteFramebuffers(1, &framebuffer));
    // Drain the error a refused format leaves behind.
    while (GLES_CALL(glGetError()) != GL_NO_ERROR)
    {
    }
    return complete;
}

void DetectCapsGLES20(DeviceCapabilities& caps)
{
    // Comes first because the code below reads flags it does not set itself, such as
    // rendererAdreno and multisampleBuffers.
    DetectSharedCapsGLES20(caps);
    GLESCapabilities& gl = GetGLESCaps();
    caps.rendererKind = kGfxRendererOpenGLES20;
    caps.shaderLevel = 30;
    gl.fixedFunctionLights = 4;
    caps.maxLights = 4;
    gl.anisotropicFiltering = Ext("GL_EXT_texture_filter_anisotropic");
    // A limit of 1 means no anisotropy, and it stays so when the extension is missing and the
    // driver cannot be asked.
    gl.anisotropyLimit = 1;
    if (gl.anisotropicFiltering)
    {
        GLfloat level = 1.0f;
        GLES_CALL(glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level));
        gl.anisotropyLimit = static_cast<int>(level);
    }
    caps.maxAnisotropy = gl.anisotropyLimit;
    GLint value = 32;
    GLES_CALL(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value));
    // Keeps the count between 1 and 32, so a driver reporting 80 units gives 32.
    gl.textureUnits = gl.boundTextureUnits = std::clamp<int>(value, 1, 32);
    caps.maxTextureUnits = gl.textureUnits;
    caps.textureUnitLimit = gl.textureUnits;
    GLES_CALL(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value));
    caps.maxTextureSize = value;
    GLES_CALL(glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value));
    caps.maxCubeMapSize = value;
    GLES_CALL(glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &value));
    caps.maxRenderTextureSize = value;
    gl.mipLevelBias = Ext("GL_EXT_texture_lod_bias");
    gl.mipMaxLevel = Ext("GL_APPLE_texture_max_level");
    gl.blendMinMax = Ext("GL_EXT_blend_minmax");
    // Level 2 needs one of the two extensions; otherwise the level is 1.
    gl.npotLevel = (Ext("GL_OES_texture_npot") || Ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;

    gl.bgraTextures = Ext("GL_APPLE_texture_format_BGRA8888") || Ext("GL_EXT_texture_format_BGRA8888") ||
                      Ext("GL_IMG_texture_format_BGRA8888");
    // The full S3TC extension covers all three DXT formats; without it each may still come from an
    // extension of its own.
    const bool s3tc = Ext("GL_EXT_texture_compression_s3tc");
    gl.dxt1Textures = s3tc || Ext("GL_EXT_texture_compression_dxt1");
    gl.dxt3Textures = s3tc || Ext("GL_CHROMIUM_texture_compression_dxt3") || Ext("GL_ANGLE_texture_compression_dxt3");
    gl.dxt5Textures = s3tc || Ext("GL_CHROMIUM_texture_compression_dxt5") || Ext("GL_ANGLE_texture_compression_dxt5");
    gl.pvrtcTextures = Ext("GL_IMG_texture_compression_pvrtc");
    gl.etc1Textures = Ext("GL_OES_compressed_ETC1_RGB8_texture");
    gl.atcTextures = Ext("GL_AMD_compressed_ATC_texture") || Ext("GL_ATI_texture_compression_atitc");
    // This device has no volume textures and no R16 upload.
    caps.nonPowerOfTwoTextures = gl.npotLevel;
    caps.dxtTextures = gl.dxt1Textures;
    // Formats 2, 5, 8 and 9 are converted on upload.
    for (int f : {2, 5, 8, 9})
        caps.textureFormats[f] = false;
    caps.textureFormats[14] = gl.bgraTextures;
    caps.textureFormats[10] = gl.dxt1Textures;
    caps.textureFormats[11] = gl.dxt3Textures;
    caps.textureFormats[12] = gl.dxt5Textures;
    for (int f = 30; f <= 33; ++f)
        caps.textureFormats[f] = gl.pvrtcTextures;
    caps.textureFormats[34] = gl.etc1Textures;
    caps.textureFormats[35] = caps.textureFormats[36] = gl.atcTextures;
    caps.volumeTextures = false;
    caps.r16Textures = false;

    gl.packedDepthStencil = gl.twoSidedStencil = Ext("GL_OES_packed_depth_stencil");
    caps.hasStencil = true;
    caps.hasTwoSidedStencil = gl.twoSidedStencil;
    gl.depthTextures = Ext("GL_OES_depth_texture") || Ext("GL_GOOGLE_depth_texture");
    caps.hasNativeDepthTexture = gl.depthTextures;
    // On Adreno the packed depth-stencil extension alone is not enough: the cube map depth texture
    // extension must be present too. On other renderers the packed extension decides.
    gl.stencilInDepthTexture =
        Ext("GL_OES_packed_depth_stencil") && !(gl.rendererAdreno && !Ext("GL_OES_depth_texture_cube_map"));
    gl.depthStencilTextures = gl.stencilInDepthTexture && gl.depthTextures;
    gl.depth24 = Ext("GL_OES_depth24");
    gl.shadowSamplers = Ext("GL_EXT_shadow_samplers");
    gl.halfFloatVertexData = Ext("GL_OES_vertex_half_float");
    caps.halfFloatVertices = gl.halfFloatVertexData;
    // sRGB textures stay off on this device whatever the driver offers.
    gl.srgbTextures = false;
    caps.hasSRGBReadWrite = gl.srgbTextures;
    gl.nonlinearDepth = Ext("GL_NV_depth_nonlinear");

    bool* rt = gl.renderTextureFormats;
    // Every slot starts as false, so a format not handled below is reported as unsupported.
    std::fill(rt, rt + 20, false);
    rt[0] = true;
    rt[4] = ProbeRenderTextureFormat(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    rt[5] = ProbeRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    rt[6] = ProbeRenderTextureFormat(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    const bool textureRG = Ext("GL_EXT_texture_rg");
    // Float targets need both the texture and the colour buffer extension, and even then the probe
    // has the last word. One- and two-channel versions also need GL_EXT_texture_rg. The half-float
    // block below follows the same pattern.
    if (Ext("GL_OES_texture_float") && Ext("GL_EXT_color_buffer_float"))
    {
        rt[11] = ProbeRenderTextureFormat(GL_RGBA, GL_FLOAT);
        if (textureRG)
        {
            rt[14] = ProbeRenderTextureFormat(GL_RED_EXT, GL_FLOAT);
            rt[12] = ProbeRenderTextureFormat(GL_RG_EXT, GL_FLOAT);
        }
    }
    if (Ext("GL_OES_texture_half_float") && Ext("GL_EXT_color_buffer_half_float"))
    {
        rt[2] = ProbeRenderTextureFormat(GL_RGBA, GL_HALF_FLOAT_OES);
        if (textureRG)
        {
            rt[15] = ProbeRenderTextureFormat(GL_RED_EXT, GL_HALF_FLOAT_OES);
            rt[13] = ProbeRenderTextureFormat(GL_RG_EXT, GL_HALF_FLOAT_OES);
        }
    }
    // These three slots follow the extension flags directly, with no probe.
    rt[16] = textureRG;
    rt[1] = gl.depthTextures;
    rt[3] = gl.shadowSamplers;
    // The shared capabilities get a copy, so any slot changed after this point would be missed by
    // them.
    std::copy(rt, rt + 20, caps.renderTextureFormats);
    caps.hasMultisampleRenderTextures = gl.multisampleBuffers && gl.sampleCountLimit > 1;
    caps.resolvesMultisampleItself = gl.multisampleToTexture;
    caps.hasNativeShadowMap = gl.shadowSamplers;
    caps.softShadowsUnavailable = true;
    caps.hasSampleableDepthBuffer = gl.depthTextures;
    caps.renderTextureMipMaps = false;

    // Requires the entry points as well as the extension name, so code that sees the flag set can
    // call through the pointers.
    gl.bufferMapping = Ext("GL_OES_mapbuffer") && GetGLESEntryPoints().mapBuffer && GetGLESEntryPoints().unmapBuffer;
    gl.bufferRangeMapping = Ext("GL_EXT_map_buffer_range") && GetGLESEntryPoints().mapBufferRange &&
                            GetGLESEntryPoints().unmapBuffer;
    gl.multipleDrawBuffers =
        Ext("GL_NV_draw_buffers") && Ext("GL_NV_fbo_color_attachments") && GetGLESEntryPoints().drawBuffers;
    gl.colorTargetLimit = 1;
    if (gl.multipleDrawBuffers)
    {
        GLint count = 1;
        GLES_CALL(glGetIntegerv(0x8824 /* GL_MAX_DRAW_BUFFERS_NV */, &count));
        // One target is the minimum and four the most used: a driver that reports 8 gives 4.
        gl.colorTargetLimit = std::clamp<int>(count, 1, 4);
    }
    // The shell callbacks are optional; the null tests run first, so a shell that sets neither
    // leaves this off.
    gl.fullColorMaskWhenMultisampled = g_Shell.deviceGeneration != nullptr && g_Shell.systemVersionInRange != nullptr &&
                                       g_Shell.deviceGeneration() == 10 && g_Shell.systemVersionInRange("4.3", "5.0");
    // Read by SetBlendState, which then drops greater-than alpha tests with a reference of 0.01 or
    // less.
    gl.skipNearZeroAlphaTest = gl.rendererPowerVR || gl.rendererAdreno;
    gl.framebufferDiscard = Ext("GL_EXT_discard_framebuffer") && GetGLESEntryPoints().discardFramebuffer;
    gl.halfFloatLinearFiltering = Ext("GL_OES_texture_half_float_linear");
    if (gl.rendererPowerVR || gl.rendererAdreno)
    {
        // With both flags set, DynamicGLES2VBO makes no buffer rings at startup and lends client
        // memory for vertices and indices.
        gl.dynamicDataInClientArrays = true;
        gl.customDrawIndicesInClientMemory = true;
        gl.finishBeforeTextureUpload = gl.rendererAdreno && caps.versionText.find("OpenGL ES 2") != std::string::npos;
    }
    else
    {
        // Outside PowerVR and Adreno, only Mali draws dynamic data from client arrays. For the
        // rest the index flag has no effect on chunks, because GetChunk tests it together with the
        // client array setting.
        gl.dynamicDataInClientArrays = gl.rendererMali;
        gl.customDrawIndicesInClientMemory = true;
        gl.finishBeforeTextureUpload = false;
    }
    gl.blendInsteadOfZeroColorMask = false;
}

// The shell's context setup has to come first, since detection and the constructor both make GL
// calls. The caller owns the returned device.
GfxDevice* CreateGfxDeviceGLES20()
{
    if (g_Shell.setUpContext)
        g_Shell.setUpContext();
    DetectCapsGLES20(GetDeviceCapabilities());
    return new GfxDeviceGLES20();
}

void RegisterGfxDeviceGLES20()
{
    RegisterRealGfxDeviceFactory(kGfxRendererOpenGLES20, &Factory);
    RegisterGlslProgramsGLES();
}

GfxDeviceGLES20::GfxDeviceGLES20(bool announce)
{
    m_State.Construct();
    // Set before the rest of the construction, so code called from here on can already reach the
    // device through GetGLES20Device.
    g_Device = this;
    if (announce)
        ConsolePrintf("Creating OpenGLES2.0 graphics device\n");
    ResetBase();
    m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
    m_BackColor.isColor = true;
    m_BackDepth.isColor = false;
    m_NullColor.isColor = true;
    m_NullDepth.isColor = false;
    // The back buffer pair must be in place before InvalidateState runs, because that applies the
    // pending targets.
    m_Pending.colors[0] = &m_BackColor;
    m_Pending.depth = &m_BackDepth;
    m_Applied = m_Pending;
    // Framebuffers are looked up by their set of surfaces; name 0 is GL's default framebuffer, so
    // the back buffer pair starts out mapped to it.
    m_Framebuffers[m_Pending] = 0;
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES20;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_CurrentBlend = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    SetBackBufferColorSurface(RenderSurfaceHandle(&m_BackColor));
    SetBackBufferDepthSurface(RenderSurfaceHandle(&m_BackDepth));
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // The dynamic buffer holds a reference to this device and deletes GL buffers, so it goes while
    // the device is still whole.
    m_DynamicVBO.reset();
    m_LastProgram = nullptr;
    m_Programs.clear();
    for (auto& entry : m_VertexShaders)
        GLES_CALL(glDeleteShader(entry.second));
    for (auto& entry : m_FragmentShaders)
        GLES_CALL(glDeleteShader(entry.second));
    for (auto& entry : m_Framebuffers)
        if (entry.second != 0 && !(entry.first.colors[0] == &m_BackColor && entry.first.depth == &m_BackDepth))
            GLES_CALL(glDeleteFramebuffers(1, &entry.second));
    // One of the two names may still be 0; glDeleteFramebuffers ignores zeros.
    if (m_HelperFramebuffers[0] || m_HelperFramebuffers[1])
        GLES_CALL(glDeleteFramebuffers(2, m_HelperFramebuffers));
    if (m_ImmediateQuadBuffer)
        DeleteBuffersGLES(1, &m_ImmediateQuadBuffer);
    m_State.immediate.Discard();
    if (g_Device == this)
        g_Device = nullptr;
}

// Makes the cached state forget what it knew, so the next Set calls send their values to GL again.
// Use it when GL may have been changed behind the device's back. The deferred scissor change must
// be applied before m_State.Reset, which wipes the cached scissor flag.
void GfxDeviceGLES20::InvalidateState()
{
    // Whatever takes GL over next finds the test as the device last set it.
    ApplyPendingScissor();
    // Fog gets values meant to differ from real settings, so that the next fog setup counts as a
    // change.
    m_FogParams.mode = -1;
    m_FogParams.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    m_State.Reset();
    m_MatrixDirty = 7;
    m_UnitsBound = 0;
    ApplyPendingTargets();
    // Depth is the one state set to a known value rather than cleared: the cached object and the
    // three GL calls both say test off and writes off. SetDepthState can then compare against it
    // at once.
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    m_CurrentDepth = static_cast<const DeviceDepthStateGLES2*>(CreateDepthState(depth));
    GLES_CALL(glDepthFunc(GL_NEVER));
    GLES_CALL(glDisable(GL_DEPTH_TEST));
    GLES_CALL(glDepthMask(GL_FALSE));
    // A null pointer makes the next SetBlendState, SetStencilState or SetRasterState with a real
    // state go past any early return.
    m_CurrentBlend = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
    m_CurrentStencilRef = -1;
    // GetViewport and GetScissorRect answer zeros until a new rectangle is set.
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_Scissor, 0, sizeof(m_Scissor));
    m_Program = nullptr;
    m_ProgramParams = nullptr;

    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    int index = 0;
    // A name that Find does not know is skipped without an error, so these defaults reach only
    // registered parameters.
    const auto set = [&](const char* name, float x, float y, float z, float w) {
        if (BuiltinShaderParams::Find(name, index))
            values.SetVectorParam(index, x, y, z, w);
    };
    set("_glesFFColor", 1, 1, 1, 1);
    for (int i = 0; i < 8; ++i)
        set(("_glesTextureEnvColor" + std::to_string(i)).c_str(), 0, 0, 0, 0);
    set("_glesFrontMaterial.emission", 1, 1, 1, 1);
    set("_glesFrontMaterial.ambient", 1, 1, 1, 1);
    set("_glesFrontMaterial.diffuse", 1, 1, 1, 1);
    set("_glesFrontMaterial.specular", 1, 1, 1, 1);
    set("_glesFrontMaterial.shininess", 1, 1, 1, 1);
    set("_glesAlphaTestReference", 0, 0, 0, 0);
    set("_glesFogColor", 0, 0, 0, 0);
    set("_glesFogParams", 0, 0, 0, 0);
}

// Foreign GL code looks at the driver and not at m_State, so the deferred scissor and target
// changes have to be made real first.
void GfxDeviceGLES20::PrepareForPluginEvent()
{
    ApplyPendingScissor();
    ApplyPendingTargets();
}

// Equal descriptions get the same object, which lets SetBlendState compare pointers instead of
// fields. The map owns the objects through unique_ptr, so their addresses stay put while it grows;
// callers must not delete them. The other Create methods work the same way.
DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    auto& entry = m_BlendStates[state];
    if (!entry)
    {
        entry = std::make_unique<DeviceBlendStateGLES2>();
        entry->sourceState = state;
    }
    return entry.get();
}

DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    auto& entry = m_DepthStates[state];
    if (!entry)
    {
        entry = std::make_unique<DeviceDepthStateGLES2>();
        entry->sourceState = state;
        // The GL value is looked up once here, so SetDepthState can pass it on directly. An
        // unknown function number becomes GL_ALWAYS.
        entry->glFunc = Pick(kCompareFunctions, state.depthFunc, static_cast<GLenum>(GL_ALWAYS));
    }
    return entry.get();
}

DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    auto& entry = m_StencilStates[state];
    if (!entry)
    {
        entry = std::make_unique<DeviceStencilStateGLES2>();
        entry->sourceState = state;
        const GLenum keep = GL_KEEP;
        // Entries 0 to 3 are the front function and its fail, depth-fail and pass operations, and
        // 4 to 7 the same for the back. SetStencilState passes them on by position. Unknown
        // numbers fall back to always passing and keeping the stored value.
        entry->glValues[0] = Pick(kCompareFunctions, state.stencilFuncFront, static_cast<GLenum>(GL_ALWAYS));
        entry->glValues[1] = Pick(kStencilOps, state.stencilFailOpFront, keep);
        entry->glValues[2] = Pick(kStencilOps, state.stencilZFailOpFront, keep);
        entry->glValues[3] = Pick(kStencilOps, state.stencilPassOpFront, keep);
        entry->glValues[4] = Pick(kCompareFunctions, state.stencilFuncBack, static_cast<GLenum>(GL_ALWAYS));
        entry->glValues[5] = Pick(kStencilOps, state.stencilFailOpBack, keep);
        entry->glValues[6] = Pick(kStencilOps, state.stencilZFailOpBack, keep);
        entry->glValues[7] = Pick(kStencilOps, state.stencilPassOpBack, keep);
    }
    return entry.get();
}

DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& state)
{
    auto& entry = m_RasterStates[state];
    if (!entry)
    {
        entry = std::make_unique<DeviceRasterStateGLES2>();
        entry->sourceState = state;
    }
    return entry.get();
}

// Looks at the first pending colour target only. No surface, the null colour surface and the back
// buffer all count as taking colour; otherwise formats 1 and 3 do not.
bool GfxDeviceGLES20::TargetTakesColor() const
{
    const RenderSurfaceGLES2* color = m_Pending.colors[0];
    if (!color || color == &m_NullColor || color->backBuffer)
        return true;
    return color->format != 1 && color->format != 3;
}

// Has two parts: mask, factors and equation are handled when the state object changes, and the
// alpha test also when only the reference does. The mask depends on the pending target too, so
// m_CurrentBlend must be cleared for the same state to have its mask worked out again for another
// target.
void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* baseState, float alphaRef)
{
    const DeviceBlendStateGLES2* state = static_cast<const DeviceBlendStateGLES2*>(baseState);
    if (state == m_CurrentBlend && alphaRef == m_State.alphaValue)
        return;
    const bool sameState = state == m_CurrentBlend;
    m_CurrentBlend = state;
    // A null state sends nothing to GL but is remembered, so the next real state is applied in
    // full.
    if (!state)
        return;
    const GfxBlendState& desc = state->sourceState;
    const GLESCapabilities& gl = GetGLESCaps();
    if (!sameState)
    {
        GLenum src = Pick(kBlendFactors, desc.srcBlend, static_cast<GLenum>(GL_ONE));
        GLenum dst = Pick(kBlendFactors, desc.dstBlend, static_cast<GLenum>(GL_ZERO));
        GLenum srcA = Pick(kBlendFactors, desc.srcBlendAlpha, static_cast<GLenum>(GL_ONE));
        GLenum dstA = Pick(kBlendFactors, desc.dstBlendAlpha, static_cast<GLenum>(GL_ZERO));
        GLenum op = Pick(kBlendOps, desc.blendOp, static_cast<GLenum>(GL_FUNC_ADD));
        GLenum opA = Pick(kBlendOps, desc.blendOpAlpha, static_cast<GLenum>(GL_FUNC_ADD));
        bool blendsNothing = desc.IsBlendingOff();
        int mask = desc.renderTargetWriteMask;
        if (TargetTakesColor())
        {
            if (mask == 0 && gl.blendInsteadOfZeroColorMask)
            {
                // Factors of zero for the source and one for the destination leave the target's
                // colours unchanged, which gives the effect of a zero mask while the real mask is
                // full.
                src = srcA = GL_ZERO;
                dst = dstA = GL_ONE;
                op = opA = GL_FUNC_ADD;
                mask = 15;
                blendsNothing = false;
            }
            else if (mask != 0 && mask != 15 && gl.fullColorMaskWhenMultisampled && !blendsNothing)
            {
                // With blending on and a multisampled target, a partial mask such as 14 is widened
                // to 15 where the capability asks for it.
                if (m_Pending.colors[0] && m_Pending.colors[0]->samples > 1)
                    mask = 15;
            }
        }
        else
        {
            // A target without colour gets no colour writes, whatever the state's own mask says.
            mask = 0;
        }
        if (mask != m_State.colorMask)
        {
            // Bit 8 is red, 4 green, 2 blue and 1 alpha, so a mask of 14 writes colour but not
            // alpha.
            GLES_CALL(glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0));
            m_State.colorMask = mask;
        }
        if (blendsNothing)
        {
            // Only the switch is touched; factors and equation stay in GL and in m_State, so they
            // still match when blending comes back.
            if (m_State.blendEnabled != 0)
            {
                GLES_CALL(glDisable(GL_BLEND));
                m_State.blendEnabled = 0;
            }
        }
        else
        {
            if (static_cast<int>(src) != m_State.srcBlend || static_cast<int>(dst) != m_State.dstBlend ||
                static_cast<int>(srcA) != m_State.srcBlendAlpha || static_cast<int>(dstA) != m_State.dstBlendAlpha)
            {
                GLES_CALL(glBlendFuncSeparate(src, dst, srcA, dstA));
                m_State.srcBlend = static_cast<int>(src);
                m_State.dstBlend = static_cast<int>(dst);
                m_State.srcBlendAlpha = static_cast<int>(srcA);
                m_State.dstBlendAlpha = static_cast<int>(dstA);
            }
            // Min and max need GL_EXT_blend_minmax. Without it the call is skipped and the cached
            // values are left alone, so they go on describing what GL really has.
            const bool minMax = op == GL_MIN_EXT || op == GL_MAX_EXT || opA == GL_MIN_EXT || opA == GL_MAX_EXT;
            if ((static_cast<int>(op) != m_State.blendOp || static_cast<int>(opA) != m_State.blendOpAlpha) &&
                (!minMax || gl.blendMinMax))
            {
                GLES_CALL(glBlendEquationSeparate(op, opA));
                m_State.blendOp = static_cast<int>(op);
                m_State.blendOpAlpha = static_cast<int>(opA);
            }
            if (m_State.blendEnabled != 1)
            {
                GLES_CALL(glEnable(GL_BLEND));
                m_State.blendEnabled = 1;
            }
        }
    }
    int function = desc.alphaTest;
    // A greater-than test with a tiny reference is dropped: 0.005 turns the test off, 0.5 keeps
    // it.
    if (gl.skipNearZeroAlphaTest && function == kFuncGreater && alphaRef <= 0.01f)
        function = kFuncDisabled;
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    // The driver's own alpha test is used only where that capability and its entry point exist.
    // Elsewhere function and reference are just recorded in m_State.
    if (gl.qcomAlphaTest && table.alphaFunc && (function != m_State.alphaFunc || alphaRef != m_State.alphaValue))
    {
        if (function == kFuncDisabled)
            GLES_CALL(glDisable(0x0BC0 /* GL_ALPHA_TEST_QCOM */));
        else
        {
            GLES_CALL(table.alphaFunc(Pick(kCompareFunctions, function, static_cast<GLenum>(GL_ALWAYS)), alphaRef));
            GLES_CALL(glEnable(0x0BC0));
        }
    }
    m_State.alphaFunc = function;
    m_State.alphaValue = alphaRef;
}

// Compares field by field with the previous state, so going from one active function to another
// costs a single glDepthFunc. Null is ignored and the current state stays.
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* baseState)
{
    const DeviceDepthStateGLES2* state = static_cast<const DeviceDepthStateGLES2*>(baseState);
    if (state == m_CurrentDepth || !state)
        return;
    const DeviceDepthStateGLES2* previous = m_CurrentDepth;
    m_CurrentDepth = state;
    // With no previous state the old function is -1, which matches no real one and forces both the
    // enable and the function call.
    const int oldFunc = previous ? previous->sourceState.depthFunc : -1;
    if (state->sourceState.depthFunc != oldFunc)
    {
        if (state->sourceState.depthFunc == kFuncDisabled)
            GLES_CALL(glDisable(GL_DEPTH_TEST));
        else
        {
            if (oldFunc == kFuncDisabled || oldFunc < 0)
                GLES_CALL(glEnable(GL_DEPTH_TEST));
            GLES_CALL(glDepthFunc(state->glFunc));
        }
    }
    if (!previous || state->sourceState.depthWrite != previous->sourceState.depthWrite)
        GLES_CALL(glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE));
}

// Unlike the depth state, any change of state or reference sends the whole set again. Null sends
// nothing but is remembered, so the next real state is applied in full.
void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* baseState, int stencilRef)
{
    const DeviceStencilStateGLES2* state = static_cast<const DeviceStencilStateGLES2*>(baseState);
    if (state == m_CurrentStencil && stencilRef == m_CurrentStencilRef)
        return;
    m_CurrentStencil = state;
    if (!state)
        return;
    const GfxStencilState& desc = state->sourceState;
    if (desc.stencilEnable)
        GLES_CALL(glEnable(GL_STENCIL_TEST));
    else
        GLES_CALL(glDisable(GL_STENCIL_TEST));
    const GLenum* v = state->glValues;
    // Without two-sided support the front values serve both faces and the back ones are not used.
    // The reference and read mask are shared by both faces in either case.
    if (GetGLESCaps().twoSidedStencil)
    {
        GLES_CALL(glStencilFuncSeparate(GL_FRONT, v[0], stencilRef, desc.readMask));
        GLES_CALL(glStencilOpSeparate(GL_FRONT, v[1], v[2], v[3]));
        GLES_CALL(glStencilFuncSeparate(GL_BACK, v[4], stencilRef, desc.readMask));
        GLES_CALL(glStencilOpSeparate(GL_BACK, v[5], v[6], v[7]));
    }
    else
    {
        GLES_CALL(glStencilFunc(v[0], stencilRef, desc.readMask));
        GLES_CALL(glStencilOp(v[1], v[2], v[3]));
    }
    GLES_CALL(glStencilMask(desc.writeMask));
    m_CurrentStencilRef = stencilRef;
}

// There is no early return for an equal pointer, because each value is compared with m_State
// instead; setting the same state twice still makes no GL call.
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* baseState)
{
    const DeviceRasterStateGLES2* state = static_cast<const DeviceRasterStateGLES2*>(baseState);
    m_CurrentRaster = state;
    if (!state)
        return;
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_State.cullMode)
    {
        // Any mode other than back or front turns culling off.
        if (desc.cullMode == kCullBack || desc.cullMode == kCullFront)
        {
            GLES_CALL(glCullFace(desc.cullMode == kCullBack ? GL_BACK : GL_FRONT));
            GLES_CALL(glEnable(GL_CULL_FACE));
        }
        else
        {
            GLES_CALL(glDisable(GL_CULL_FACE));
        }
        m_State.cullMode = desc.cullMode;
    }
    const float units = static_cast<float>(desc.depthBias);
    if (desc.slopeScaledDepthBias != m_State.polygonOffsetFactor || units != m_State.polygonOffsetUnits)
    {
        GLES_CALL(glPolygonOffset(desc.slopeScaledDepthBias, units));
        // The offset is switched on if either the slope factor or the constant units are nonzero,
        // and off only when both are zero.
        if (desc.slopeScaledDepthBias != 0.0f || units != 0.0f)
            GLES_CALL(glEnable(GL_POLYGON_OFFSET_FILL));
        else
            GLES_CALL(glDisable(GL_POLYGON_OFFSET_FILL));
        m_State.polygonOffsetFactor = desc.slopeScaledDepthBias;
        m_State.polygonOffsetUnits = units;
    }
}

// Flag 1 clears colour, 2 depth and 4 stencil, so 3 clears colour and depth together. glClear
// obeys the scissor test and the write masks, so the pending scissor change is applied first and
// each mask is opened before its buffer is cleared.
void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    ApplyPendingScissor();
    EnsureBackBufferKnown();
    ApplyPendingTargets();
    // The colour request is dropped for a target that takes no colour; depth and stencil are still
    // cleared.
    if (!TargetTakesColor())
        clearFlags &= ~1u;
    GLbitfield bits = 0;
    if (clearFlags & 1)
    {
        if (m_State.colorMask != 15)
        {
            GLES_CALL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            m_State.colorMask = 15;
            // The mask no longer fits the current blend state, so forgetting that state makes the
            // next SetBlendState put its own mask back.
            m_CurrentBlend = nullptr;
        }
        GLES_CALL(glClearColor(color[0], color[1], color[2], color[3]));
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & 2)
    {
        // Recording a state with writes on and the test off keeps m_CurrentDepth equal to what the
        // calls below leave in GL, so the next SetDepthState sees the right differences.
        GfxDepthState clearDepth;
        clearDepth.depthWrite = 1;
        clearDepth.depthFunc = kFuncDisabled;
        m_CurrentDepth = static_cast<const DeviceDepthStateGLES2*>(CreateDepthState(clearDepth));
        GLES_CALL(glDepthFunc(GL_NEVER));
        GLES_CALL(glDisable(GL_DEPTH_TEST));
        GLES_CALL(glDepthMask(GL_TRUE));
        GLES_CALL(glClearDepthf(depth));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & 4)
    {
        // Test and mask are changed without a matching state object, so the cached one is dropped
        // and the next SetStencilState sends everything.
        m_CurrentStencil = nullptr;
        m_CurrentStencilRef = -1;
        GLES_CALL(glDisable(GL_STENCIL_TEST));
        GLES_CALL(glStencilMask(255));
        GLES_CALL(glClearStencil(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        GLES_CALL(glClear(bits));
}

void GfxDeviceGLES20::ApplyFrontFace()
{
    m_State.ApplyFrontFace();
}

// The winding is applied again only when the flag really changes.
void GfxDeviceGLES20::SetUserBackfaceMode(bool enable)
{
    const uint8_t value = enable ? 1 : 0;
    if (m_State.userBackface == value)
        return;
    m_State.userBackface = value;
    ApplyFrontFace();
}

// The rectangle is stored in both the device and m_State, but GL gets it at once only if the
// targets are applied; until then it is just remembered. SetScissorRect treats its rectangle in
// the same way.
void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    std::memcpy(m_State.viewport, m_Viewport, sizeof(m_Viewport));
    if (m_TargetsApplied)
        GLES_CALL(glViewport(x, y, width, height));
}

void GfxDeviceGLES20::GetViewport(int* outRect) const
{
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    // Cancels a switch-off that is still waiting, so turning the test off and on again between two
    // draws costs no enable or disable call.
    m_ScissorOffPending = false;
    if (m_State.scissorEnabled != 1)
    {
        GLES_CALL(glEnable(GL_SCISSOR_TEST));
        m_State.scissorEnabled = 1;
    }
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    std::memcpy(m_State.scissorRect, m_Scissor, sizeof(m_Scissor));
    if (m_TargetsApplied)
        GLES_CALL(glScissor(x, y, width, height));
}

// The cached flag can be 1 for on, 0 for off or another value for unknown. Off needs nothing,
// while unknown is settled at once so that cache and GL agree.
void GfxDeviceGLES20::DisableScissor()
{
    // An enabled test is turned off with the next draw, clear or blit (ApplyPendingScissor).
    if (m_State.scissorEnabled == 1)
        m_ScissorOffPending = true;
    else if (m_State.scissorEnabled != 0)
        DisableScissorNow();
}

// Also drops any waiting request, since the test is now really off.
void GfxDeviceGLES20::DisableScissorNow()
{
    GLES_CALL(glDisable(GL_SCISSOR_TEST));
    m_State.scissorEnabled = 0;
    m_ScissorOffPending = false;
}

// Answers what the caller asked for, not what GL has: with a switch-off waiting, the test is still
// enabled in GL but reported as off.
bool GfxDeviceGLES20::IsScissorEnabled() const
{
    return m_State.scissorEnabled == 1 && !m_ScissorOffPending;
}

// Gives the rectangle last set, even when the test is off; outRect must have room for four ints.
void GfxDeviceGLES20::GetScissorRect(int* outRect) const
{
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}
