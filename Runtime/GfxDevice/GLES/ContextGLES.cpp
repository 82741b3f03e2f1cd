/*
 * Finds out what the current OpenGL ES context can do and keeps the records that let the device
 * skip or redo GL calls. DetectSharedCapsGLES20 drives detection: it loads the entry points,
 * settles the multisample extension, reads the renderer's strings and limits, and last decides on
 * the program binary cache. The rest mirrors GL state, namely the program, front face, texture
 * units, vertex attributes and index buffer binding. A mirror is only as good as its last update,
 * so code that changes such state behind it must mark it forgotten. Everything lives in globals
 * without locks, and most functions need a current context.
 */
#include "Runtime/GfxDevice/GLES/ContextGLES.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "platform/gles/GlesPlatform.h"

namespace gles_api
{
uint64_t g_CallCount = 0;
}

namespace
{
GLESEntryPointTable g_GLES20Table;
// Points at the ES 2.0 table from the start, so the getter has a table to return even before
// loading, though its slots are still empty.
GLESEntryPointTable* g_CurrentTable = &g_GLES20Table;
GLESCapabilities g_GLESCaps;
GLESDeviceState* g_CurrentState = nullptr;
std::string g_ProgramCacheFolder;

// Overwrites the slot even when nothing is found, so callers can test it for null and then try
// another name.
template <class T>
void Lookup(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(LookupGLEntryPoint(name));
}

// The name, then with the suffixes KHR, OES, EXT and NV, first found.
template <class T>
void LookupWithSuffixes(T& slot, const char* name)
{
    static const char* const kSuffixes[] = {"", "KHR", "OES", "EXT", "NV"};
    for (const char* suffix : kSuffixes)
    {
        const std::string full = std::string(name) + suffix;
        if (void* address = LookupGLEntryPoint(full.c_str()))
        {
            slot = reinterpret_cast<T>(address);
            return;
        }
    }
    slot = nullptr;
}

// GL may return null, for instance without a current context; the placeholder keeps a null pointer
// out of the std::string.
std::string GLString(GLenum name)
{
    const GLubyte* text = GLES_CALL(glGetString(name));
    return text ? reinterpret_cast<const char*>(text) : "<unknown>";
}
}

GLESEntryPointTable& GetGLESEntryPoints()
{
    return *g_CurrentTable;
}

// Only the address is kept, so the table must outlive its time as the current one.
void SetCurrentGLESEntryPoints(GLESEntryPointTable& table)
{
    g_CurrentTable = &table;
}

GLESCapabilities& GetGLESCaps()
{
    return g_GLESCaps;
}

// Symbols already loaded into the process come first, and the platform's lookup is asked only when
// dlsym finds none. The program handle is opened once, under call_once, and is never closed.
void* LookupGLEntryPoint(const char* name)
{
    static void* s_Program = nullptr;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Program = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    if (s_Program)
        if (void* address = dlsym(s_Program, name))
            return address;
    return gles::GetProcAddress(name);
}

// Matches whole names only. Looking for GL_EXT_debug in "GL_EXT_debug_marker GL_EXT_debug", the
// hit at 0 is followed by an underscore and rejected; the search resumes at 12 and accepts the hit
// at 20, which ends the string.
bool HasGLExtension(const std::string& extensions, const char* name)
{
    const size_t length = std::strlen(name);
    // An empty name would be found at the same position again and again, and the loop below might
    // never end.
    if (length == 0)
        return false;
    size_t at = 0;
    while ((at = extensions.find(name, at)) != std::string::npos)
    {
        const bool startOk = at == 0 || extensions[at - 1] == ' ';
        const size_t end = at + length;
        const bool endOk = end == extensions.size() || extensions[end] == ' ';
        if (startOk && endOk)
            return true;
        at = end;
    }
    return false;
}

void LoadCommonGLESExtensions(GLESEntryPointTable& table)
{
    Lookup(table.pushGroupMarker, "glPushGroupMarkerEXT");
    Lookup(table.popGroupMarker, "glPopGroupMarkerEXT");
    Lookup(table.alphaFunc, "glAlphaFuncQCOM");
    Lookup(table.debugMessageControl, "glDebugMessageControlKHR");
    Lookup(table.debugMessageCallback, "glDebugMessageCallbackKHR");
    // The names without suffix are tried only when both KHR ones are missing, so the two functions
    // come from the same family.
    if (!table.debugMessageControl && !table.debugMessageCallback)
    {
        Lookup(table.debugMessageControl, "glDebugMessageControl");
        Lookup(table.debugMessageCallback, "glDebugMessageCallback");
    }
    Lookup(table.queryCounter, "glQueryCounterEXT");
    if (!table.queryCounter)
        Lookup(table.queryCounter, "glQueryCounterNV");
    Lookup(table.getQueryObjectui64v, "glGetQueryObjectui64vEXT");
    if (!table.getQueryObjectui64v)
        Lookup(table.getQueryObjectui64v, "glGetQueryObjectui64vNV");
}

void LoadGLES20EntryPoints()
{
    GLESEntryPointTable& table = g_GLES20Table;
    // Clearing first drops pointers from an earlier load, including the multisample slots, which
    // are filled only later by DetectMultisampleGLES20.
    table = GLESEntryPointTable();
    LoadCommonGLESExtensions(table);
    LookupWithSuffixes(table.genQueries, "glGenQueries");
    LookupWithSuffixes(table.deleteQueries, "glDeleteQueries");
    LookupWithSuffixes(table.beginQuery, "glBeginQuery");
    LookupWithSuffixes(table.endQuery, "glEndQuery");
    LookupWithSuffixes(table.getQueryObjectuiv, "glGetQueryObjectuiv");
    Lookup(table.getProgramBinary, "glGetProgramBinaryOES");
    Lookup(table.programBinary, "glProgramBinaryOES");
    LookupWithSuffixes(table.mapBufferRange, "glMapBufferRange");
    LookupWithSuffixes(table.unmapBuffer, "glUnmapBuffer");
    LookupWithSuffixes(table.flushMappedBufferRange, "glFlushMappedBufferRange");
    Lookup(table.discardFramebuffer, "glDiscardFramebufferEXT");
    Lookup(table.mapBuffer, "glMapBufferOES");
    Lookup(table.drawBuffers, "glDrawBuffersNV");
    // Detection reaches the table through GetGLESEntryPoints, so this one has to be current before
    // the multisample step runs.
    g_CurrentTable = &table;
}

// An extension counts only when both of its functions are found. sampleCountQuery receives the
// enum that DetectRendererGLES later passes to glGetIntegerv, or 0 when no extension is usable.
void DetectMultisampleGLES20(const std::string& extensions, bool& hasApple, bool& renderToTexture,
                             int& sampleCountQuery)
{
    GLESEntryPointTable& table = GetGLESEntryPoints();
    hasApple = false;
    renderToTexture = false;
    sampleCountQuery = 0;
    if (HasGLExtension(extensions, "GL_APPLE_framebuffer_multisample"))
    {
        Lookup(table.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        Lookup(table.resolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
        if (table.renderbufferStorageMultisample && table.resolveMultisampleFramebuffer)
        {
            hasApple = true;
            sampleCountQuery = 0x8D57;
        }
        else
        {
            table.renderbufferStorageMultisample = nullptr;
            table.resolveMultisampleFramebuffer = nullptr;
        }
    }
    // IMG names win when both variants are listed. This step writes the same storage slot as the
    // Apple one, so where both families work, this function and its query value replace Apple's.
    const bool img = HasGLExtension(extensions, "GL_IMG_multisampled_render_to_texture");
    if (img || HasGLExtension(extensions, "GL_EXT_multisampled_render_to_texture"))
    {
        Lookup(table.renderbufferStorageMultisample,
               img ? "glRenderbufferStorageMultisampleIMG" : "glRenderbufferStorageMultisampleEXT");
        Lookup(table.framebufferTexture2DMultisample,
               img ? "glFramebufferTexture2DMultisampleIMG" : "glFramebufferTexture2DMultisampleEXT");
        if (table.renderbufferStorageMultisample && table.framebufferTexture2DMultisample)
        {
            renderToTexture = true;
            sampleCountQuery = img ? 0x9135 : 0x8D57;
        }
        else
        {
            table.renderbufferStorageMultisample = nullptr;
            table.framebufferTexture2DMultisample = nullptr;
        }
    }
}

std::string ParseDriverVersion(const std::string& version)
{
    // Tokens split at single spaces.
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= version.size())
    {
        const size_t space = version.find(' ', start);
        tokens.push_back(version.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (tokens.size() < 4)
        return "n/a";
    // Two spaces in a row make an empty token; 0 stands in for its first character and fails the
    // digit test.
    const unsigned char digit = tokens[2].empty() ? 0 : static_cast<unsigned char>(tokens[2][0]);
    // The second token is ES itself: "ES-CM" (the fixed-function profile) does not count.
    if (tokens[0].rfind("OpenGL", 0) != 0 || tokens[1] != "ES" || digit < '0' || digit > '9')
        return "n/a";
    // Everything from the fourth token on.
    size_t at = 0;
    // Four tokens guarantee three spaces, so find succeeds each time; at ends just past the third
    // space, 14 in the example above.
    for (int i = 0; i < 3; ++i)
        at = version.find(' ', at) + 1;
    return version.substr(at);
}

// Rounds the physical memory up to a power of two and takes a quarter. For 3000, value is 2999
// with 20 leading zeros, so rounded is 1 << 12 = 4096 and the result 1024. Exact powers stay put
// because of the minus 1: 4096 also gives 1024.
float VideoMemoryFromPhysical(int physicalMegabytes)
{
    const uint32_t value = static_cast<uint32_t>(physicalMegabytes) - 1u;
    const int leading = value == 0 ? 32 : __builtin_clz(value);
    // The mask keeps the shift below 32, where it would be undefined. An input of 0 wraps to all
    // ones, shifts by 32 & 31 = 0 and ends as 0 megabytes.
    const uint32_t rounded = 1u << ((32 - leading) & 31);
    return static_cast<float>(rounded >> 2);
}

// The shaders' extension queries read the current context's list.
static const char* CurrentContextExtensions()
{
    return reinterpret_cast<const char*>(GLES_CALL(glGetString(GL_EXTENSIONS)));
}

// Expects the entry point table and the multisample fields to be filled already, as
// DetectSharedCapsGLES20 does: the sample limit and the extension flags below depend on them.
void DetectRendererGLES(DeviceCapabilities& caps)
{
    SetGLExtensionStringGetter(&CurrentContextExtensions);
    GLESCapabilities& gl = g_GLESCaps;
    caps.rendererText = GLString(GL_RENDERER);
    caps.vendorText = GLString(GL_VENDOR);
    caps.versionText = GLString(GL_VERSION);
    gl.driverVersionText = ParseDriverVersion(caps.versionText);
    gl.fullVersionText = caps.versionText;
    gl.videoMemoryMegabytes = VideoMemoryFromPhysical(QueryPhysicalMemoryMB());

    GLint value = 0;
    GLES_CALL(glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &value));
    gl.vertexAttributeLimit = value;
    GLES_CALL(glGetIntegerv(GL_MAX_VARYING_VECTORS, &value));
    gl.varyingVectorLimit = value;
    caps.varyingVectorLimit = value;
    GLES_CALL(glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &value));
    gl.vertexTextureUnitLimit = value;
    if (gl.sampleCountQuery == 0)
        gl.sampleCountQuery = 0x8D57;
    if (gl.multisampleBuffers)
    {
        // A query the driver rejects leaves value untouched; without the reset the vertex texture
        // unit limit would pass for a sample count.
        value = 0;
        GLES_CALL(glGetIntegerv(static_cast<GLenum>(gl.sampleCountQuery), &value));
        gl.sampleCountLimit = value;
    }

    const std::string& r = caps.rendererText;
    gl.rendererPowerVR = r.find("PowerVR") != std::string::npos;
    gl.rendererMali = r.find("Mali") != std::string::npos;
    gl.rendererAdreno = r.find("Adreno") != std::string::npos;
    gl.rendererTegra = r.find("Tegra") != std::string::npos;
    gl.rendererIntel = r.find("Intel") != std::string::npos;
    gl.rendererVivante = r.find("Vivante") != std::string::npos;
    // Every renderer takes the PowerVR paths: the dynamic data and near-zero alpha-test
    // choices below were tuned for it and hold for the others.
    gl.rendererPowerVR = true;
    gl.clearOnFrameStart = true;

    const GLubyte* extensions = GLES_CALL(glGetString(GL_EXTENSIONS));
    // With no list the empty string makes every extension test below fail, while the null pointer
    // itself still selects the failure message at the end.
    gl.extensions = extensions ? reinterpret_cast<const char*>(extensions) : "";
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    // Both the listed name and the function pointers are required: a driver may export a function
    // the context does not support, or list an extension whose functions cannot be found.
    gl.debugMarkers = HasGLExtension(gl.extensions, "GL_EXT_debug_marker") && table.pushGroupMarker &&
                      table.popGroupMarker;
    gl.qcomAlphaTest = HasGLExtension(gl.extensions, "GL_QCOM_alpha_test") && table.alphaFunc;
    gl.khrDebugOutput = HasGLExtension(gl.extensions, "GL_KHR_debug") && table.debugMessageControl &&
                        table.debugMessageCallback;
    gl.uploadByMapRange = false;

    ConsolePrintf("Renderer: %s\n", caps.rendererText.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorText.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionText.c_str());
    if (extensions)
        PrintMessageInPieces(gl.extensions.c_str(), 1023);
    else
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
}

const std::string& GetProgramBinaryCacheFolder()
{
    return g_ProgramCacheFolder;
}

void SetProgramBinaryCacheFolder(const std::string& folder)
{
    g_ProgramCacheFolder = folder;
}

// Reads the renderer text from the global capability record and the Vivante flag from the GLES
// one, so both must be detected first. The folder is set only once every check has passed; an
// early return leaves the previous one in place.
bool PrepareProgramBinaryCache()
{
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    if (caps.rendererText.find("Immersion") != std::string::npos || g_GLESCaps.rendererVivante)
        return false;
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    if (!table.getProgramBinary || !table.programBinary)
        return false;
    // A driver can offer the extension's functions and still report no binary format, in which
    // case no program could be stored.
    GLint formats = 0;
    GLES_CALL(glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats));
    if (formats < 1)
        return false;
    const std::string base = GetCacheFolderPath();
    // Without an application cache folder the cache would be made at the file system's root.
    if (base.empty())
        return false;
    // The closing slash lets a file name be appended directly.
    g_ProgramCacheFolder = base + "/MovraShaderCache/";
    struct stat info;
    if (stat(g_ProgramCacheFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        mkdir(g_ProgramCacheFolder.c_str(), 0755);
    return true;
}

void DetectSharedCapsGLES20(DeviceCapabilities& caps)
{
    GLESCapabilities& gl = g_GLESCaps;
    LoadGLES20EntryPoints();
    const GLubyte* extensions = GLES_CALL(glGetString(GL_EXTENSIONS));
    const std::string text = extensions ? reinterpret_cast<const char*>(extensions) : "";
    bool apple = false;
    bool renderToTexture = false;
    int query = 0;
    DetectMultisampleGLES20(text, apple, renderToTexture, query);
    gl.appleMultisample = apple;
    gl.sampleCountQuery = query;
    gl.multisampleToTexture = renderToTexture;
    // Has to be set before DetectRendererGLES, which asks for the sample limit only when this is
    // true.
    gl.multisampleBuffers = apple || renderToTexture;
    DetectRendererGLES(caps);
    gl.halfFloatTypeEnum = GL_HALF_FLOAT_OES;
    // The extension test comes first, so no folder is made for a driver that does not list it. The
    // call also relies on the renderer flags found just above.
    gl.programBinaries = HasGLExtension(gl.extensions, "GL_OES_get_program_binary") && PrepareProgramBinaryCache();
    gl.uniformBuffers = false;
    gl.highpInFragment = gl.rendererTegra || gl.rendererAdreno;
}

// The -1 entries and the huge bias are values no ordinary setting has, so a later setting compared
// with them counts as a change.
void TextureUnitStateGLES::Reset()
{
    matrix.SetIdentity();
    for (float& c : envColor)
        c = -1.0f;
    bias = 1000000.0f;
    texture = -1;
    colorCombiner = -1;
    alphaCombiner = -1;
    dimension = 0;
    texGen = -1;
    // Must agree with the matrix, which was set to identity above.
    identityMatrix = 1;
    projective = 0;
    texGenNeedsPosition = 0;
    texGenNeedsNormal = 0;
}

// The two flags are derived from the mode, so changing texGen directly would leave them stale.
// Mode 3 needs the position, mode 4 the normal; a mode outside 1 to 5 needs neither.
void TextureUnitStateGLES::SetTexGen(int mode)
{
    texGen = mode;
    texGenNeedsPosition = (mode == 2 || mode == 3) ? 1 : 0;
    texGenNeedsNormal = (mode == 1 || mode == 4 || mode == 5) ? 1 : 0;
}

// memset also zeroes padding bytes, which assigning the members would not promise; this matters
// wherever keys are compared or hashed as raw bytes.
void ClearFixedFunctionKey(FixedFunctionKeyGLES& key)
{
    std::memset(&key, 0, sizeof(key));
}

void ImmediateModeGLES::Discard()
{
    if (buffer)
    {
        GLES_CALL(glDeleteBuffers(1, &buffer));
        buffer = 0;
        // Attribute records may still describe pointers into the deleted buffer, and GL can hand
        // the same name out again, so a match with them would prove nothing.
        ForgetVertexAttributeRecordsGLES();
    }
    vertices.clear();
}

// Makes no GL calls. The object becomes the current state by address, so it must outlive its use
// through GetCurrentGLESState.
void GLESDeviceState::Construct()
{
    ClearFixedFunctionKey(lastKey);
    textureUnitsInUse = 0;
    g_CurrentState = this;
}

// Puts the records back to a known start and calls GL where the two must agree, so it needs a
// current context. The attribute limit must have been detected, since with a limit of 0 no
// attribute array would be disabled.
void GLESDeviceState::Reset()
{
    blendEnabled = srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = -1;
    blendOp = blendOpAlpha = colorMask = alphaFunc = cullMode = scissorEnabled = -1;
    activeTextureUnit = stencilRef = -1;
    alphaValue = -1.0f;
    polygonOffsetFactor = polygonOffsetUnits = -1000.0f;
    viewportKnown = scissorRectKnown = false;
    lighting = 0;
    separateSpecular = 0;
    colorMaterial = 255;
    alphaFunc = 255;
    for (TextureUnitStateGLES& unit : units)
        unit.Reset();
    textureUnitsInUse = 0;
    lightCount = 0;
    texGenPositionMask = texGenNormalMask = 0;
    for (int& type : lightTypes)
        type = 1;
    userBackface = 0;
    mirrored = 0;
    // Both inputs were just set to 0, so this sends GL_CW and brings GL in line with them.
    ApplyFrontFace();
    vertexColorPresent = 1;
    // No GL program has a negative name, so the next UseProgram with a real one reaches the
    // driver.
    program = -1;
    immediate.Discard();
    for (int i = 0; i < g_GLESCaps.vertexAttributeLimit; ++i)
        GLES_CALL(glDisableVertexAttribArray(static_cast<GLuint>(i)));
    // Holds only because the loop above has just disabled every array.
    enabledAttributes = 0;
    ForgetVertexAttributeRecordsGLES();
}

namespace
{
VertexAttributeRecordGLES g_VertexAttributeRecords[kVertexAttributeRecordCountGLES];
// Rises whenever records are forgotten, so code that remembers the number can tell that what it
// derived from them is out of date.
uint32_t g_VertexAttributeRecordsGeneration = 0;
// A separate flag is needed because 0 is a valid binding and cannot mean unknown.
bool g_IndexBufferKnown = false;
GLuint g_IndexBuffer = 0;
}

VertexAttributeRecordGLES* GetVertexAttributeRecordsGLES()
{
    return g_VertexAttributeRecords;
}

// Also drops the index buffer binding, so the next BindIndexBufferGLES calls the driver whatever
// the name.
void ForgetVertexAttributeRecordsGLES()
{
    for (VertexAttributeRecordGLES& record : g_VertexAttributeRecords)
        record.known = false;
    ++g_VertexAttributeRecordsGeneration;
    g_IndexBufferKnown = false;
}

// Always calls the driver and records only index buffer bindings. Index buffers bound without it
// leave the record wrong, and BindIndexBufferGLES could then skip a bind that is needed.
void BindBufferGLES(GLenum target, GLuint name)
{
    GLES_CALL(glBindBuffer(target, name));
    if (target == GL_ELEMENT_ARRAY_BUFFER)
    {
        g_IndexBuffer = name;
        g_IndexBufferKnown = true;
    }
}

void BindIndexBufferGLES(GLuint name)
{
    if (g_IndexBufferKnown && g_IndexBuffer == name)
        return;
    BindBufferGLES(GL_ELEMENT_ARRAY_BUFFER, name);
}

void DeleteBuffersGLES(GLsizei count, const GLuint* names)
{
    GLES_CALL(glDeleteBuffers(count, names));
    // A deleted bound buffer leaves 0 bound, and its name may come back.
    g_IndexBufferKnown = false;
}

void ForgetIndexBufferBindingGLES()
{
    g_IndexBufferKnown = false;
}

// A location out of range touches no record but still raises the generation. The index buffer
// record stays as it is.
void ForgetVertexAttributeRecordGLES(int location)
{
    if (location >= 0 && location < kVertexAttributeRecordCountGLES)
        g_VertexAttributeRecords[location].known = false;
    ++g_VertexAttributeRecordsGeneration;
}

uint32_t VertexAttributeRecordsGenerationGLES()
{
    return g_VertexAttributeRecordsGeneration;
}

// A negative name unbinds by sending 0 but is recorded as given. After UseProgram(-1),
// UseProgram(0) therefore calls the driver once more, which costs a call and changes nothing.
void GLESDeviceState::UseProgram(int name)
{
    if (name == program)
        return;
    GLES_CALL(glUseProgram(static_cast<GLuint>(name < 0 ? 0 : name)));
    program = name;
}

// Equal flags give GL_CW and differing ones GL_CCW, so mirroring and a user's backface setting
// cancel out. It must run again after either flag changes, as nothing else here updates the front
// face.
void GLESDeviceState::ApplyFrontFace()
{
    GLES_CALL(glFrontFace(userBackface == mirrored ? GL_CW : GL_CCW));
}

// Null until a state has been constructed, then the one constructed last.
GLESDeviceState* GetCurrentGLESState()
{
    return g_CurrentState;
}
