/*
 * Turns GLSL text into linked OpenGL ES programs, keeps the driver's binaries of them in a disk
 * cache, and sets uniforms and textures when drawing. Construction splits the text into a vertex
 * and a fragment half, then either takes a cached uniform layout and leaves the GL program to
 * Realize, or compiles at once. Variant 0 is the plain program; variants 1 to 3 are fog versions
 * patched from the same two texts, and they copy its attribute locations, so it must be linked
 * first. At draw time the device's fog mode and the parameter set passed in decide which variant
 * is used. Compiling, realizing and drawing need a current GL context.
 */
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "base/Logging.h"

namespace
{
// Columns are the GLSL name, the attribute location, the channel name and the binding target.
// Targets run 1 to 12 in row order, while the unused row takes target 4 but no location, so
// texture coordinate rows have location = target - 2 (TexCoord2: target 7, location 5).
// BindAttributes relies on that offset when it places the tangent.
const GLESAttribute kAttributes[kGLESAttributeCount] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", -1, "", 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

// Leads each cache file. A change to the order or width of the fields needs a new value here, or
// ReadProgramBinaryFile would parse old files by the new rules.
const char kCacheMagic[4] = {'M', 'V', 'P', '2'};

// Hashes both texts in order, so swapping a and b gives a different stream; ProgramKey uses this
// to get two different hashes from one pair.
uint64_t Fnv1a(const std::string& a, const std::string& b, uint64_t seed)
{
    uint64_t hash = seed;
    const auto feed = [&hash](const std::string& text) {
        for (unsigned char c : text)
        {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    feed(a);
    // The extra byte marks where a ends. Without it ("ab", "c") and ("a", "bc") would feed the
    // same bytes and get the same hash.
    hash ^= 0xFF;
    hash *= 1099511628211ull;
    feed(b);
    return hash;
}

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const size_t at = out.size();
    out.resize(at + count);
    if (count)
        std::memcpy(out.data() + at, bytes, count);
}

// Writes the bytes in the host's own order. ReadU32 copies them back the same way, so the two must
// change together.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendBytes(out, &value, 4);
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    AppendU32(out, static_cast<uint32_t>(text.size()));
    AppendBytes(out, text.data(), text.size());
}

// Reads a u32 or a length-prefixed text at `at`; false past the end.
bool ReadU32(const std::vector<uint8_t>& data, size_t& at, uint32_t& value)
{
    // The size test comes first because data.size() - 4 would wrap around for a shorter buffer.
    // With 10 bytes, at = 6 is the last position that passes.
    if (data.size() < 4 || at > data.size() - 4)
        return false;
    std::memcpy(&value, data.data() + at, 4);
    at += 4;
    return true;
}

bool ReadText(const std::vector<uint8_t>& data, size_t& at, std::string& text)
{
    uint32_t length = 0;
    // After a successful ReadU32, at is no larger than the size, so the subtraction cannot wrap
    // and a corrupt length is refused before any bytes are copied. On failure at may already have
    // moved past the length.
    if (!ReadU32(data, at, length) || length > data.size() - at)
        return false;
    text.assign(reinterpret_cast<const char*>(data.data() + at), length);
    at += length;
    return true;
}

// Null means no observer. The release store and acquire load make whatever the installing thread
// wrote beforehand visible to the thread that links a program.
std::atomic<GlslGpuProgramGLES::LinkedTextsObserver> g_LinkedTextsObserver{nullptr};

GfxDevice* Device()
{
    return CurrentGfxDevice();
}

// The caller receives a new object even when the shader failed to build; m_NotSupported carries
// that result.
GpuProgram* CreateGlslProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgramGLES(source, output);
}
}

// The table has static lifetime and kGLESAttributeCount rows. One row has location -1, so callers
// must test for a negative location before using it.
const GLESAttribute* GetGLESAttributeTable()
{
    return kAttributes;
}

// The observer is called only after a link from source, with the fragment text as compiled,
// precision line included. Programs loaded from a binary do not reach it.
void GlslGpuProgramGLES::SetLinkedTextsObserver(LinkedTextsObserver observer)
{
    g_LinkedTextsObserver.store(observer, std::memory_order_release);
}

// Gives 32 hex digits that serve both as the file name in the cache folder and as the key stored
// inside the file. The second hash takes the texts in the opposite order and from another seed, so
// two programs share a key only if both 64-bit hashes collide.
std::string GlslGpuProgramGLES::ProgramKey(const std::string& vertexText, const std::string& fragmentText)
{
    char key[33];
    std::snprintf(key, sizeof(key), "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(vertexText, fragmentText, 14695981039346656037ull)),
                  static_cast<unsigned long long>(Fnv1a(fragmentText, vertexText, 0x9E3779B97F4A7C15ull)));
    return key;
}

// Fields are read in the order WriteProgramBinaryFile puts them: magic, binary length, renderer,
// version, key, format, binary, layout length, layout. The vectors binary and layout are assigned
// only once every check has passed, but format may be overwritten even when the result is false. A
// null layout skips that part.
bool ReadProgramBinaryFile(const std::string& path, const std::string& key, uint32_t& format,
                           std::vector<uint8_t>& binary, std::vector<uint8_t>* layout)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Read in one piece when the size is known; a file that grows meanwhile is read on.
    std::vector<uint8_t> data;
    struct stat status = {};
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0)
        data.resize(static_cast<size_t>(status.st_size));
    size_t filled = std::fread(data.data(), 1, data.size(), file);
    data.resize(filled);
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    std::fclose(file);

    const DeviceCapabilities& caps = GetDeviceCapabilities();
    size_t at = 4;
    uint32_t binaryLength = 0;
    uint32_t layoutLength = 0;
    std::string renderer, version, storedKey;
    if (data.size() < 4 || std::memcmp(data.data(), kCacheMagic, 4) != 0)
        return false;
    if (!ReadU32(data, at, binaryLength) || !ReadText(data, at, renderer) || !ReadText(data, at, version) ||
        !ReadText(data, at, storedKey) || !ReadU32(data, at, format))
        return false;
    // Driver binaries are valid only for the driver that made them, so a changed renderer or
    // version text rejects the file and the caller compiles from source. The stored key guards
    // against a file lying under the wrong name.
    if (renderer != caps.rendererText || version != caps.versionText || storedKey != key)
        return false;
    // An at value left by the reads above never exceeds the size, so a file cut off inside the
    // binary fails here instead of being read past its end.
    if (binaryLength == 0 || data.size() - at < binaryLength)
        return false;
    const size_t layoutAt = at + binaryLength;
    at = layoutAt;
    // The layout must fill the rest of the file exactly; both a truncated file and one with
    // trailing bytes are refused.
    if (!ReadU32(data, at, layoutLength) || data.size() - at != layoutLength)
        return false;
    binary.assign(data.begin() + static_cast<std::ptrdiff_t>(layoutAt - binaryLength),
                  data.begin() + static_cast<std::ptrdiff_t>(layoutAt));
    if (layout)
        layout->assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
    return true;
}

bool WriteProgramBinaryFile(const std::string& path, const std::string& key, uint32_t format,
                            const std::vector<uint8_t>& binary, const std::vector<uint8_t>& layout)
{
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    std::vector<uint8_t> data;
    // The fixed fields take 28 bytes, the magic and six 32-bit numbers, so 64 plus the variable
    // parts avoids any regrowth.
    data.reserve(64 + caps.rendererText.size() + caps.versionText.size() + key.size() + binary.size() +
                 layout.size());
    AppendBytes(data, kCacheMagic, 4);
    AppendU32(data, static_cast<uint32_t>(binary.size()));
    AppendText(data, caps.rendererText);
    AppendText(data, caps.versionText);
    AppendText(data, key);
    AppendU32(data, format);
    AppendBytes(data, binary.data(), binary.size());
    AppendU32(data, static_cast<uint32_t>(layout.size()));
    AppendBytes(data, layout.data(), layout.size());

    // The data goes to a side file that is then renamed over the target, so a reader finds either
    // the old file or the complete new one. The process id keeps two processes storing the same
    // program from writing into one temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here even
    // though fwrite reported success.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& programText, CreateGpuProgramOutput& output)
{
    m_ProgramType = kGpuProgramGLSLES;
    // Kept for the messages of a build that waits for the program's first use.
    m_ShaderName = Prismel::gCurrentShaderName;
    output.implValue |= 1;
    // Each fog mode draws with a variant of its own, whose uniforms sit at its own locations.
    output.perFogModeParameters = true;
    if (programText.empty())
        return;
    // Assumed unsupported until the last line of the constructor; each early return below relies
    // on this.
    m_NotSupported = true;
    m_Parameters = &output.MakeParameters();
    ShaderChannelBindings& bindings = output.MakeChannelBindings();
    std::string vertexText, fragmentText;
    SplitProgramText(programText, vertexText, fragmentText);
    UniformLayout layout;
    if (TakeCachedLayout(vertexText, fragmentText, bindings, layout))
        ApplyUniformLayout(layout, *m_Parameters, output.propertyNames);
    else
    {
        if (!Build(vertexText, fragmentText, &bindings))
        {
            ConsolePrintf("Warning: Creation of shader '%s' failed.\n", m_ShaderName.c_str());
            return;
        }
        GetCurrentGLESState()->UseProgram(static_cast<int>(m_Variants[0].program));
        layout = CollectGLSLUniforms(m_Variants[0].program, true);
        ApplyUniformLayout(layout, *m_Parameters, output.propertyNames);
        // The cache file keeps the layout beside the binary for the next start's lazy load.
        StoreBinaryWithLayout(layout);
    }
    // Uniform blocks are announced to the device, which keeps one buffer per block.
    if (GfxDevice* device = GetRealGfxDevice())
        for (const GpuProgramParameters::ConstantBuffer& block : m_Parameters->GetConstantBuffers())
            device->SetConstantBufferInfo(block.nameID, block.size);
    // The plain program has no fog uniforms, hence -1 for both fog locations.
    AllocateUniformValueCache(m_Variants[0].cache, *m_Parameters, -1, -1);
    if (static_cast<int>(m_Parameters->GetTextureParams().size()) > GetGLESCaps().textureUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      m_ShaderName.c_str());
        // For a program taken from the cache, dropping the pending binary makes Realize return
        // false from now on, so no GL program is ever created for it.
        m_Pending.reset();
        return;
    }
    m_NotSupported = false;
}

// Text outside both sections is shared and goes in front of each half. "A\n" followed by a VERTEX
// block holding V and a FRAGMENT block holding F becomes "A\n" + V and "A\n" + F. A missing
// section adds nothing, so that half is the shared text alone.
void GlslGpuProgramGLES::SplitProgramText(const std::string& programText, std::string& vertexText,
                                          std::string& fragmentText)
{
    std::string remainder = programText;
    const std::string vertexSection = ExtractSection("VERTEX", programText, &remainder);
    // Input and output are the same string here. This works because ExtractSection copies the
    // section and builds the new remainder before assigning it, and does not read its input
    // afterwards.
    const std::string fragmentSection = ExtractSection("FRAGMENT", remainder, &remainder);
    vertexText = remainder + vertexSection;
    fragmentText = remainder + fragmentSection;
}

// Needs m_VertexText and m_SourceText to be set already, because the file's key comes from them.
// The write result is ignored: without the file, the next start simply compiles again.
void GlslGpuProgramGLES::StoreBinaryWithLayout(const UniformLayout& layout)
{
    // Empty when the program itself came from a binary or the driver gave none back, so there is
    // nothing new to write.
    if (m_BinaryToStore.empty())
        return;
    std::vector<uint8_t> layoutBytes;
    layout.Serialize(layoutBytes);
    const std::string key = ProgramKey(m_VertexText, m_SourceText);
    WriteProgramBinaryFile(GetProgramBinaryCacheFolder() + key, key, m_BinaryFormatToStore, m_BinaryToStore,
                           layoutBytes);
    // Swapping with an empty vector frees the memory, which clear() would not have to do.
    std::vector<uint8_t>().swap(m_BinaryToStore);
}

// Prepares a program without creating any GL object: the layout is enough to make the parameters,
// and the binary waits in m_Pending until Realize. Members are changed only after the file and its
// layout have been read successfully, so on false the constructor can go on to Build.
bool GlslGpuProgramGLES::TakeCachedLayout(const std::string& vertexText, const std::string& fragmentText,
                                          ShaderChannelBindings& bindings, UniformLayout& layout)
{
    const GLESCapabilities& gl = GetGLESCaps();
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    if (!gl.programBinaries || !table.programBinary || GetProgramBinaryCacheFolder().empty())
        return false;
    // A program whose attributes do not fit takes the path that reports it.
    if (!AttributesFit(vertexText))
        return false;
    const std::string key = ProgramKey(vertexText, fragmentText);
    auto pending = std::make_unique<PendingBinary>();
    std::vector<uint8_t> layoutBytes;
    if (!ReadProgramBinaryFile(GetProgramBinaryCacheFolder() + key, key, pending->format, pending->binary,
                               &layoutBytes) ||
        !layout.Deserialize(layoutBytes.data(), layoutBytes.size()))
        return false;
    pending->layout = layout;
    // Program 0 means that only the channel bindings are filled in and no GL call is made; Realize
    // repeats the call with the real program.
    BindAttributes(vertexText, &bindings, 0);
    m_VertexText = vertexText;
    m_SourceText = fragmentText;
    m_Pending = std::move(pending);
    m_Variants[0].fromCache = true;
    return true;
}

// Applies the same test as BindAttributes but without reporting or binding. With a limit of 8, a
// text naming _glesMultiTexCoord4 (location 7) fits and one naming _glesMultiTexCoord5 (location
// 8) does not.
bool GlslGpuProgramGLES::AttributesFit(const std::string& vertexText)
{
    const int limit = GetGLESCaps().vertexAttributeLimit;
    for (const GLESAttribute& row : kAttributes)
        if (row.location >= 0 && row.location >= limit && vertexText.find(row.name) != std::string::npos)
            return false;
    return true;
}

// Creates the plain GL program on first use and is cheap to call again, so each path that needs
// the program starts with it. False means there is no plain program to draw with.
bool GlslGpuProgramGLES::Realize()
{
    if (m_Variants[0].program || !m_Pending)
        return m_Variants[0].program != 0;
    // Moving the binary out makes this a single attempt: after a failure m_Pending is null and
    // later calls return false at the top.
    const std::unique_ptr<PendingBinary> pending = std::move(m_Pending);
    Variant& variant = m_Variants[0];
    variant.program = GLES_CALL(glCreateProgram());
    // The channel bindings were made at load; these only bind the same locations again.
    ShaderChannelBindings bindings;
    BindAttributes(m_VertexText, &bindings, variant.program);
    GLES_CALL(GetGLESEntryPoints().programBinary(variant.program, pending->format, pending->binary.data(),
                                                 static_cast<GLint>(pending->binary.size())));
    if (gles_record::g_Active)
        gles_record::RecordProgramBinary(variant.program, pending->format, pending->binary.data(),
                                         static_cast<GLsizei>(pending->binary.size()), m_VertexText.c_str(),
                                         AddPrecision(m_SourceText, GetGLESCaps().highpInFragment).c_str());
    GLint linked = 0;
    // glProgramBinary reports a refused binary only through the link status, for instance after a
    // driver change that its version text does not reveal.
    GLES_CALL(glGetProgramiv(variant.program, GL_LINK_STATUS, &linked));
    if (linked)
    {
        GetCurrentGLESState()->UseProgram(static_cast<int>(variant.program));
        BindUniformLayout(variant.program, pending->layout);
        return true;
    }
    // The driver no longer takes its binary: built from the texts, the program must have the
    // uniforms its parameters were made from.
    GLES_CALL(glDeleteProgram(variant.program));
    variant.program = GLES_CALL(glCreateProgram());
    variant.fromCache = false;
    bindings = ShaderChannelBindings();
    bool built = CompileAndLink(0, m_VertexText, m_SourceText, &bindings);
    if (!built)
        PrintInfoLog(variant.program, 2, nullptr);
    else
    {
        GetCurrentGLESState()->UseProgram(static_cast<int>(variant.program));
        // The parameters already handed out hold locations from the cached layout. If the fresh
        // link assigned others, values would go to the wrong uniforms, so any difference counts as
        // failure.
        built = CollectGLSLUniforms(variant.program, true) == pending->layout;
    }
    if (built)
    {
        StoreBinaryWithLayout(pending->layout);
        return true;
    }
    ConsolePrintf("Warning: Creation of shader '%s' failed.\n", m_ShaderName.c_str());
    if (variant.vertexShader)
        GLES_CALL(glDeleteShader(variant.vertexShader));
    if (variant.fragmentShader)
        GLES_CALL(glDeleteShader(variant.fragmentShader));
    GLES_CALL(glDeleteProgram(variant.program));
    // GL can hand out a deleted name again. Setting the tracked program to -1, which no program
    // has, keeps a later program with the same number from being mistaken for the one already in
    // use.
    if (GLESDeviceState* state = GetCurrentGLESState())
        if (state->program == static_cast<int>(variant.program))
            state->program = -1;
    variant.vertexShader = variant.fragmentShader = variant.program = 0;
    m_BinaryToStore.clear();
    return false;
}

// Zero names are skipped, since shaders are normally gone after a link and unused variants never
// had a program. The tracked current program is reset for the same reason as in Realize.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (Variant& variant : m_Variants)
    {
        if (variant.vertexShader)
            GLES_CALL(glDeleteShader(variant.vertexShader));
        if (variant.fragmentShader)
            GLES_CALL(glDeleteShader(variant.fragmentShader));
        if (variant.program)
        {
            GLES_CALL(glDeleteProgram(variant.program));
            if (GLESDeviceState* state = GetCurrentGLESState())
                if (state->program == static_cast<int>(variant.program))
                    state->program = -1;
        }
    }
}

// The texts are kept only on success. CreateFogVariant takes an empty m_VertexText as a sign that
// there is nothing to patch.
bool GlslGpuProgramGLES::Build(const std::string& vertexText, const std::string& fragmentText,
                               ShaderChannelBindings* bindings)
{
    m_Variants[0].program = GLES_CALL(glCreateProgram());
    if (!CompileAndLink(0, vertexText, fragmentText, bindings))
    {
        PrintInfoLog(m_Variants[0].program, 2, nullptr);
        return false;
    }
    m_VertexText = vertexText;
    m_SourceText = fragmentText;
    return true;
}

// Returns what lies between "#ifdef name" and its matching #endif, and sets remainder to the text
// without that block. If the marker or the matching #endif is missing, the result is empty and
// remainder stays as it was.
std::string GlslGpuProgramGLES::ExtractSection(const std::string& name, const std::string& text,
                                               std::string* remainder)
{
    const std::string marker = "#ifdef " + name;
    const size_t markerAt = text.find(marker);
    if (markerAt == std::string::npos)
        return std::string();
    const size_t start = markerAt + marker.size();
    size_t position = start;
    int depth = 1;
    while (true)
    {
        const size_t endif = text.find("#endif", position);
        if (endif == std::string::npos)
            return std::string();
        const size_t nestedIf = text.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            // "#if" also matches #ifdef and #ifndef, so each nested conditional adds one level
            // that its own #endif takes off. A block with one inner #ifdef goes 1, 2, 1, 0 and
            // ends at the outer #endif.
            ++depth;
            position = nestedIf + 1;
            continue;
        }
        --depth;
        if (depth == 0)
        {
            const std::string section = text.substr(start, endif - start);
            if (remainder)
            {
                // Skips the six characters of #endif and the line break after it. If the text ends
                // right at #endif there is no break: with size 22 and endif at 16 the sum is 23,
                // and substr would throw without the min.
                const size_t after = std::min(text.size(), endif + 6 + 1);
                *remainder = text.substr(0, markerAt) + text.substr(after);
            }
            return section;
        }
        position = endif + 1;
    }
}

// Handles each table attribute whose name occurs anywhere in the vertex text. Either output may be
// absent: a null bindings or a program of 0 skips that side. On false, rows before the one over
// the limit have already been bound.
bool GlslGpuProgramGLES::BindAttributes(const std::string& vertexText, ShaderChannelBindings* bindings,
                                        GLuint program)
{
    const int limit = GetGLESCaps().vertexAttributeLimit;
    for (const GLESAttribute& row : kAttributes)
    {
        if (row.location < 0 || vertexText.find(row.name) == std::string::npos)
            continue;
        if (row.location >= limit)
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            return false;
        }
        // A bound location takes effect at the next link, so this has to come before
        // glLinkProgram.
        if (program)
            GLES_CALL(glBindAttribLocation(program, static_cast<GLuint>(row.location), row.name));
        const int source = GetShaderChannelFromName(row.channelName);
        if (bindings && source >= 0)
            bindings->Bind(source, row.target);
    }
    // The word must occur at least twice, so a lone declaration without a use takes up no slot.
    const size_t first = vertexText.find("TANGENT");
    if (first != std::string::npos && vertexText.find("TANGENT", first + 1) != std::string::npos && bindings)
    {
        for (int target = 7; target <= 11; ++target)
        {
            // The tangent takes the first of targets 7 to 11 that has no source yet. If TexCoord2
            // holds target 7, the tangent gets target 8 and location 6, the location TexCoord3
            // would have had.
            if (bindings->GetSourceForTarget(target) >= 0)
                continue;
            bindings->Bind(kShaderChannelTangent, target);
            if (program)
                GLES_CALL(glBindAttribLocation(program, static_cast<GLuint>(target - 2), "_glesTANGENT"));
            break;
        }
    }
    return true;
}

// Gives a fog variant the plain program's attribute locations, so the same vertex setup serves
// both. The source program must already be linked, because active attributes are known only then.
void GlslGpuProgramGLES::CopyAttributeLocations(GLuint to, GLuint from)
{
    GLint count = 0;
    GLES_CALL(glGetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &count));
    char name[256];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        GLES_CALL(glGetActiveAttrib(from, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name));
        // Built-in inputs can be listed as active but have location -1, and they cannot be bound.
        const GLint location = GLES_CALL(glGetAttribLocation(from, name));
        if (location >= 0)
            GLES_CALL(glBindAttribLocation(to, static_cast<GLuint>(location), name));
    }
}

bool GlslGpuProgramGLES::CompileShader(GLuint shader, int stage, const std::string& text)
{
    const char* source = text.c_str();
    GLES_CALL(glShaderSource(shader, 1, &source, nullptr));
    GLES_CALL(glCompileShader(shader));
    GLint status = 0;
    GLES_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &status));
    if (status)
        return true;
    PrintInfoLog(shader, stage, text.c_str());
    return false;
}

// The kind is 0 for a vertex shader, 1 for a fragment shader and 2 for a program; it selects the
// GL query, which must match the type of object. The source is printed only when text is given,
// and an empty log prints nothing at all.
void GlslGpuProgramGLES::PrintInfoLog(GLuint object, int kind, const char* text)
{
    char log[4096];
    log[0] = '\0';
    GLsizei length = 0;
    if (kind == 2)
        GLES_CALL(glGetProgramInfoLog(object, sizeof(log), &length, log));
    else
        GLES_CALL(glGetShaderInfoLog(object, sizeof(log), &length, log));
    if (length <= 0 || log[0] == '\0')
        return;
    if (text)
    {
        ErrorStringMsg("-------- %s\n", Prismel::gCurrentShaderName.c_str());
        ErrorStringMsg("-------- failed compiling %s:\n", kind == 0 ? "vertex program" : "fragment shader");
        PrintMessageInPieces(text, 1023);
    }
    ErrorStringMsg("-------- GLSL error: %s\n\n", log);
}

// Puts the default float precision after leading blank space and lines starting with '#', because
// #version must come first and #extension must precede other code. For "#version 100\nvoid
// main(){}" the scan stops at 13 and the line goes in front of void.
std::string GlslGpuProgramGLES::AddPrecision(const std::string& fragmentText, bool highp)
{
    size_t at = 0;
    while (at < fragmentText.size())
    {
        const char c = fragmentText[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++at;
        else if (c == '#')
        {
            const size_t end = fragmentText.find('\n', at);
            at = end == std::string::npos ? fragmentText.size() : end + 1;
        }
        else
            break;
    }
    return fragmentText.substr(0, at) + (highp ? "precision highp float;\n" : "precision mediump float;\n") +
           fragmentText.substr(at);
}

// Fills m_Variants[v].program, which the caller must have created, first from a cached binary and
// otherwise from source. Only v = 0 fills bindings; other variants copy the plain program's
// locations. On failure the shader and program names stay in the variant for the caller or the
// destructor to delete.
bool GlslGpuProgramGLES::CompileAndLink(int v, const std::string& vertexText, const std::string& fragmentText,
                                        ShaderChannelBindings* bindings)
{
    Variant& variant = m_Variants[v];
    const GLESCapabilities& gl = GetGLESCaps();
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    variant.fromCache = false;
    const std::string key = ProgramKey(vertexText, fragmentText);
    const std::string path = GetProgramBinaryCacheFolder() + key;
    if (gl.programBinaries && table.programBinary && !GetProgramBinaryCacheFolder().empty())
    {
        uint32_t format = 0;
        std::vector<uint8_t> binary;
        // A missing, mismatched or refused binary is not an error: control falls through to the
        // source path with the same program object.
        if (ReadProgramBinaryFile(path, key, format, binary))
        {
            bool bound = true;
            if (v == 0)
                bound = BindAttributes(vertexText, bindings, variant.program);
            else
                CopyAttributeLocations(variant.program, m_Variants[0].program);
            if (bound)
            {
                GLES_CALL(table.programBinary(variant.program, format, binary.data(), static_cast<GLint>(binary.size())));
                if (gles_record::g_Active)
                    gles_record::RecordProgramBinary(variant.program, format, binary.data(),
                                                     static_cast<GLsizei>(binary.size()), vertexText.c_str(),
                                                     AddPrecision(fragmentText, gl.highpInFragment).c_str());
                GLint linked = 0;
                GLES_CALL(glGetProgramiv(variant.program, GL_LINK_STATUS, &linked));
                if (linked)
                {
                    variant.fromCache = true;
                    return true;
                }
            }
        }
    }

    if (gl.vertexTextureUnitLimit == 0 &&
        (vertexText.find("texture2D") != std::string::npos || vertexText.find("tex2D") != std::string::npos))
    {
        ErrorStringMsg("GLES20: %s:\n", m_ShaderName.c_str());
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }
    variant.vertexShader = GLES_CALL(glCreateShader(GL_VERTEX_SHADER));
    if (v == 0)
        BindAttributes(vertexText, bindings, variant.program);
    else
        CopyAttributeLocations(variant.program, m_Variants[0].program);
    if (!CompileShader(variant.vertexShader, 0, vertexText))
        return false;
    variant.fragmentShader = GLES_CALL(glCreateShader(GL_FRAGMENT_SHADER));
    const std::string compiledFragment = AddPrecision(fragmentText, gl.highpInFragment);
    if (!CompileShader(variant.fragmentShader, 1, compiledFragment))
        return false;
    GLES_CALL(glAttachShader(variant.program, variant.vertexShader));
    GLES_CALL(glAttachShader(variant.program, variant.fragmentShader));
    GLES_CALL(glLinkProgram(variant.program));
    GLint linked = 0;
    GLES_CALL(glGetProgramiv(variant.program, GL_LINK_STATUS, &linked));
    if (!linked)
    {
        PrintInfoLog(variant.program, 2, nullptr);
        return false;
    }
    // The driver keeps each shader's source and compiled form for as long as the object lives;
    // once detached and deleted, only the linked program stays.
    GLES_CALL(glDetachShader(variant.program, variant.vertexShader));
    GLES_CALL(glDetachShader(variant.program, variant.fragmentShader));
    GLES_CALL(glDeleteShader(variant.vertexShader));
    GLES_CALL(glDeleteShader(variant.fragmentShader));
    // The names are cleared because the destructor and the failure paths delete whatever is
    // nonzero here.
    variant.vertexShader = variant.fragmentShader = 0;
    if (LinkedTextsObserver observer = g_LinkedTextsObserver.load(std::memory_order_acquire))
        observer(variant.program, vertexText, compiledFragment);
    if (gl.programBinaries && table.getProgramBinary && !GetProgramBinaryCacheFolder().empty())
    {
        GLint length = 0;
        GLES_CALL(glGetProgramiv(variant.program, GL_PROGRAM_BINARY_LENGTH_OES, &length));
        if (length > 0)
        {
            std::vector<uint8_t> binary(static_cast<size_t>(length));
            GLsizei written = 0;
            GLenum format = 0;
            GLES_CALL(table.getProgramBinary(variant.program, length, &written, &format, binary.data()));
            if (written > 0)
            {
                // The driver may write fewer bytes than the length it announced, and only the
                // written ones belong in the file.
                binary.resize(static_cast<size_t>(written));
                // The plain program's file is written once its uniform layout is known; a fog
                // variant is never loaded lazily and stores none.
                if (v == 0)
                {
                    m_BinaryToStore = std::move(binary);
                    m_BinaryFormatToStore = format;
                }
                else
                    WriteProgramBinaryFile(path, key, format, binary, {});
            }
        }
    }
    return true;
}

// Returns fogMode when that variant can be drawn and 0 when the plain program has to serve
// instead. Modes outside 1 to 3 have no variant.
int GlslGpuProgramGLES::CreateFogVariant(int fogMode, GpuProgramParameters& parameters, ShaderChannelBindings& bindings)
{
    if (fogMode <= 0 || fogMode > 3)
        return 0;
    Variant& variant = m_Variants[fogMode];
    // A failed variant is not tried again. Realize must come first, since the variant copies its
    // attribute locations from the linked plain program.
    if (variant.failed || m_VertexText.empty() || !Realize())
        return 0;
    // An existing variant stays tied to the parameter set it was first built with; the one passed
    // now is not registered.
    if (variant.program)
        return fogMode;
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_SourceText;
    if (!PatchShaderForFog(vertexText, fragmentText, fogMode, CanPatchFogPremultiplied(vertexText)))
    {
        ConsolePrintf("failed to patch fog code into shader\n");
        variant.failed = 1;
        return 0;
    }
    variant.program = GLES_CALL(glCreateProgram());
    if (CompileAndLink(fogMode, vertexText, fragmentText, &bindings))
    {
        GetCurrentGLESState()->UseProgram(static_cast<int>(variant.program));
        variant.fogParamsLocation = GLES_CALL(glGetUniformLocation(variant.program, "_movra_FogParams"));
        variant.fogColorLocation = GLES_CALL(glGetUniformLocation(variant.program, "_movra_FogColor"));
        // The fog mode's own set takes the variant's locations (the fog uniforms are set by
        // the draw, not registered).
        RegisterGLSLUniforms(variant.program, parameters, nullptr, true);
        // ApplyForDraw compares this address to decide whether the variant may be used, so the set
        // has to stay where it is.
        variant.parameters = &parameters;
        AllocateUniformValueCache(variant.cache, parameters, variant.fogParamsLocation, variant.fogColorLocation);
        return fogMode;
    }
    if (variant.vertexShader)
        GLES_CALL(glDeleteShader(variant.vertexShader));
    if (variant.fragmentShader)
        GLES_CALL(glDeleteShader(variant.fragmentShader));
    // The program was never made current on this path, so the tracked state needs no reset as it
    // does in Realize.
    GLES_CALL(glDeleteProgram(variant.program));
    variant.vertexShader = variant.fragmentShader = variant.program = 0;
    variant.failed = 1;
    return 0;
}

// Registers the plain program's uniforms into another parameter set, which ApplyForDraw can then
// draw with the plain program. The set stays untouched if there is no program.
void GlslGpuProgramGLES::RegisterPlainUniforms(GpuProgramParameters& parameters)
{
    if (!Realize())
        return;
    GetCurrentGLESState()->UseProgram(static_cast<int>(m_Variants[0].program));
    RegisterGLSLUniforms(m_Variants[0].program, parameters, nullptr, true);
}

// Returns the variant drawn with, so 0 stands for the plain program as well as for a program that
// could not be realized. With null values no texture bindings are applied.
int GlslGpuProgramGLES::ApplyForDraw(GpuProgramParameters& parameters, const uint8_t* values)
{
    if (!Realize())
        return 0;
    GfxDevice* device = Device();
    int mode = device ? device->GetFogParams().mode : 0;
    // A fog variant draws only with the set its uniforms were registered into; any other set
    // (the plain one, or that of a variant that could not be built) draws the plain program.
    if (mode < 0 || mode > 3 || !m_Variants[mode].program || m_Variants[mode].parameters != &parameters)
        mode = 0;
    Variant& variant = m_Variants[mode];
    m_ActiveVariant = mode;
    // glUniform calls act on the program in use, so this must come before any upload.
    GetCurrentGLESState()->UseProgram(static_cast<int>(variant.program));
    UploadGLSLParameterValues(variant.cache, parameters, nullptr, values);
    if (values)
    {
        // Texture values follow the vectors and matrices.
        const uint8_t* textures = values;
        // Steps over the values before the textures: 16 bytes for a vector, 68 for a matrix. Two
        // vectors and one matrix put the next value at 2 * 16 + 68 = 100; a block with one vector
        // moves it to 116.
        for (const GpuProgramParameters::ValueParameter& param : parameters.GetValueParams())
            textures += param.isMatrix ? 4 + 64 : 16;
        // Uniform-block members come after the plain uniforms (PrepareValues' order).
        for (const GpuProgramParameters::ConstantBuffer& block : parameters.GetConstantBuffers())
            for (const GpuProgramParameters::ValueParameter& param : block.valueParams)
                textures += param.isMatrix ? 4 + 64 : 16;
        for (const GpuProgramParameters::TextureParameter& texture : parameters.GetTextureParams())
        {
            TextureUnitBinding binding;
            // Copied out because the position in the byte stream need not be aligned for the
            // struct.
            std::memcpy(&binding, textures, sizeof(binding));
            ApplyTextureUnitBinding(texture.index, texture.samplerIndex, binding);
            textures += GpuProgramParameters::kTextureValueBytes;
        }
    }
    if (mode > 0 && device)
    {
        const GfxFogParams& fog = device->GetFogParams();
        // The location is -1 when the linked program does not use the uniform, and then there is
        // nothing to set.
        if (variant.fogColorLocation >= 0)
        {
            const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
            SetUniformVector(variant.cache, 4, false, variant.fogColorLocation, color);
        }
        if (variant.fogParamsLocation >= 0)
        {
            float params[4] = {fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f};
            if (mode == 1)
            {
                const float range = fog.end - fog.start;
                // In mode 1 the last two numbers give the factor z * params[2] + params[3] = (end
                // - z) / (end - start). With start 10 and end 60, s is 0.02 and they are -0.02 and
                // 1.2: the factor is 1 at 10, 0.5 at 35 and 0 at 60. A range of almost zero sets
                // both to 0 instead of dividing by it.
                const float s = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
                params[2] = -s;
                params[3] = fog.end * s;
            }
            SetUniformVector(variant.cache, 4, false, variant.fogParamsLocation, params);
        }
    }
    return mode;
}

// The cast keeps the object's address, which ApplyForDraw needs to recognize a fog variant's own
// set.
void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    ApplyForDraw(const_cast<GpuProgramParameters&>(params), values);
}

// Has to run before GLSL programs are requested through the creator hook.
void RegisterGlslProgramsGLES()
{
    SetGlslGpuProgramCreator(&CreateGlslProgram);
}
