/*
 * Asks GL for the active uniforms of a linked program, flattens them into layout entries,
 * registers those as engine parameters, and at draw time uploads the parameters' values. Because
 * query and registration are separate steps, a serialized layout can replace the query:
 * ApplyUniformLayout makes no GL call, and BindUniformLayout later restores the block bindings and
 * sampler units that CollectGLSLUniforms would have set. Block entries carry no index of their
 * own, so their order in the list is meaningful and must survive every step. The value cache is
 * sized after registration and mirrors one program's uniforms; uploads go to whichever program is
 * current, so cache, parameters and current program must belong together.
 */
#include "Runtime/GfxDevice/GLES/UniformsGLES.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "base/Logging.h"

namespace
{
// A uniform's name as GL reports it, paired with the property name it is registered under.
struct BuiltinName
{
    const char* glsl;
    const char* property;
};

// Searched from the top by whole-name comparison, so rows may stand in any order even where one
// name is the start of another. A "gl_" uniform without a row here is dropped by
// CollectGLSLUniforms.
const BuiltinName kBuiltinNames[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_NormalMatrix", "_glesNormalMatrix"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"gl_TextureMatrix0", "glstate_matrix_texture0"},
    {"gl_TextureMatrix1", "glstate_matrix_texture1"},
    {"gl_TextureMatrix2", "glstate_matrix_texture2"},
    {"gl_TextureMatrix3", "glstate_matrix_texture3"},
    {"gl_TextureMatrix4", "glstate_matrix_texture4"},
    {"gl_TextureMatrix5", "glstate_matrix_texture5"},
    {"gl_TextureMatrix6", "glstate_matrix_texture6"},
    {"gl_TextureMatrix7", "glstate_matrix_texture7"},
    {"_glesLightSource[0].diffuse", "movra_LightColor0"},
    {"_glesLightSource[1].diffuse", "movra_LightColor1"},
    {"_glesLightSource[2].diffuse", "movra_LightColor2"},
    {"_glesLightSource[3].diffuse", "movra_LightColor3"},
    {"_glesLightSource[0].position", "movra_LightPosition0"},
    {"_glesLightSource[1].position", "movra_LightPosition1"},
    {"_glesLightSource[2].position", "movra_LightPosition2"},
    {"_glesLightSource[3].position", "movra_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "movra_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "movra_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "movra_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "movra_SpotDirection3"},
    {"_glesLightSource[0].atten", "movra_LightAtten0"},
    {"_glesLightSource[1].atten", "movra_LightAtten1"},
    {"_glesLightSource[2].atten", "movra_LightAtten2"},
    {"_glesLightSource[3].atten", "movra_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};

// A GL uniform type reduced to what registration needs. The numbers are also written into
// serialized layouts (kind in a, the other two packed in b), so changing their meaning makes
// stored layouts read wrongly.
struct TypeInfo
{
    int kind; // 0 vector, 1 matrix, 2 texture, -1 ignored
    // Component count of a vector, side of a square matrix, or for textures 2 for 2D, 3 for 3D and
    // 4 for cube.
    int dimension;
    // 0 float, 1 int, 2 bool. The upload only tests for nonzero, so bools are sent through the
    // integer calls.
    int valueType;
};

// Types without a case, such as GL_FLOAT_MAT2, come back with kind -1, and the collector then
// leaves the uniform out of the layout.
TypeInfo DescribeType(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT: return {0, 1, 0};
    case GL_FLOAT_VEC2: return {0, 2, 0};
    case GL_FLOAT_VEC3: return {0, 3, 0};
    case GL_FLOAT_VEC4: return {0, 4, 0};
    case GL_INT: return {0, 1, 1};
    case GL_INT_VEC2: return {0, 2, 1};
    case GL_INT_VEC3: return {0, 3, 1};
    case GL_INT_VEC4: return {0, 4, 1};
    case GL_BOOL: return {0, 1, 2};
    case GL_BOOL_VEC2: return {0, 2, 2};
    case GL_BOOL_VEC3: return {0, 3, 2};
    case GL_BOOL_VEC4: return {0, 4, 2};
    case GL_FLOAT_MAT3: return {1, 3, 0};
    case GL_FLOAT_MAT4: return {1, 4, 0};
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW_EXT: return {2, 2, 0};
    case GL_SAMPLER_3D_OES: return {2, 3, 0};
    case GL_SAMPLER_CUBE:
    case 0x8DC5 /* GL_SAMPLER_CUBE_SHADOW */: return {2, 4, 0};
    default: return {-1, 0, 0};
    }
}

// Anything that is not kind 0 is registered as a square matrix, so textures and ignored types must
// be filtered out before this call. For a block member, location is its byte offset and block is
// an index into the parameters' constant buffers.
void AddValue(GpuProgramParameters& parameters, const TypeInfo& info, int location, const char* name,
              PropertyNamesSet* names, int block = -1)
{
    if (info.kind == 0)
        parameters.AddVectorParam(location, info.valueType, info.dimension, name, block, names);
    else
        parameters.AddMatrixParam(location, 0, name, info.dimension, info.dimension, block, names);
}

// OpenGL ES 3.0 uniform-block queries (reached through the entry-point table).
const GLenum kActiveUniformBlocks = 0x8A36;
const GLenum kUniformBlockDataSize = 0x8A40;
const GLenum kUniformBlockIndex = 0x8A3A;
const GLenum kUniformOffset = 0x8A3B;
typedef void (*GetProgramivFn)(GLuint, GLenum, GLint*);
typedef void (*GetActiveUniformBlockivFn)(GLuint, GLuint, GLenum, GLint*);
typedef void (*GetActiveUniformBlockNameFn)(GLuint, GLuint, GLsizei, GLsizei*, GLchar*);
typedef void (*UniformBlockBindingFn)(GLuint, GLuint, GLuint);
typedef void (*GetActiveUniformsivFn)(GLuint, GLsizei, const GLuint*, GLenum, GLint*);

// Records the program's uniform blocks and binds block i at binding point i.
void CollectUniformBlocks(GLuint program, UniformLayout& layout)
{
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    // All three entry points are needed together; with one absent no block is recorded, and the
    // layout holds plain uniforms and samplers only.
    if (!GetGLESCaps().uniformBuffers || !table.uniformBlockParameter || !table.uniformBlockName ||
        !table.uniformBlockBinding)
        return;
    const auto blockParameter = reinterpret_cast<GetActiveUniformBlockivFn>(table.uniformBlockParameter);
    const auto blockName = reinterpret_cast<GetActiveUniformBlockNameFn>(table.uniformBlockName);
    const auto blockBinding = reinterpret_cast<UniformBlockBindingFn>(table.uniformBlockBinding);
    GLint count = 0;
    GLES_CALL(glGetProgramiv(program, kActiveUniformBlocks, &count));
    char name[1024];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        // Name and length start out empty, so a query that writes nothing gives an empty name
        // instead of the previous block's.
        name[0] = '\0';
        GLES_CALL(blockName(program, static_cast<GLuint>(i), sizeof(name), &length, name));
        GLint size = 0;
        GLES_CALL(blockParameter(program, static_cast<GLuint>(i), kUniformBlockDataSize, &size));
        // Block i goes to point i, the same number ApplyUniformLayout and BindUniformLayout get by
        // counting block entries from 0.
        GLES_CALL(blockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i)));
        UniformLayout::Entry entry;
        entry.kind = UniformLayout::kBlock;
        entry.a = size;
        // A negative length would become a huge size_t in the cast, so it is raised to 0 first.
        entry.name.assign(name, static_cast<size_t>(std::max(length, 0)));
        layout.entries.push_back(std::move(entry));
    }
}

// The block of an active uniform and its byte offset there; -1 outside any block.
int UniformBlockOf(GLuint program, GLuint index, GLint& offset)
{
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    if (!GetGLESCaps().uniformBuffers || !table.activeUniformsParameter)
        return -1;
    const auto uniformsParameter = reinterpret_cast<GetActiveUniformsivFn>(table.activeUniformsParameter);
    // Starting from -1 makes a query that writes nothing count as "outside any block". The offset
    // is then left as the caller set it.
    GLint block = -1;
    GLES_CALL(uniformsParameter(program, 1, &index, kUniformBlockIndex, &block));
    if (block < 0)
        return -1;
    GLES_CALL(uniformsParameter(program, 1, &index, kUniformOffset, &offset));
    return block;
}
}

// Compares the whole name and case-sensitively, array index included: "_glesLightSource[1].atten"
// matches its own row only. The result points into the static table, so callers never free it.
const char* MapBuiltinUniformName(const char* glslName)
{
    for (const BuiltinName& entry : kBuiltinNames)
        if (std::strcmp(entry.glsl, glslName) == 0)
            return entry.property;
    return nullptr;
}

// Walks the active uniforms in GL's order and adds one entry per value, or one per item of an
// array. The order matters beyond this call, since sampler units are handed out along the way and
// the parameters are registered in the same sequence.
UniformLayout CollectGLSLUniforms(GLuint program, bool assignSamplers)
{
    UniformLayout layout;
    // Blocks go first so that they are already registered as constant buffers when
    // ApplyUniformLayout reaches the values that refer to them.
    CollectUniformBlocks(program, layout);
    GLint count = 0;
    GLES_CALL(glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count));
    int textureUnit = 0;
    char nameBuffer[1024];
    // Dimension sits in the low byte of b and the value type above it: an ivec3 gives 3 | (1 << 8)
    // = 259, which ApplyUniformLayout splits back into 3 and 1.
    const auto add = [&layout](const TypeInfo& info, int location, std::string name, int block) {
        UniformLayout::Entry entry;
        entry.kind = UniformLayout::kValue;
        entry.location = location;
        entry.a = info.kind;
        entry.b = info.dimension | (info.valueType << 8);
        entry.block = block;
        entry.name = std::move(name);
        layout.entries.push_back(std::move(entry));
    };
    for (GLint index = 0; index < count; ++index)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        GLES_CALL(glGetActiveUniform(program, static_cast<GLuint>(index), sizeof(nameBuffer), &length, &size, &type,
                                     nameBuffer));
        std::string glName(nameBuffer, static_cast<size_t>(std::max(length, 0)));
        // The fog uniforms do not become parameters; each program variant keeps their locations in
        // fields of its own.
        if (glName == "_movra_FogParams" || glName == "_movra_FogColor")
            continue;
        const char* mapped = MapBuiltinUniformName(glName.c_str());
        const std::string property = mapped ? mapped : glName;
        // Tested on the mapped name, so a built-in with a table row passes and one without is
        // skipped.
        if (property.rfind("gl_", 0) == 0)
            continue;
        // GL knows the uniform by its GLSL name, so the lookup uses glName and not the mapped
        // property.
        GLint location = GLES_CALL(glGetUniformLocation(program, glName.c_str()));
        int block = -1;
        if (location == -1)
        {
            // A member of a uniform block: its location is its byte offset in the block.
            GLint offset = 0;
            const int glBlock = UniformBlockOf(program, static_cast<GLuint>(index), offset);
            if (glBlock >= 0)
            {
                block = glBlock;
                location = offset;
            }
        }
        const TypeInfo info = DescribeType(type);
        if (info.kind < 0)
            continue;
        if (info.kind == 2)
        {
            // Without assignSamplers a sampler is neither given a unit nor recorded, so the
            // resulting layout has no textures at all.
            if (!assignSamplers)
                continue;
            // glUniform1i writes to the current program, which is why the program must be bound
            // before collecting. Units count up from 0 over the samplers met so far.
            GLES_CALL(glUniform1i(location, textureUnit));
            UniformLayout::Entry entry;
            entry.kind = UniformLayout::kSampler;
            entry.location = location;
            entry.a = textureUnit;
            entry.b = info.dimension;
            entry.name = property;
            layout.entries.push_back(std::move(entry));
            ++textureUnit;
            continue;
        }

        // GL reports an array as "X[0]". The length test asks for at least one character before
        // the suffix, so "[0]" alone does not count as an array name.
        const bool suffixed = glName.size() >= 4 && glName.compare(glName.size() - 3, 3, "[0]") == 0;
        if (!suffixed && size <= 1)
        {
            add(info, location, property, block);
            continue;
        }
        int items = size;
        if (items >= 100)
        {
            // The error is kept as an entry instead of being raised here, so a layout read back
            // from the cache reports it as well when it is applied. Collection goes on with the
            // first 99 items.
            UniformLayout::Entry entry;
            entry.kind = UniformLayout::kArrayTooLong;
            layout.entries.push_back(std::move(entry));
            items = 99;
        }
        // Item names are built in growable strings: "X[12]" is looked up, "X12" registered.
        std::string base = glName;
        if (suffixed)
            base.resize(glName.size() - 3);
        // An array of one item, "X[0]" with size 1, is registered as "X0" and reuses the location
        // already found for the full name.
        if (items < 2)
        {
            add(info, location, base + "0", block);
            continue;
        }
        // Each item's location is asked for separately instead of being computed from the first.
        // An array "X[0]" of size 3 looks up "X[0]", "X[1]" and "X[2]" and registers X0, X1 and
        // X2.
        for (int i = 0; i < items; ++i)
        {
            const std::string digits = std::to_string(i);
            const std::string lookup = base + "[" + digits + "]";
            const GLint itemLocation = GLES_CALL(glGetUniformLocation(program, lookup.c_str()));
            add(info, itemLocation, base + digits, -1);
        }
    }
    return layout;
}

void ApplyUniformLayout(const UniformLayout& layout, GpuProgramParameters& parameters, PropertyNamesSet* names)
{
    // The parameters may already hold constant buffers, so block numbers in the layout are shifted
    // past them: with 2 present, the layout's block 1 becomes constant buffer 3. The count must be
    // taken before the loop adds more.
    const int firstBlock = static_cast<int>(parameters.GetConstantBuffers().size());
    int blocks = 0;
    for (const UniformLayout::Entry& entry : layout.entries)
    {
        switch (entry.kind)
        {
        // The binding point counts from 0 in layout order and is not shifted by firstBlock,
        // matching the GL bindings made for the program.
        case UniformLayout::kBlock: parameters.AddConstantBuffer(entry.name.c_str(), entry.a, blocks++); break;
        case UniformLayout::kSampler:
            parameters.AddTextureParam(entry.a, -1, entry.name.c_str(), entry.b, names);
            break;
        case UniformLayout::kValue:
        {
            const TypeInfo info = {entry.a, entry.b & 0xFF, entry.b >> 8};
            AddValue(parameters, info, entry.location, entry.name.c_str(), names,
                     entry.block >= 0 ? firstBlock + entry.block : -1);
            break;
        }
        case UniformLayout::kArrayTooLong: ErrorString("GLSL: array sizes larger than 99 not supported"); break;
        default: break;
        }
    }
}

// A program loaded from a binary starts with default uniform values and block bindings, so these
// must be set before its first draw. Value entries need nothing here; their data arrives with the
// draw's upload.
void BindUniformLayout(GLuint program, const UniformLayout& layout)
{
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    const auto blockBinding = reinterpret_cast<UniformBlockBindingFn>(table.uniformBlockBinding);
    GLuint block = 0;
    for (const UniformLayout::Entry& entry : layout.entries)
    {
        // Without the block-binding entry point the block entries fall through both branches and
        // only the sampler units are set.
        if (entry.kind == UniformLayout::kBlock && blockBinding)
        {
            GLES_CALL(blockBinding(program, block, block));
            ++block;
        }
        else if (entry.kind == UniformLayout::kSampler)
            GLES_CALL(glUniform1i(entry.location, entry.a));
    }
}

namespace
{
const uint32_t kLayoutMagic = 0x4C594F55; // "UOYL"

// Appends the value in the machine's own byte order, which TakeU32 reads back the same way; the
// copy through memcpy allows any alignment.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

bool TakeU32(const uint8_t* data, size_t size, size_t& at, uint32_t& value)
{
    // Testing size < 4 first keeps size - 4 from wrapping around. With size 10, at 6 still reads
    // bytes 6 to 9, while at 7 fails and leaves at unmoved.
    if (size < 4 || at > size - 4)
        return false;
    std::memcpy(&value, data + at, 4);
    at += 4;
    return true;
}
}

// Appends to out without clearing it. The form is a magic word and an entry count, then for each
// entry six 4-byte fields and the name's bytes without a terminator, so an entry named "_Color"
// takes 24 + 6 = 30 bytes. Deserialize depends on this exact field order.
void UniformLayout::Serialize(std::vector<uint8_t>& out) const
{
    PutU32(out, kLayoutMagic);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& entry : entries)
    {
        PutU32(out, entry.kind);
        PutU32(out, static_cast<uint32_t>(entry.location));
        PutU32(out, static_cast<uint32_t>(entry.a));
        PutU32(out, static_cast<uint32_t>(entry.b));
        PutU32(out, static_cast<uint32_t>(entry.block));
        PutU32(out, static_cast<uint32_t>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
    }
}

bool UniformLayout::Deserialize(const uint8_t* data, size_t size)
{
    entries.clear();
    size_t at = 0;
    uint32_t magic = 0, count = 0;
    // An entry needs at least 24 bytes, so the count is checked against what remains before memory
    // is reserved for it. With 56 bytes in all, 48 remain after the two header words and a count
    // above 2 is refused.
    if (!TakeU32(data, size, at, magic) || magic != kLayoutMagic || !TakeU32(data, size, at, count) ||
        count > (size - at) / 24)
        return false;
    entries.resize(count);
    for (Entry& entry : entries)
    {
        // In the order written: kind, location, a, b, block, name length.
        uint32_t fields[6];
        for (uint32_t& field : fields)
            if (!TakeU32(data, size, at, field))
            {
                entries.clear();
                return false;
            }
        // Locations index the value cache, so only GL's small ones are taken.
        const int32_t location = static_cast<int32_t>(fields[1]);
        // Kinds past the last enumerator are refused. For values, a may only be vector or matrix,
        // because AddValue would register any other number as a matrix.
        const bool known = fields[0] <= kArrayTooLong && location >= -1 && location <= 0xFFFF &&
                           (fields[0] != kValue || fields[2] == 0 || fields[2] == 1);
        // at never passes size, so the subtraction cannot wrap, and a name length reaching beyond
        // the data is caught before the name is copied.
        if (!known || fields[5] > size - at)
        {
            entries.clear();
            return false;
        }
        entry.kind = static_cast<uint8_t>(fields[0]);
        entry.location = static_cast<int32_t>(fields[1]);
        entry.a = static_cast<int32_t>(fields[2]);
        entry.b = static_cast<int32_t>(fields[3]);
        entry.block = static_cast<int32_t>(fields[4]);
        entry.name.assign(reinterpret_cast<const char*>(data + at), fields[5]);
        at += fields[5];
    }
    // Leftover bytes mean the data is not exactly one layout, so it is rejected even though every
    // entry could be read.
    if (at != size)
    {
        entries.clear();
        return false;
    }
    return true;
}

// Collects and applies in one step, for callers that do not keep the layout. CollectGLSLUniforms'
// demand for a current program applies here too.
void RegisterGLSLUniforms(GLuint program, GpuProgramParameters& parameters, PropertyNamesSet* names,
                          bool assignSamplers)
{
    ApplyUniformLayout(CollectGLSLUniforms(program, assignSamplers), parameters, names);
}

// Call this after the uniforms are registered: a location beyond the size chosen here is never
// cached and is uploaded every time. extraA and extraB make room for locations that are not among
// the parameters; -1 asks for none.
void AllocateUniformValueCache(UniformValueCache& cache, GpuProgramParameters& parameters, int extraA, int extraB)
{
    parameters.MakeReadyIfChanged();
    int highest = std::max(extraA, extraB);
    // Only single vectors count towards the size. Matrices bypass the cache, so their locations
    // would just waste slots.
    for (const GpuProgramParameters::ValueParameter& param : parameters.GetValueParams())
        if (!param.isMatrix && param.rowCount == 1 && param.arraySize == 1)
            highest = std::max(highest, param.index);
    for (const BuiltinParamEntry& entry : parameters.GetBuiltinParams().entries)
        if (entry.rows == 1)
            highest = std::max(highest, entry.location);
    // A highest location of 5 gives 6 slots, or 24 floats; -1 gives an empty cache. Refilling also
    // forgets earlier uploads, so the next value for each location is sent again.
    cache.slots.assign(static_cast<size_t>(highest + 1) * 4, 0.0f);
    if (!cache.slots.empty())
        std::memset(cache.slots.data(), 0xFF, cache.slots.size() * sizeof(float));
}

namespace
{
// True when the cache already holds the values at location; otherwise they are stored there.
// Locations past the cache are never known. Compared as bits, as a byte comparison would, but
// inline: this runs for every value of every draw. Four components, the common case, are two
// 8-byte words.
[[gnu::always_inline]] inline bool CachedUniformUnchanged(UniformValueCache& cache, int components, int location,
                                                          const float* values)
{
    // Only the upper end is tested here; callers must have turned away negative locations, which
    // would index before the first slot.
    if (location >= cache.Count())
        return false;
    float* slot = &cache.slots[static_cast<size_t>(location) * 4];
    const int count = std::clamp(components, 0, 4);
    if (count == 4)
    {
        uint64_t a[2], b[2];
        std::memcpy(a, slot, 16);
        std::memcpy(b, values, 16);
        // The OR is zero only when all 128 bits agree. Unlike a float comparison, this treats 0.0
        // and -0.0 as different and a NaN as equal to the same NaN, so an unchanged NaN is not
        // sent again.
        if (((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0)
            return true;
        std::memcpy(slot, values, 16);
        return false;
    }
    // Only the components in use are compared and stored, so leftovers in the rest of the slot
    // cannot force an upload.
    bool same = true;
    for (int i = 0; i < count; ++i)
    {
        uint32_t a, b;
        std::memcpy(&a, slot + i, 4);
        std::memcpy(&b, values + i, 4);
        same = same && a == b;
    }
    if (same)
        return true;
    std::memcpy(slot, values, static_cast<size_t>(count) * sizeof(float));
    return false;
}

void IssueUniformVector(int components, bool isInteger, int location, const float* values)
{
    if (!isInteger)
    {
        switch (components)
        {
        case 1: GLES_CALL(glUniform1fv(location, 1, values)); break;
        case 2: GLES_CALL(glUniform2fv(location, 1, values)); break;
        case 3: GLES_CALL(glUniform3fv(location, 1, values)); break;
        default: GLES_CALL(glUniform4fv(location, 1, values)); break;
        }
        return;
    }
    // All four floats are read whatever the component count, so integer values must come from a
    // buffer of at least four. The cast drops the fraction: 2.9 is sent as 2.
    GLint ints[4];
    for (int i = 0; i < 4; ++i)
        ints[i] = static_cast<GLint>(values[i]);
    switch (components)
    {
    case 1: GLES_CALL(glUniform1iv(location, 1, ints)); break;
    case 2: GLES_CALL(glUniform2iv(location, 1, ints)); break;
    case 3: GLES_CALL(glUniform3iv(location, 1, ints)); break;
    default: GLES_CALL(glUniform4iv(location, 1, ints)); break;
    }
}
} // namespace

namespace
{
// The tag and number of a built-in property name: only read for values without a packed stream.
uint32_t BuiltinTagOf(int nameID)
{
    return static_cast<uint32_t>(nameID) & FastPropertyName::kTagMask;
}

int BuiltinIndexOf(int nameID)
{
    return static_cast<int>(static_cast<uint32_t>(nameID) & FastPropertyName::kNumberMask);
}
} // namespace

// A negative location means the program lacks the uniform and the call does nothing; that test has
// to come before the cache lookup. The cache takes the new value before GL does, so the cache's
// program must be current.
void SetUniformVector(UniformValueCache& cache, int components, bool isInteger, int location, const float* values)
{
    if (location < 0 || CachedUniformUnchanged(cache, components, location, values))
        return;
    IssueUniformVector(components, isInteger, location, values);
}

void UploadGLSLParameterValues(UniformValueCache& cache, GpuProgramParameters& parameters,
                               const BuiltinShaderParamValues* builtins, const uint8_t* packed)
{
    parameters.MakeReadyIfChanged();
    // Sent for parameters with neither a packed value nor a matching built-in. Sixteen floats
    // cover the largest case, a 4x4 matrix.
    static const float kZero[16] = {};
    // Packed values are floats at 4-byte steps: an aligned buffer is read in place, without
    // a copy per value.
    const bool inPlace = packed && (reinterpret_cast<uintptr_t>(packed) & (alignof(float) - 1)) == 0;
    // The packed stream has no names or offsets, so it must hold the values in exactly this list's
    // order. Every parameter moves the cursor past its value, even one that is not uploaded;
    // otherwise all later ones would read the wrong bytes.
    for (const GpuProgramParameters::ValueParameter& param : parameters.GetValueParams())
    {
        const float* value = kZero;
        if (!param.isMatrix)
        {
            float vector[4];
            if (inPlace)
            {
                // A vector takes 16 bytes in the stream whatever its component count. As all steps
                // are multiples of 4, the alignment tested once before the loop holds for the
                // whole stream.
                value = reinterpret_cast<const float*>(packed);
                packed += 16;
            }
            else if (packed)
            {
                std::memcpy(vector, packed, 16);
                packed += 16;
                value = vector;
            }
            else if (builtins && param.nameID != -1 && BuiltinTagOf(param.nameID) == FastPropertyName::kBuiltinVectorTag)
            {
                value = builtins->GetVectorParam(BuiltinIndexOf(param.nameID));
            }
            // The cursor has already moved on, so skipping a parameter without a location does not
            // disturb the ones after it.
            if (param.index >= 0 && !CachedUniformUnchanged(cache, param.colCount, param.index, value))
                IssueUniformVector(param.colCount, param.type != 0, param.index, value);
            continue;
        }
        float matrix[16];
        if (packed)
        {
            // A matrix is preceded by its float count, which decides how far the cursor moves: a
            // count of 16 advances 4 + 16 * 4 = 68 bytes. A negative count is taken as 0.
            int32_t count = 0;
            std::memcpy(&count, packed, 4);
            if (inPlace)
                value = reinterpret_cast<const float*>(packed + 4);
            else
            {
                std::memcpy(matrix, packed + 4, 64);
                value = matrix;
            }
            packed += 4 + static_cast<size_t>(std::max(count, 0)) * 4;
        }
        else if (builtins && param.nameID != -1 && BuiltinTagOf(param.nameID) == FastPropertyName::kBuiltinMatrixTag)
        {
            value = builtins->GetMatrixParam(BuiltinIndexOf(param.nameID)).GetPtr();
        }
        if (param.rowCount == 3)
        {
            // The source is laid out as a 4x4 matrix, so the fourth float of each column (3, 7,
            // 11) and the whole last column are left out to get the nine tightly packed floats GL
            // expects.
            const float m3[9] = {value[0], value[1], value[2], value[4], value[5], value[6], value[8], value[9], value[10]};
            GLES_CALL(glUniformMatrix3fv(param.index, 1, GL_FALSE, m3));
        }
        else
        {
            // There is no location check for matrices because GL silently ignores a location of
            // -1.
            GLES_CALL(glUniformMatrix4fv(param.index, 1, GL_FALSE, value));
        }
    }
}
