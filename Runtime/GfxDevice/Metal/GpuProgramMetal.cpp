/*
 * Builds the Metal function of one shader stage from text or from a ready library, and copies
 * parameter values into the constant ring before a draw. Slot 0 of the function array is the base
 * function; slots 1 to 3 are filled on demand by patching the kept text and compiling it again.
 * Both ways of applying values meet in WriteParameterValues, which takes them from a packed stream
 * or from the built-ins. The ring's chunk must be allocated by then, since the region address is
 * read once at that moment. Texture records follow the values in the same stream, so the cursor
 * also steps over values that are not written.
 */
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/HalfFloat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalConstantBufferRing.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFogPatch.h"
#include "base/Logging.h"

namespace
{
const char kPassEntry[] = "xlatMtlMain";
// The tag ("metal_vs"/"metal_fs") and the one separator character after it.
const size_t kTagLength = 9;

// The cut is by length alone: "metal_vs" plus a newline is nine characters, so the body starts at
// index 9. Text of nine characters or fewer gives an empty source.
std::string AfterTag(const std::string& text) { return text.size() > kTagLength ? text.substr(kTagLength) : ""; }
} // namespace

GpuProgramMetal::GpuProgramMetal() { m_ImplValue = 3; }

GpuProgramMetal::~GpuProgramMetal()
{
    for (mtl::FunctionRef& function : m_Functions)
        function.reset();
}

void GpuProgramMetal::SetKind(int kind)
{
    m_Kind = kind;
    // Anything but the vertex kind gets the fragment program type, while m_Kind keeps the number
    // as given; that number later picks the ring region and the texture stage.
    m_ProgramType = kind == kMetalProgramVertex ? kGpuProgramMetalVS : kGpuProgramMetalFS;
}

void GpuProgramMetal::InitFromText(const std::string& text)
{
    // The tag is kept in the stored text, because CreateFogFunction patches a copy of the whole
    // text and strips the tag only afterwards.
    m_Source = text;
    SetKind(text.compare(0, 8, "metal_vs") == 0 ? kMetalProgramVertex : kMetalProgramFragment);
    if (!BuildFunctionFromSource(AfterTag(text), kPassEntry, 0))
        SetNotSupported(true);
}

GpuProgramMetal* GpuProgramMetal::CreateFromText(const std::string& text)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    program->InitFromText(text);
    return program;
}

GpuProgramMetal* GpuProgramMetal::CreateFromSource(int kind, const std::string& source, const char* entry)
{
    // This path leaves m_Source empty; only InitFromText stores the text that fog variants are
    // made from.
    GpuProgramMetal* program = new GpuProgramMetal();
    program->SetKind(kind == kMetalProgramVertex ? kMetalProgramVertex : kind);
    if (!program->BuildFunctionFromSource(source, entry, 0))
    {
        delete program;
        return nullptr;
    }
    return program;
}

GpuProgramMetal* GpuProgramMetal::CreateFromLibrary(int kind, const mtl::LibraryRef& library, const char* entry)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    program->SetKind(kind);
    if (!program->BuildFunctionFromLibrary(library, entry, 0))
    {
        delete program;
        return nullptr;
    }
    return program;
}

bool GpuProgramMetal::BuildFunctionFromSource(const std::string& source, const char* entry, int index)
{
    // A library that arrives together with an error text still counts as built; only a null
    // library ends the build here.
    mtl::LibraryRef library = CompileMetalLibrary(source);
    if (!library)
        return false;
    return BuildFunctionFromLibrary(library, entry, index);
}

bool GpuProgramMetal::BuildFunctionFromLibrary(const mtl::LibraryRef& library, const char* entry, int index)
{
    // The index doubles as the fog mode, so the accepted range 0 to 3 is also the size of
    // m_Functions.
    if (index < 0 || index >= kMetalFogModes)
        return false;
    mtl::FunctionRef function = library ? library->newFunctionWithName(entry) : nullptr;
    if (!function)
        ConsolePrintf("Metal: Failed to get shader entry point '%s'\n", entry);
    // The slot is assigned even when the lookup failed, so a failure clears whatever function it
    // held before.
    m_Functions[index] = function;
    return m_Functions[index] != nullptr;
}

mtl::FunctionRef GpuProgramMetal::CreateFogFunction(int fogMode)
{
    // Mode 0 means no fog and shares the base function with modes outside the range.
    if (fogMode < 1 || fogMode >= kMetalFogModes)
        return m_Functions[0];
    if (m_Functions[fogMode])
        return m_Functions[fogMode];
    // One bit per mode remembers a failure: mode 2 sets the value 4, and later calls for it return
    // the base function without compiling again.
    if (m_FogFailures & (1u << fogMode))
        return m_Functions[0];
    // Patching a copy leaves m_Source as it was, so the next mode starts from unpatched text.
    std::string copy = m_Source;
    // Only the vertex patch depends on the mode. The fragment patch takes none, so a fragment
    // program compiles the same patched text for each mode and keeps the result in that mode's
    // slot.
    const bool patched =
        m_Kind == kMetalProgramVertex ? MetalPatchVertexShaderForFog(copy, fogMode) : MetalPatchFragmentShaderForFog(copy);
    if (patched && BuildFunctionFromSource(AfterTag(copy), kPassEntry, fogMode))
        return m_Functions[fogMode];
    m_FogFailures |= 1u << fogMode;
    return m_Functions[0];
}

mtl::LibraryRef CompileMetalLibrary(const std::string& source)
{
    // Without a device the answer is null and nothing is printed.
    mtl::Device* device = GetMetalSystemDevice();
    if (!device)
        return nullptr;
    mtl::Error error;
    mtl::LibraryRef library = device->newLibraryWithSource(source, &error);
    // Metal can report warnings through the error object and still deliver a library, so the text
    // is printed whenever there is one and the caller judges by the library.
    if (!error.localizedDescription.empty() || !error.localizedFailureReason.empty())
    {
        ConsolePrintf("%s\n%s\n\n", error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                      error.localizedFailureReason.c_str());
        PrintMessageInPieces(source.c_str(), 1023);
    }
    return library;
}

int MetalConstantValueBytes(int type, int count)
{
    // These widths must agree with what MetalWriteConstantValues stores, because
    // WriteParameterValues checks the room with them before writing. Three components take 3 bytes
    // as bool, 6 as half or int16 and 12 otherwise, with no padding added.
    switch (type)
    {
        case 2:
            return count;
        case 3:
        case 4:
            return 2 * count;
        default:
            return 4 * count;
    }
}

void MetalWriteConstantValues(uint8_t* destination, int type, const float* values, int count)
{
    if (destination == nullptr || values == nullptr || count <= 0)
        return;
    // The conversion arrays below hold 16 elements, enough for a 4x4 matrix, so a larger count is
    // cut rather than run past them.
    count = std::min(count, 16);
    switch (type)
    {
        case 0:
            std::memcpy(destination, values, static_cast<size_t>(count) * 4);
            break;
        // Any non-zero value becomes 1, negative numbers and fractions such as 0.25 included.
        case 2:
            for (int i = 0; i < count; ++i)
                destination[i] = values[i] != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            // Converting into a local array first means the destination needs no particular
            // alignment.
            uint16_t halves[16];
            ConvertFloatsToHalves(values, halves, static_cast<size_t>(count));
            std::memcpy(destination, halves, static_cast<size_t>(count) * 2);
            break;
        }
        case 4:
        {
            // Truncation goes toward zero before the clamp: -2.7 becomes -2, and 40000 becomes
            // 32767.
            int16_t shorts[16];
            // Out-of-range values saturate instead of wrapping to their low 16 bits.
            for (int i = 0; i < count; ++i)
                shorts[i] = static_cast<int16_t>(std::clamp(std::trunc(values[i]), -32768.0f, 32767.0f));
            std::memcpy(destination, shorts, static_cast<size_t>(count) * 2);
            break;
        }
        default:
        {
            // The clamp is done in double because 2147483647 has no exact float form. As a float
            // bound it would round up to 2147483648, which does not fit an int32_t.
            int32_t ints[16];
            for (int i = 0; i < count; ++i)
                ints[i] = static_cast<int32_t>(std::clamp(static_cast<double>(std::trunc(values[i])), -2147483648.0,
                                                          2147483647.0));
            std::memcpy(destination, ints, static_cast<size_t>(count) * 4);
            break;
        }
    }
}

namespace
{
// Bytes a value parameter takes in the value buffer PrepareValues fills.
size_t ValueBufferBytes(const GpuProgramParameters::ValueParameter& param, const uint8_t* cursor)
{
    // A vector takes 16 bytes whatever its column count. A matrix starts with a 32-bit element
    // count followed by that many floats, so 16 elements take 4 + 64 = 68 bytes. The count is
    // clamped to 0..16, which limits how far one record can move the cursor.
    if (param.rowCount == 1)
        return 16;
    int32_t count = 16;
    if (cursor)
        std::memcpy(&count, cursor, 4);
    return 4 + 4 * static_cast<size_t>(std::clamp(count, 0, 16));
}

const float* BuiltinSource(const GpuProgramParameters::ValueParameter& param, const BuiltinShaderParamValues& builtins)
{
    // A name ID holds a tag and an index, separated by two masks. If the tag does not fit the
    // parameter's shape or the index is beyond the table, the answer is null and the caller leaves
    // that constant's bytes untouched.
    const uint32_t id = static_cast<uint32_t>(param.nameID);
    const uint32_t tag = id & FastPropertyName::kTagMask;
    const int index = static_cast<int>(id & FastPropertyName::kNumberMask);
    if (param.rowCount == 1)
        return tag == FastPropertyName::kBuiltinVectorTag && index < BuiltinShaderParams::kVectorCount
                   ? builtins.GetVectorParam(index)
                   : nullptr;
    return tag == FastPropertyName::kBuiltinMatrixTag && index < BuiltinShaderParams::kMatrixCount
               ? builtins.GetMatrixParam(index).GetPtr()
               : nullptr;
}
} // namespace

const uint8_t* GpuProgramMetal::WriteParameterValues(const GpuProgramParameters& params,
                                                     const BuiltinShaderParamValues* builtins, const uint8_t* cursor)
{
    // Values outside any buffer have no place in a Metal program's constants.
    if (!params.GetValueParams().empty())
    {
        // Nothing is written in this case, but the loose values and then those of the buffers are
        // still stepped over, so the returned cursor stands at the texture records.
        SetNotSupported(true);
        if (cursor)
            for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
                cursor += ValueBufferBytes(param, cursor);
        if (cursor)
            for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
                for (const GpuProgramParameters::ValueParameter& param : cb.valueParams)
                    cursor += ValueBufferBytes(param, cursor);
        return cursor;
    }
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    if (buffers.empty())
        return cursor;
    // The device reserves room for the first buffer only, so only that one is written.
    const GpuProgramParameters::ConstantBuffer& cb = buffers.front();
    MetalConstantBufferRing* ring = GetMetalConstantRing();
    // A null base only stops the writing; the loop still runs so that the cursor advances.
    uint8_t* base = ring ? ring->RegionAddress(m_Kind) : nullptr;
    for (const GpuProgramParameters::ValueParameter& param : cb.valueParams)
    {
        const float* source = nullptr;
        const int count = param.rowCount == 1 ? param.colCount : 16;
        // Zeroed so that a matrix sent with fewer than 16 elements has 0 in the rest instead of
        // leftover stack data.
        float matrixValues[16] = {};
        if (cursor)
        {
            const size_t bytes = ValueBufferBytes(param, cursor);
            if (param.rowCount == 1)
                source = reinterpret_cast<const float*>(cursor);
            else
            {
                std::memcpy(matrixValues, cursor + 4, bytes - 4);
                source = matrixValues;
            }
            cursor += bytes;
        }
        else if (builtins)
            source = BuiltinSource(param, *builtins);
        const int bytes = MetalConstantValueBytes(param.type, count);
        // The end is checked as well as the start: in a 64-byte buffer a float4 at offset 48 ends
        // at 64 and is written, while one at 52 would end at 68 and is skipped. The ring's region
        // must be reserved with at least cb.size bytes for this check to protect the neighbouring
        // region.
        if (base && source && param.index >= 0 && param.index + bytes <= cb.size)
        {
            // Vector values may sit unaligned in the value buffer: copy them out first.
            float values[16];
            std::memcpy(values, source, static_cast<size_t>(std::min(count, 16)) * 4);
            MetalWriteConstantValues(base + param.index, param.type, values, count);
        }
    }
    // Stepping over the later buffers' values keeps the texture records that follow them readable.
    if (cursor)
        for (size_t b = 1; b < buffers.size(); ++b)
            for (const GpuProgramParameters::ValueParameter& param : buffers[b].valueParams)
                cursor += ValueBufferBytes(param, cursor);
    return cursor;
}

void GpuProgramMetal::WriteBuiltinParameterValues(const GpuProgramParameters& params,
                                                  const BuiltinShaderParamValues& builtins)
{
    WriteParameterValues(params, &builtins, nullptr);
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    const uint8_t* cursor = WriteParameterValues(params, nullptr, values);
    // With null values and no built-ins passed, nothing was written and there are no texture
    // records to read either.
    if (cursor == nullptr)
        return;
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        return;
    for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
    {
        TextureUnitBinding binding;
        // The record is copied out because the stream promises no alignment, and the cursor moves
        // by the stream's own record size rather than by sizeof.
        std::memcpy(&binding, cursor, sizeof(binding));
        cursor += GpuProgramParameters::kTextureValueBytes;
        const int dimension = binding.GetDimension();
        const float bias = m_Kind == kMetalProgramFragment ? binding.mipBias : 0.0f;
        device->SetTexture(m_Kind, texture.index, texture.samplerIndex, binding.textureID, dimension, bias);
        // Only fragment units 0 to 7 have a texture transform; beyond them just the texture itself
        // is set.
        if (m_Kind == kMetalProgramFragment && texture.index <= 7)
            device->SetTextureTransform(texture.index, dimension, binding.GetTexGen(), binding.IsIdentity(),
                                       binding.matrix.GetPtr());
    }
}

GpuProgram* CreateGpuProgramMetal(const std::string& text, CreateGpuProgramOutput&)
{
    // A failed compile still gives an object here, so callers must look at its supported state
    // rather than test for null.
    return GpuProgramMetal::CreateFromText(text);
}

void RegisterMetalGpuPrograms() { SetMetalGpuProgramCreator(&CreateGpuProgramMetal); }
