/*
 * Fills the entry-point table and the capability records of the OpenGL ES 3.0 device. Detection
 * runs in two stages: a shared stage loads the table and fills the common OpenGL ES record, then
 * the driver's limits are gathered into a facts struct and turned into flags and limits. The
 * second stage also reads fields of the common record, so the stages cannot be swapped. Results go
 * to three places that must agree: the common record, this device's own record and the caller's
 * DeviceCapabilities.
 */
#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"

#include <algorithm>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"

namespace
{
// Filled by LoadGLES30EntryPoints, except the two multisample slots, which
// DetectMultisampleRenderToTextureGLES30 sets afterwards.
GLESEntryPointTable g_GLES30Table;
GLES30Capabilities g_GLES30Caps;

// For extension functions, which are found by name at run time; the slot's own type decides the
// cast.
template <class T>
void Lookup(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(LookupGLEntryPoint(name));
}

// For core functions the library exports. The cast goes through void* because the slot's pointer
// type need not match the declared type of the function.
template <class T, class F>
void Linked(T& slot, F function)
{
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(function));
}

bool Has(const std::string& extensions, const char* name)
{
    return HasGLExtension(extensions, name);
}

// A failed glGetIntegerv leaves its output untouched, so the fallback set beforehand is what the
// caller gets.
GLint QueryInt(GLenum name, GLint fallback)
{
    GLint value = fallback;
    GLES_CALL(glGetIntegerv(name, &value));
    return value;
}
}

GLES30Capabilities& GetGLES30Caps()
{
    return g_GLES30Caps;
}

void LoadGLES30EntryPoints()
{
    GLESEntryPointTable& table = g_GLES30Table;
    // Starting from an empty table keeps pointers of an earlier load from surviving into this one.
    table = GLESEntryPointTable();
    LoadCommonGLESExtensions(table);
    Linked(table.genQueries, &glGenQueries);
    Linked(table.deleteQueries, &glDeleteQueries);
    Linked(table.beginQuery, &glBeginQuery);
    Linked(table.endQuery, &glEndQuery);
    Linked(table.getQueryObjectuiv, &glGetQueryObjectuiv);
    Linked(table.getProgramBinary, &glGetProgramBinary);
    Linked(table.programBinary, &glProgramBinary);
    Linked(table.uniformBlockParameter, &glGetActiveUniformBlockiv);
    Linked(table.uniformBlockName, &glGetActiveUniformBlockName);
    Linked(table.uniformBlockBinding, &glUniformBlockBinding);
    Linked(table.activeUniformsParameter, &glGetActiveUniformsiv);
    Linked(table.bindBufferBase, &glBindBufferBase);
    Linked(table.mapBufferRange, &glMapBufferRange);
    Linked(table.unmapBuffer, &glUnmapBuffer);
    Linked(table.flushMappedBufferRange, &glFlushMappedBufferRange);
    SetCurrentGLESEntryPoints(table);
}

// Either extension is enough. When a driver lists both, the IMG one is taken for both functions
// and for the query enum, so the three come from the same extension.
void DetectMultisampleRenderToTextureGLES30(const std::string& extensions, bool& renderToTexture,
                                            int& sampleCountQuery)
{
    GLESEntryPointTable& table = g_GLES30Table;
    const bool img = Has(extensions, "GL_IMG_multisampled_render_to_texture");
    const bool ext = Has(extensions, "GL_EXT_multisampled_render_to_texture");
    if (img || ext)
    {
        Lookup(table.renderbufferStorageMultisample,
               img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
        Lookup(table.framebufferTexture2DMultisample,
               img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
        renderToTexture = true;
        sampleCountQuery = img ? 0x9135 : 0x8D57;
        return;
    }
    // Without the extension both slots are cleared, so a second detection cannot leave pointers
    // from the first beside a false flag.
    table.renderbufferStorageMultisample = nullptr;
    table.framebufferTexture2DMultisample = nullptr;
    renderToTexture = false;
    sampleCountQuery = 0;
}

void DetectSharedCapsGLES30(DeviceCapabilities& caps)
{
    GLESCapabilities& gl = GetGLESCaps();
    LoadGLES30EntryPoints();
    gl.multisampleBuffers = true;
    const GLubyte* extensions = GLES_CALL(glGetString(GL_EXTENSIONS));
    bool renderToTexture = false;
    int query = 0;
    // Must follow LoadGLES30EntryPoints, which resets the table and would wipe the two multisample
    // slots. A null extension string is treated as an empty list.
    DetectMultisampleRenderToTextureGLES30(extensions ? reinterpret_cast<const char*>(extensions) : "",
                                           renderToTexture, query);
    gl.multisampleToTexture = renderToTexture;
    gl.sampleCountQuery = query;
    gl.appleMultisample = false;
    DetectRendererGLES(caps);
    // Lowers the limit but does not raise it: 16 becomes 11, while 8 stays 8.
    gl.vertexAttributeLimit = std::min(gl.vertexAttributeLimit, 11);
    gl.halfFloatTypeEnum = GL_HALF_FLOAT;
    gl.programBinaries = PrepareProgramBinaryCache();
    gl.uniformBuffers = true;
    gl.highpInFragment = true;
}

// The renderer and extension strings come from records filled earlier, not from the driver, so the
// shared stage has to run first. The numeric limits need a current context.
DriverFactsGLES30 QueryDriverFactsGLES30()
{
    DriverFactsGLES30 facts;
    facts.renderer = GetDeviceCapabilities().rendererText;
    facts.extensions = GetGLESCaps().extensions;
    facts.maxCombinedTextureUnits = QueryInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32);
    facts.maxColorAttachments = QueryInt(GL_MAX_COLOR_ATTACHMENTS, 1);
    facts.maxTextureSize = QueryInt(GL_MAX_TEXTURE_SIZE, 0);
    facts.maxCubeMapSize = QueryInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 0);
    facts.maxRenderbufferSize = QueryInt(GL_MAX_RENDERBUFFER_SIZE, 0);
    facts.maxAnisotropy = 1;
    // The anisotropy enum is valid only with this extension; asking without it would raise a GL
    // error. The float answer is cut to an integer, and 1 stands for no anisotropy.
    if (Has(facts.extensions, "GL_EXT_texture_filter_anisotropic"))
    {
        GLfloat level = 1.0f;
        GLES_CALL(glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &level));
        facts.maxAnisotropy = static_cast<int>(level);
    }
    facts.maxUniformBlockSize = QueryInt(GL_MAX_UNIFORM_BLOCK_SIZE, 0);
    facts.maxVertexUniformComponents = QueryInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS, 0);
    return facts;
}

// Besides the facts, this reads rendererAdreno, uploadByMapRange, sampleCountLimit and the
// multisample flags from the common record. A test that feeds its own facts must set those as
// well, or the results depend on what an earlier detection left there.
void ApplyCapsGLES30(const DriverFactsGLES30& facts, DeviceCapabilities& caps)
{
    GLESCapabilities& gl = GetGLESCaps();
    GLES30Capabilities& gl3 = g_GLES30Caps;
    const std::string& e = facts.extensions;
    caps.rendererKind = kGfxRendererOpenGLES30;
    caps.shaderLevel = 30;
    gl3.shaderLevel = 30;
    gl.fixedFunctionLights = 4;
    caps.maxLights = 4;
    gl.anisotropicFiltering = Has(e, "GL_EXT_texture_filter_anisotropic");
    gl.anisotropyLimit = gl.anisotropicFiltering ? facts.maxAnisotropy : 1;
    // Kept within 1 to 32: a driver that reports 96 units gives 32, and an answer of 0 gives 1.
    gl.textureUnits = gl.boundTextureUnits = std::clamp(facts.maxCombinedTextureUnits, 1, 32);
    caps.maxTextureUnits = caps.textureUnitLimit = gl.textureUnits;
    // At most four colour targets are used, so a driver that offers 8 still gives 4.
    gl.colorTargetLimit = std::min(facts.maxColorAttachments, 4);
    caps.maxAnisotropy = gl.anisotropyLimit;
    caps.maxRenderTargets = gl.colorTargetLimit;
    caps.maxTextureSize = facts.maxTextureSize;
    gl3.textureSizeLimit = facts.maxTextureSize;
    caps.maxCubeMapSize = facts.maxCubeMapSize;
    caps.maxRenderTextureSize = facts.maxRenderbufferSize;
    gl.mipLevelBias = gl.mipMaxLevel = gl.blendMinMax = true;
    gl.npotLevel = 2;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    gl3.renderToTexture = gl3.renderToCubeMap = true;

    bool* usable = gl3.textureFormatUsable;
    // The order of the steps below matters. The table is cleared, entries 0 to 14 are switched on
    // together, and later lines overwrite single entries of that range: 10, 11 and 12 by
    // extension, and 2 at the end.
    std::fill(usable, usable + 60, false);
    for (int f = 0; f <= 14; ++f)
        usable[f] = true;
    const bool s3tc = Has(e, "GL_EXT_texture_compression_s3tc");
    usable[37] = Has(e, "GL_APPLE_texture_format_BGRA8888") ||
                             Has(e, "GL_EXT_texture_format_BGRA8888") || Has(e, "GL_IMG_texture_format_BGRA8888");
    // Each of the three DXT entries is accepted through the full S3TC extension or through one of
    // its own. A driver with just the dxt1 extension therefore has entry 10 on, 11 and 12 off, and
    // s3tcTextures false.
    usable[10] = s3tc || Has(e, "GL_EXT_texture_compression_dxt1");
    usable[11] = s3tc || Has(e, "GL_CHROMIUM_texture_compression_dxt3") || Has(e, "GL_ANGLE_texture_compression_dxt3");
    usable[12] = s3tc || Has(e, "GL_CHROMIUM_texture_compression_dxt5") || Has(e, "GL_ANGLE_texture_compression_dxt5");
    const bool pvrtc = Has(e, "GL_IMG_texture_compression_pvrtc");
    for (int f = 30; f <= 33; ++f)
        usable[f] = pvrtc;
    usable[34] = true;
    usable[35] = usable[36] = Has(e, "GL_AMD_compressed_ATC_texture") || Has(e, "GL_ATI_texture_compression_atitc");
    for (int f = 41; f <= 47; ++f)
        usable[f] = true;
    const bool astc = Has(e, "GL_KHR_texture_compression_astc_ldr");
    for (int f = 48; f <= 59; ++f)
        usable[f] = astc;
    // Undoes what the loop over 0 to 14 set. It has to come before the copy into caps, which is
    // taken once; a later change to usable would not reach caps.
    usable[2] = false;
    std::copy(usable, usable + 60, caps.textureFormats);
    gl.bgraTextures = usable[37];
    gl.dxt1Textures = usable[10];
    gl.dxt3Textures = usable[11];
    gl.dxt5Textures = usable[12];
    gl.s3tcTextures = s3tc;
    gl.pvrtcTextures = pvrtc;
    gl.etc1Textures = true;
    gl.atcTextures = usable[35];
    caps.nonPowerOfTwoTextures = gl.npotLevel;
    // Follows entry 10 alone, so it is true even where entries 11 and 12 are off.
    caps.dxtTextures = usable[10];
    caps.volumeTextures = true;
    caps.r16Textures = false;

    // Render texture formats: the record's defaults (only 9 on) unless set here.
    bool* rt = gl.renderTextureFormats;
    // Cleared first so that formats granted by an earlier detection do not stay on.
    std::fill(rt, rt + 20, false);
    rt[9] = true;
    for (int f : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        rt[f] = true;
    rt[10] = false;
    // The full float extension is tested first because its list contains the whole half-float
    // list; with both present the second branch would add nothing.
    if (Has(e, "GL_EXT_color_buffer_float"))
    {
        for (int f : {2, 9, 11, 12, 13, 14, 15})
            rt[f] = true;
    }
    else if (Has(e, "GL_EXT_color_buffer_half_float"))
    {
        for (int f : {2, 13, 15})
            rt[f] = true;
    }

    gl.packedDepthStencil = true;
    gl3.stencilInDepthTexture = true;
    gl.depthTextures = true;
    gl3.depthStencilTextures = true;
    gl.shadowSamplers = true;
    gl.twoSidedStencil = true;
    gl.halfFloatVertexData = true;
    caps.halfFloatVertices = true;
    caps.hasStencil = true;
    caps.hasTwoSidedStencil = true;
    caps.hasNativeDepthTexture = true;
    gl3.srgbTextures = false;
    caps.hasSRGBReadWrite = gl3.srgbTextures;
    gl3.renderTextureMipMaps = false;
    gl3.softShadowsOff = false;

    gl3.onMaliEmulator = facts.renderer.find("Mali OpenGL ES Emulator") != std::string::npos;
    // On Adreno, streams are mapped only if uploads by map range were enabled in the common
    // record; other renderers map without that condition.
    gl3.mappedVertexStreams = gl.rendererAdreno ? gl.uploadByMapRange : true;
    gl3.uniformBufferSkinning = !gl.rendererAdreno;
    gl3.dynamicBuffersNeverMapped = false;
    gl3.transformFeedbackSkinning = true;
    gl3.uniformBlockSizeLimit = facts.maxUniformBlockSize;
    gl3.vertexUniformComponentLimit = facts.maxVertexUniformComponents;

    // The common record supplies entries 0 to 19. Entry 20 exists only in the caps array, which is
    // one longer, and is set here directly.
    std::copy(rt, rt + 20, caps.renderTextureFormats);
    caps.renderTextureFormats[20] = true;
    // A sample limit of 1 means no multisampling, so the buffers alone are not enough.
    caps.hasMultisampleRenderTextures = gl.multisampleBuffers && gl.sampleCountLimit > 1;
    caps.resolvesMultisampleItself = gl.multisampleToTexture;
    caps.hasNativeShadowMap = gl.shadowSamplers;
    caps.softShadowsUnavailable = gl3.softShadowsOff;
    caps.hasSampleableDepthBuffer = gl.depthTextures;
    caps.renderTextureMipMaps = gl3.renderTextureMipMaps;
}

// The shared stage must finish before the facts are queried, since the query takes its strings
// from the records that stage fills.
void DetectCapsGLES30(DeviceCapabilities& caps)
{
    DetectSharedCapsGLES30(caps);
    ApplyCapsGLES30(QueryDriverFactsGLES30(), caps);
}
