/*
 * Holds the parameter lists of a GPU program, writes their current values into a flat buffer and
 * picks the creator that builds a program from its text. Parameters are added first, MakeReady
 * then sorts them and builds a name index, and FindParam and PrepareValues work on the sorted
 * lists. PrepareValues takes each value from the material sheet, the global sheet or the device
 * and can note for a display list which ones must be fetched again. CreateGpuProgram chooses by
 * the tag at the start of the source and by the renderer kind of the real device. The combiner
 * functions at the end resolve colours from literals or named properties.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"
#include "Runtime/Shaders/Prismel/ParserShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "base/Logging.h"

namespace
{
// Until a creator is installed, CreateGpuProgram returns null for the program texts of its family.
GlslProgramCreator g_GlslCreator = nullptr;
MetalProgramCreator g_MetalCreator = nullptr;

const char* const kUnsupportedGLTags[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
// These are matched as prefixes, so "vs_4_0" alone would also catch "vs_4_0_level_9". A new entry
// must not be the beginning of a tag that is supported.
const char* const kOtherPlatformTags[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360",
    "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2", "sce_fp_psp2", "sce_vs", "sce_ps", "sce_hs",
    "sce_ds", "sce_gs"};

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminating zero, so nothing is read past its
    // end.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

template <size_t N>
bool StartsWithAny(const char* text, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes)
    {
        if (StartsWith(text, prefix))
            return true;
    }
    return false;
}

// The support check asks the current device, whereas program creation asks the real one through
// RenderThreadRendererKind. The two can differ once a separate render-thread device is set.
// Without a device both answer the null kind.
int CurrentRendererKind()
{
    GfxDevice* device = CurrentGfxDevice();
    return device ? device->GetRenderer() : kGfxRendererNull;
}

int RenderThreadRendererKind()
{
    GfxDevice* device = GetRealGfxDevice();
    return device ? device->GetRenderer() : kGfxRendererNull;
}

bool IsBuiltinID(int32_t id)
{
    // -1 marks a parameter without a name. All its bits are set, so it would pass the tag test and
    // has to be ruled out first.
    return id != -1 && (static_cast<uint32_t>(id) & FastPropertyName::kTagMask) != 0;
}

void CountPropertyName(PropertyNamesSet* names, int32_t id, int bytes)
{
    // Built-in values come from the device and not from a property sheet, so they add nothing to
    // the size kept for the property names.
    if (names == nullptr || IsBuiltinID(id))
        return;
    if (names->Contains(id))
        names->valueSize += bytes;
}

// Written when no source has a value: zeros for vectors and floats, kIdentity for matrices.
const float kZeroVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const Matrix4x4f kIdentity;

// Where a value came from; the display-list recorder patches values of sources 1, 2 and 4.
enum ValueSource
{
    // A value from the material's own sheet is fixed at recording time and gets no patch.
    kSourceSheet = 0,
    kSourceGlobal = 1,
    kSourceBuiltin = 2,
    // Without a name there is nothing to look up later, so the recorded zeros or identity stay as
    // they are.
    kSourceNoName = 3,
    kSourceDefault = 4,
};
}

bool PropertyNamesSet::Contains(int32_t nameID) const
{
    // A binary search, so names must be sorted in ascending order before it is used.
    return std::binary_search(names.begin(), names.end(), nameID);
}

GpuProgramParameters::GpuProgramParameters() = default;

std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::ListFor(int cbIndex)
{
    if (cbIndex >= 0 && cbIndex < static_cast<int>(m_ConstantBuffers.size()))
        return m_ConstantBuffers[static_cast<size_t>(cbIndex)].valueParams;
    // An index outside the list, such as -1, means that the parameter belongs to no constant
    // buffer.
    return m_ValueParams;
}

int GpuProgramParameters::BindPointOf(int cbIndex) const
{
    if (cbIndex >= 0 && cbIndex < static_cast<int>(m_ConstantBuffers.size()))
        return m_ConstantBuffers[static_cast<size_t>(cbIndex)].bindIndex;
    return -1;
}

void GpuProgramParameters::AddVectorParam(int location, int type, int dimension, const char* name, int cbIndex,
                                          PropertyNamesSet* names)
{
    // The instance vector gets a fixed entry in m_BuiltinParams. It joins no value list and adds
    // nothing to m_ValuesSize, so PrepareValues leaves no room for it.
    if (BuiltinShaderParams::IsInstanceVector(name))
    {
        BuiltinParamEntry& entry = m_BuiltinParams.entries[kBuiltinInstanceVectorIndex];
        entry.location = location;
        entry.rows = 1;
        entry.columns = static_cast<uint16_t>(dimension);
        entry.cbBindPoint = BindPointOf(cbIndex);
        return;
    }
    const int32_t id = FastPropertyName(name ? name : "").index;
    ListFor(cbIndex).push_back(ValueParameter{id, location, 1, type, 1, static_cast<uint8_t>(dimension), false});
    // m_ValuesSize has to match what PrepareValues writes. A vector takes a full 16-byte slot
    // there even when it has one column.
    m_ValuesSize += kVectorValueBytes;
    // Makes the next MakeReady sort again; until then the name index does not know the new
    // parameter.
    m_State = kStateChanged;
    CountPropertyName(names, id, kVectorValueBytes);
}

void GpuProgramParameters::AddMatrixParam(int location, int type, const char* name, int rows, int columns,
                                          int cbIndex, PropertyNamesSet* names)
{
    int builtin = -1;
    // Per-object matrices are likewise kept apart: the lookup supplies the entry index, and the
    // matrix never reaches the value buffer.
    if (BuiltinShaderParams::FindObjectMatrix(name, builtin))
    {
        BuiltinParamEntry& entry = m_BuiltinParams.entries[builtin];
        entry.location = location;
        entry.rows = static_cast<uint16_t>(rows);
        entry.columns = static_cast<uint16_t>(columns);
        entry.cbBindPoint = BindPointOf(cbIndex);
        return;
    }
    const int32_t id = FastPropertyName(name ? name : "").index;
    ListFor(cbIndex).push_back(
        ValueParameter{id, location, 1, type, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), true});
    m_ValuesSize += kMatrixValueBytes;
    m_State = kStateChanged;
    CountPropertyName(names, id, kMatrixValueBytes);
}

void GpuProgramParameters::AddTextureParam(int unit, int samplerUnit, const char* name, int dimension,
                                           PropertyNamesSet* names)
{
    const int32_t id = FastPropertyName(name ? name : "").index;
    m_TextureParams.push_back(TextureParameter{id, unit, samplerUnit, dimension});
    m_ValuesSize += kTextureValueBytes;
    m_State = kStateChanged;
    CountPropertyName(names, id, kTextureValueBytes);
}

void GpuProgramParameters::AddBufferParam(int bindPoint, const char* name, PropertyNamesSet* names)
{
    const int32_t id = FastPropertyName(name ? name : "").index;
    // The ready state is left alone because the name index covers value parameters and not
    // buffers.
    m_BufferParams.push_back(BufferParameter{id, bindPoint});
    m_ValuesSize += kBufferValueBytes;
    CountPropertyName(names, id, kBufferValueBytes);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindPoint)
{
    ConstantBuffer buffer;
    buffer.nameID = FastPropertyName(name ? name : "").index;
    // Rounds up to a multiple of 16: 20 becomes 35 & ~15 = 32, 32 stays 32, and a negative size
    // counts as 0.
    buffer.size = (std::max(size, 0) + 15) & ~15;
    buffer.bindIndex = bindPoint;
    m_ConstantBuffers.push_back(buffer);
    // This index is the cbIndex that AddVectorParam and AddMatrixParam expect. Add the buffer
    // before its parameters, since an index that does not exist yet sends them to the loose list.
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

// Sorts each value list by name and packs one 64-bit entry per parameter: the name ID in bits 0 to
// 31, the constant buffer in bits 32 to 47 (0xFFFF for the loose list) and the position in bits 48
// to 63. ID 7 at position 2 of buffer 1 becomes 0x0002000100000007. Sixteen bits give room for
// positions 0 to 65535.
void GpuProgramParameters::MakeReady()
{
    if (m_State != kStateChanged)
        return;
    m_NamedParams.clear();
    const auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.nameID < b.nameID; };
    const auto enter = [this](const std::vector<ValueParameter>& list, uint64_t cb) {
        for (size_t i = 0; i < list.size(); ++i)
            m_NamedParams.push_back(static_cast<uint32_t>(list[i].nameID) | (cb << 32) |
                                    (static_cast<uint64_t>(i & 0xFFFF) << 48));
    };
    // Each list must be sorted before its entries are made, because an entry stores the position
    // after sorting.
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), byName);
    enter(m_ValueParams, 0xFFFF);
    for (size_t c = 0; c < m_ConstantBuffers.size(); ++c)
    {
        std::stable_sort(m_ConstantBuffers[c].valueParams.begin(), m_ConstantBuffers[c].valueParams.end(), byName);
        enter(m_ConstantBuffers[c].valueParams, c);
    }
    // Compares just the ID, as a signed number, exactly as FindParam searches. Stability matters
    // for repeated names: the loose list was entered first, so its parameter is found before one
    // of the same name in a constant buffer.
    std::stable_sort(m_NamedParams.begin(), m_NamedParams.end(), [](uint64_t a, uint64_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a)) < static_cast<int32_t>(static_cast<uint32_t>(b));
    });
    m_State = kStateReady;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int nameID, int* outCBIndex) const
{
    // Callers make the parameters ready first; an unready index may be stale.
    std::vector<uint64_t>::const_iterator it =
        std::lower_bound(m_NamedParams.begin(), m_NamedParams.end(), nameID, [](uint64_t entry, int id) {
            // Must use the same signed reading of the low 32 bits as the sort in MakeReady, or the
            // search would miss negative IDs.
            return static_cast<int32_t>(static_cast<uint32_t>(entry)) < id;
        });
    if (it == m_NamedParams.end() || static_cast<int32_t>(static_cast<uint32_t>(*it)) != nameID)
        return nullptr;
    const int cb = static_cast<int>((*it >> 32) & 0xFFFF);
    const size_t position = static_cast<size_t>(*it >> 48);
    const std::vector<ValueParameter>& list =
        cb == 0xFFFF ? m_ValueParams : m_ConstantBuffers[static_cast<size_t>(cb)].valueParams;
    if (position >= list.size())
        return nullptr;
    // Translates the packed 0xFFFF back to -1. When nothing is found the output is left untouched.
    if (outCBIndex)
        *outCBIndex = cb == 0xFFFF ? -1 : cb;
    // Points into the list itself, so the result is valid until a parameter is added or the lists
    // are sorted or cleared.
    return &list[position];
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int nameID, int dimension) const
{
    for (const TextureParameter& param : m_TextureParams)
    {
        // Name and dimension must both match, so one name may stand for several textures of
        // different dimensions.
        if (param.nameID == nameID && param.dim == dimension)
            return &param;
    }
    return nullptr;
}

namespace
{
// Values a display list looks up again at each play: those of the global sheet, of the device
// and the defaults (which may be set globally by then).
bool IsReplayedSource(int source)
{
    return source == kSourceGlobal || source == kSourceBuiltin || source == kSourceDefault;
}

bool IsUsableTexEnv(const Prismel::TexEnv* env, int dimension)
{
    return env != nullptr && env->IsUsable(dimension);
}
} // namespace

// Writes the loose values, the values of each constant buffer, the textures and then the buffer
// handles, one after another, and returns the address behind the last byte. The caller provides
// the room. No tags are stored in the stream, so a reader has to walk the same lists in the same
// order.
uint8_t* GpuProgramParameters::PrepareValues(const Prismel::PropertySheet* sheet,
                                             const BuiltinShaderParamValues& builtins, uint8_t* buffer,
                                             DisplayListRecorder* recorder, bool* outMissingTexture,
                                             const uint8_t* recordBase) const
{
    // May re-sort the lists although the method is const. It has to come first, because the sorted
    // order decides where each value lands in the buffer.
    const_cast<GpuProgramParameters*>(this)->MakeReadyIfChanged();
    const Prismel::PropertySheet& global = Prismel::GetGlobalProperties();
    // Patch offsets count from recordBase when the values are part of a larger block. If buffer
    // lies 128 bytes behind recordBase, the first value gets offset 128, without recordBase it
    // gets 0.
    const uint8_t* base = recordBase != nullptr ? recordBase : buffer;
    const auto patch = [&](std::vector<DisplayListPatch>& table, int32_t nameID, const float* storage,
                           const uint8_t* at) {
        table.push_back(DisplayListPatch{nameID, storage, static_cast<uint64_t>(at - base)});
    };

    const auto writeVector = [&](const ValueParameter& param) {
        const int32_t id = param.nameID;
        const float* value = nullptr;
        // A built-in ID with another kind of tag, or with an index past the table, keeps this
        // default source and is written as zeros.
        int source = id == -1 ? kSourceNoName : kSourceDefault;
        float single[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (IsBuiltinID(id))
        {
            const uint32_t tag = static_cast<uint32_t>(id) & FastPropertyName::kTagMask;
            const int index = static_cast<int>(static_cast<uint32_t>(id) & FastPropertyName::kNumberMask);
            if (tag == FastPropertyName::kBuiltinVectorTag && index < BuiltinShaderParams::kVectorCount)
            {
                value = builtins.GetVectorParam(index);
                source = kSourceBuiltin;
            }
        }
        else if (id != -1)
        {
            // One column means a float property, so a vector property of the same name is not
            // considered. The sheet is asked before the global properties, here and for wider
            // vectors.
            if (param.colCount == 1)
            {
                const float* f = sheet ? sheet->FindFloat(id) : nullptr;
                source = f ? kSourceSheet : kSourceDefault;
                if (f == nullptr && (f = global.FindFloat(id)) != nullptr)
                    source = kSourceGlobal;
                if (f != nullptr)
                {
                    single[0] = *f;
                    value = single;
                }
            }
            else
            {
                value = sheet ? sheet->FindVector(id) : nullptr;
                source = value ? kSourceSheet : kSourceDefault;
                if (value == nullptr && (value = global.FindVector(id)) != nullptr)
                    source = kSourceGlobal;
            }
        }
        // Just a device value carries its address into the patch; the others are identified by
        // their name ID alone.
        const float* storage = source == kSourceBuiltin ? value : nullptr;
        if (value == nullptr)
            value = kZeroVector;
        // Reduces a device vector to its first component, so (3, 5, 7, 9) is written as (3, 0, 0,
        // 0). The copy also supplies the full 16 bytes that are written below.
        if (param.colCount == 1 && value != single)
        {
            single[0] = value[0];
            value = single;
        }
        // The patch is noted before buffer moves on, as its offset is that of the value about to
        // be written.
        if (recorder && IsReplayedSource(source))
            patch(param.colCount == 1 ? recorder->floatPatches : recorder->vectorPatches, id, storage, buffer);
        std::memcpy(buffer, value, 16);
        buffer += 16;
    };

    const auto writeMatrix = [&](const ValueParameter& param) {
        const int32_t id = param.nameID;
        const float* value = nullptr;
        int available = 16;
        int source = id == -1 ? kSourceNoName : kSourceDefault;
        if (IsBuiltinID(id))
        {
            const uint32_t tag = static_cast<uint32_t>(id) & FastPropertyName::kTagMask;
            const int index = static_cast<int>(static_cast<uint32_t>(id) & FastPropertyName::kNumberMask);
            if (tag == FastPropertyName::kBuiltinMatrixTag && index < BuiltinShaderParams::kMatrixCount)
            {
                value = builtins.GetMatrixParam(index).GetPtr();
                source = kSourceBuiltin;
            }
        }
        else if (id != -1)
        {
            value = sheet ? sheet->FindMatrix(id, available) : nullptr;
            source = value ? kSourceSheet : kSourceDefault;
            if (value == nullptr && (value = global.FindMatrix(id, available)) != nullptr)
                source = kSourceGlobal;
        }
        const float* storage = source == kSourceBuiltin ? value : nullptr;
        if (value == nullptr)
        {
            value = kIdentity.GetPtr();
            // Restores the full count for the identity, since the lookups above receive this
            // variable as well.
            available = 16;
        }
        // The buffer keeps 16 floats per matrix: that is what its size was counted with.
        const int32_t count = 16;
        std::memcpy(buffer, &count, 4);
        float* out = reinterpret_cast<float*>(buffer + 4);
        // Clamps the count to 0 to 16 and fills the rest with zeros: a property holding 12 floats
        // gives 12 copied values and 4 zeros.
        const int copied = std::min(std::max(available, 0), 16);
        std::memcpy(out, value, static_cast<size_t>(copied) * 4);
        for (int i = copied; i < 16; ++i)
        {
            const float zero = 0.0f;
            std::memcpy(out + i, &zero, 4);
        }
        // The offset skips the 4-byte count, so it leads directly to the first float.
        if (recorder && IsReplayedSource(source))
            patch(recorder->matrixPatches, id, storage, buffer + 4);
        buffer += 4 + 64;
    };

    const auto writeList = [&](const std::vector<ValueParameter>& list) {
        for (const ValueParameter& param : list)
        {
            if (param.isMatrix)
                writeMatrix(param);
            else
                writeVector(param);
        }
    };
    writeList(m_ValueParams);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        writeList(cb.valueParams);

    for (const TextureParameter& param : m_TextureParams)
    {
        // Only an environment with a texture of the wanted dimension counts.
        const Prismel::TexEnv* env = nullptr;
        Prismel::PropertySource source = Prismel::kPropertySourceDefault;
        if (IsBuiltinID(param.nameID))
        {
            const uint32_t tag = static_cast<uint32_t>(param.nameID) & FastPropertyName::kTagMask;
            const int index = static_cast<int>(static_cast<uint32_t>(param.nameID) & FastPropertyName::kNumberMask);
            if (tag == FastPropertyName::kBuiltinTextureTag && index < BuiltinShaderParams::kTexEnvCount &&
                IsUsableTexEnv(&builtins.GetTexEnvParam(index), param.dim))
            {
                env = &builtins.GetTexEnvParam(index);
                source = Prismel::kPropertySourceBuiltin;
            }
        }
        else if (param.nameID != -1)
        {
            // The sheet's lookup also tries the property's declared default ("white", ...)
            // when nothing is set, so an unset texture never keeps what the unit held last.
            // Every source but the default one answers a usable environment.
            env = (sheet ? *sheet : global).FindTexEnvWithSource(param.nameID, param.dim, source);
            if (source == Prismel::kPropertySourceDefault)
                env = nullptr;
        }
        TextureUnitBinding binding;
        if (env != nullptr)
            env->PrepareData(binding);
        else
        {
            binding.flags = TextureUnitBinding::MakeFlags(param.dim, 0, true);
            // The flag is raised here but not lowered anywhere in this function, so the caller
            // sets it to false beforehand.
            if (outMissingTexture)
                *outMissingTexture = true;
        }
        if (recorder && env != nullptr)
        {
            // A texture from the global sheet or the device, or a matrix property that is not
            // the material's own, is taken again at each play of the list.
            DisplayListTexturePatch texturePatch;
            texturePatch.nameID = param.nameID;
            texturePatch.dimension = param.dim;
            // The address is kept for a device texture. For a sheet or global texture it stays
            // null and the patch is known by name and dimension.
            texturePatch.env = source == Prismel::kPropertySourceBuiltin ? env : nullptr;
            texturePatch.offset = static_cast<uint64_t>(buffer - base);
            // A texture from the material's sheet gets no binding flag, yet it may still need the
            // matrix flag below when its matrix property comes from elsewhere.
            if (source == Prismel::kPropertySourceGlobal || source == Prismel::kPropertySourceBuiltin)
                texturePatch.flags |= DisplayListTexturePatch::kPatchBinding;
            if (env->matrixName != -1)
            {
                int count = 0;
                Prismel::PropertySource matrixSource = Prismel::kPropertySourceDefault;
                (sheet ? *sheet : global).FindMatrix(env->matrixName, 16, count, matrixSource);
                if (IsReplayedSource(matrixSource))
                    texturePatch.flags |= DisplayListTexturePatch::kPatchMatrix;
            }
            // With no flag set, both texture and matrix are fixed, and the bytes written below can
            // be used at each play as they are.
            if (texturePatch.flags != 0)
                recorder->texturePatches.push_back(texturePatch);
        }
        // The slot may be larger than the binding, so it is cleared to give the remaining bytes a
        // defined value. The binding must not outgrow kTextureValueBytes.
        std::memset(buffer, 0, kTextureValueBytes);
        std::memcpy(buffer, &binding, sizeof(binding));
        buffer += kTextureValueBytes;
    }

    for (const BufferParameter& param : m_BufferParams)
    {
        const uint64_t* handle = nullptr;
        int source = param.nameID == -1 ? kSourceNoName : kSourceDefault;
        if (!IsBuiltinID(param.nameID) && param.nameID != -1)
        {
            handle = sheet ? sheet->FindBuffer(param.nameID) : nullptr;
            // A stored handle of 0 counts as unset: a sheet that holds 0 lets the global handle
            // through, and if that is 0 or absent too, 0 is written with the default source.
            if (handle != nullptr && *handle != 0)
                source = kSourceSheet;
            else if ((handle = global.FindBuffer(param.nameID)) != nullptr && *handle != 0)
                source = kSourceGlobal;
            else
                handle = nullptr;
        }
        const uint64_t value = handle ? *handle : 0;
        if (recorder && IsReplayedSource(source))
            patch(recorder->bufferPatches, param.nameID, nullptr, buffer);
        std::memcpy(buffer, &value, 8);
        buffer += 8;
    }
    return buffer;
}

void GpuProgramParameters::Destroy()
{
    m_ValueParams.clear();
    m_NamedParams.clear();
    m_TextureParams.clear();
    m_BufferParams.clear();
    m_ConstantBuffers.clear();
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    // The object owns whatever these three pointers still hold; those that were never requested
    // are null, and deleting null does nothing.
    delete m_Params;
    delete m_ShaderErrors;
    delete m_ChannelBindings;
}

GpuProgramParameters& CreateGpuProgramOutput::MakeParameters()
{
    // Created on first request, so a null pointer means that the creator had nothing to report.
    // Later calls return the same object, as in the two methods below.
    if (m_Params == nullptr)
        m_Params = new GpuProgramParameters;
    return *m_Params;
}

ShaderChannelBindings& CreateGpuProgramOutput::MakeChannelBindings()
{
    if (m_ChannelBindings == nullptr)
        m_ChannelBindings = new ShaderChannelBindings;
    return *m_ChannelBindings;
}

ShaderErrors& CreateGpuProgramOutput::MakeShaderErrors()
{
    if (m_ShaderErrors == nullptr)
        m_ShaderErrors = new ShaderErrors;
    return *m_ShaderErrors;
}

void SetGlslGpuProgramCreator(GlslProgramCreator creator)
{
    g_GlslCreator = creator;
}

void SetMetalGpuProgramCreator(MetalProgramCreator creator)
{
    g_MetalCreator = creator;
}

bool HasGlslGpuProgramCreator()
{
    return g_GlslCreator != nullptr;
}

bool HasMetalGpuProgramCreator()
{
    return g_MetalCreator != nullptr;
}

// Judges by the leading tag whether the current renderer can take the text, without compiling
// anything. Its branches mirror those of CreateGpuProgram, so a new tag has to be added to both.
bool IsGpuProgramSupported(const char* text)
{
    const int kind = CurrentRendererKind();
    // Without a real renderer every text is accepted, even a null one, because this test comes
    // before the null check.
    if (kind == kGfxRendererNull)
        return true;
    if (text == nullptr)
        return false;
    if (StartsWithAny(text, kUnsupportedGLTags))
        return false;
    // Has to precede the "!!GLES" test, which is a prefix of this tag; otherwise an ES 3 program
    // would be accepted on an ES 2 device.
    if (StartsWith(text, "!!GLES3"))
        return kind == kGfxRendererOpenGLES30;
    if (StartsWith(text, "!!GLES"))
        return kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES2xReserved;
    if (StartsWith(text, "!!ATIfs1.0"))
    {
        ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return false;
    }
    if (StartsWithAny(text, kOtherPlatformTags))
        return false;
    if (StartsWith(text, "metal_vs") || StartsWith(text, "metal_fs"))
        return kind == kGfxRendererMetal;
    // An unknown tag passes here, and CreateGpuProgram is what records the error for it.
    return true;
}

// Returns null in two different ways. A text for another platform or renderer, or one without an
// installed creator, adds no error to output; an empty or unrecognised text does. Callers that
// need the reason must look at the output's errors as well.
GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    const int kind = RenderThreadRendererKind();
    const char* text = source.c_str();
    if (StartsWithAny(text, kUnsupportedGLTags))
        return nullptr;
    if (StartsWith(text, "!!GLES3"))
    {
        if (kind != kGfxRendererOpenGLES30 || g_GlslCreator == nullptr)
            return nullptr;
        // Cuts off the 7 characters of "!!GLES3", so the creator gets the bare shader source. The
        // shorter tag below takes 6.
        return g_GlslCreator(source.substr(7), output);
    }
    if (StartsWith(text, "!!GLES"))
    {
        if ((kind != kGfxRendererOpenGLES20 && kind != kGfxRendererOpenGLES2xReserved) || g_GlslCreator == nullptr)
            return nullptr;
        return g_GlslCreator(source.substr(6), output);
    }
    if (StartsWith(text, "!!ATIfs1.0"))
    {
        ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return nullptr;
    }
    if (StartsWithAny(text, kOtherPlatformTags))
        return nullptr;
    if (StartsWith(text, "metal_vs") || StartsWith(text, "metal_fs"))
    {
        if (kind != kGfxRendererMetal || g_MetalCreator == nullptr)
            return nullptr;
        // Metal text is passed on whole, with its tag, which still tells vertex from fragment
        // programs.
        return g_MetalCreator(source, output);
    }
    // Compares the entire text, not a prefix: "!!error" followed by anything else is reported as
    // unrecognised.
    if (source == "!!error")
    {
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source.empty())
        output.MakeShaderErrors().AddShaderError("Empty program string", -1);
    else
        output.MakeShaderErrors().AddShaderError(
            FormatString("Unrecognized program string: %s ...", source.substr(0, 10).c_str()), -1);
    return nullptr;
}

namespace
{
float ResolveStageFloat(const Prismel::ParserFloat& value, const Prismel::PropertySheet& from)
{
    // An ID of -1 marks a literal. A named property that is not found gives 0, and the val stored
    // beside the name is not used as a fallback.
    if (value.nameID == -1)
        return value.val;
    Prismel::PropertySource source;
    const float* found = from.FindFloat(value.nameID, source);
    return found ? *found : 0.0f;
}
} // namespace

void ResolveCombinerStageColor(const Prismel::ParserVector& color, const Prismel::PropertySheet& from, float out[4])
{
    // A name for the whole vector takes precedence over the four components, and a missing vector
    // gives four zeros. Otherwise each component is resolved alone: x literal 0.5, y naming a
    // float of 0.25, z literal 0 and w literal 1 give (0.5, 0.25, 0, 1).
    if (color.vectorNameID != -1)
    {
        Prismel::PropertySource source;
        const float* found = from.FindVector(color.vectorNameID, source);
        for (int i = 0; i < 4; ++i)
            out[i] = found ? found[i] : 0.0f;
        return;
    }
    out[0] = ResolveStageFloat(color.x, from);
    out[1] = ResolveStageFloat(color.y, from);
    out[2] = ResolveStageFloat(color.z, from);
    out[3] = ResolveStageFloat(color.w, from);
}
