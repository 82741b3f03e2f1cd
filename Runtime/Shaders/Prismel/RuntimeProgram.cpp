/*
 * Holds the compiled keyword variants of a program text and picks one of them for a draw. A
 * sub-program owns its GPU program and four parameter slots, which may all point at one set; a
 * program owns its sub-programs and is itself reference counted. Variants are added first and then
 * looked up by the active keyword mask, with the answer remembered per mask. The parameter hash of
 * a pass goes through the same lookup and condenses the values its chosen variants would use into
 * 32 bits.
 */
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "Runtime/Core/Word.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
namespace
{
const KeywordMask kNoMask = ~KeywordMask(0);
// The renderer kind of the device that draws nothing: it keeps every variant.
const int kNullRendererKind = 4;
// Binding inputs of the texture-coordinate rules.
const int kNormalInput = 3;
const int kFirstTexCoordInput = 5;
// Small parameter hashes are built on the stack.
const size_t kStackHashBytes = 1999;
const uint32_t kParameterHashSeed = 0x9747b28cu;
}

int FindTexEnvTexGenAnySheet(const PropertySheet* sheet, int nameID)
{
    if (nameID == -1)
        return -1;
    // Starting at -1 lets a name without an environment fall into the default case of the callers'
    // switches, which treats it as plain texture coordinates.
    int dimension = -1;
    int texGen = -1;
    (sheet ? *sheet : GetGlobalProperties()).FindTexEnvAnySheet(nameID, dimension, texGen);
    return texGen;
}

void SubProgram::AddTextureChannelBindings(ShaderChannelBindings& bindings, const PropertySheet* sheet) const
{
    // Slot 0 is enough when the set is shared; with one set per fog mode, only the textures listed
    // in the first set take part.
    const GpuProgramParameters* params = m_Params[0];
    if (!params)
        return;
    const std::vector<GpuProgramParameters::TextureParameter>& textures = params->GetTextureParams();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        switch (FindTexEnvTexGenAnySheet(sheet, textures[i].nameID))
        {
        case kTexGenSphereMap:
        case kTexGenCubeReflect:
        case kTexGenCubeNormal: bindings.Bind(kShaderChannelNormal, kNormalInput); break;
        case kTexGenObject: break;
        default:
            // Past the last texture-coordinate input the rule has nowhere to bind.
            if (kFirstTexCoordInput + i < kVertexCompTargetCount)
                bindings.Bind(kShaderChannelTexCoord0, kFirstTexCoordInput + static_cast<int>(i));
            break;
        }
    }
}

SubProgram::SubProgram(GpuProgram* program) : m_GpuProgram(program) {}

SubProgram::~SubProgram()
{
    // Every device destroys GPU programs with a plain delete; the sub-program is destroyed
    // on the thread that owns the program.
    delete m_GpuProgram;
    m_GpuProgram = nullptr;
    DestroyParameterSets();
}

void DestroySubProgram(SubProgram* subProgram)
{
    delete subProgram;
}

SubProgram* SubProgram::CreateFromText(const std::string& text, ShaderErrors* errors)
{
    CreateGpuProgramOutput output;
    GpuProgram* gpuProgram = ::CreateGpuProgram(text, output);
    SubProgram* sub = new SubProgram(gpuProgram);
    sub->CreateParameterSets(output.perFogModeParameters);
    // Set 0 receives the parameters the device found in the program (all four slots when shared).
    if (GpuProgramParameters* found = output.TakeParameters())
    {
        // The old set is replaced in the slots before it is deleted. When shared, all four slots
        // move to the found set; with one set per fog mode only slot 0 matches, and slots 1 to 3
        // keep their empty sets.
        GpuProgramParameters* empty = sub->m_Params[0];
        for (GpuProgramParameters*& set : sub->m_Params)
            if (set == empty)
                set = found;
        delete empty;
    }
    if (output.GetChannelBindings())
        sub->m_Channels = *output.GetChannelBindings();
    if (errors && output.GetShaderErrors())
    {
        for (const ShaderErrors::Error& e : output.GetShaderErrors()->GetErrors())
            errors->AddShaderError(e.message, e.line, e.kind);
    }
    return sub;
}

// A shared set sits in all four slots, so slots 1 to 3 are deleted only where they differ from
// slot 0, and slot 0 goes last, exactly once. Slots are nulled, so a second call does nothing.
void SubProgram::DestroyParameterSets()
{
    GpuProgramParameters* first = m_Params[0];
    for (int i = 1; i < 4; ++i)
    {
        if (m_Params[i] != first)
            delete m_Params[i];
        m_Params[i] = nullptr;
    }
    delete first;
    m_Params[0] = nullptr;
}

void SubProgram::CreateParameterSets(bool perFogMode)
{
    DestroyParameterSets();
    if (perFogMode)
    {
        for (GpuProgramParameters*& set : m_Params)
            set = new GpuProgramParameters();
        return;
    }
    GpuProgramParameters* shared = new GpuProgramParameters();
    for (GpuProgramParameters*& set : m_Params)
        set = shared;
}

bool SubProgram::IsGpuProgramSupported() const
{
    return m_GpuProgram != nullptr && m_GpuProgram->IsSupported();
}

Program::Program(int reserve, int kind) : m_Choices(32), m_Kind(kind)
{
    // The two lists run in parallel: the mask at index i belongs to the variant at index i. A
    // negative reserve counts as zero.
    m_SubPrograms.reserve(reserve > 0 ? reserve : 0);
    m_KeywordMasks.reserve(reserve > 0 ? reserve : 0);
    m_Choices.set_empty_key(kNoMask);
}

Program::~Program()
{
    // The device frees the variants on its own thread; the threaded device defers it there.
    GfxDevice* device = CurrentGfxDevice();
    for (SubProgram* sub : m_SubPrograms)
    {
        if (sub == nullptr)
            continue;
        if (device != nullptr)
            device->DestroySubProgram(sub);
        else
            DestroySubProgram(sub);
    }
}

void Program::Release()
{
    // The acquire-release order makes writes by threads that dropped their references earlier
    // visible to the thread that runs the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Takes ownership of the variant in both outcomes. Add variants before the first FindSubProgram
// call, because choices already cached are not revisited here. A null variant is ignored and does
// not count as offered.
void Program::AddSubProgram(SubProgram* subProgram, KeywordMask mask)
{
    if (!subProgram)
        return;
    m_Offered = 1;
    if (subProgram->IsGpuProgramSupported() || GetDeviceCapabilities().rendererKind == kNullRendererKind)
    {
        m_SubPrograms.push_back(subProgram);
        m_KeywordMasks.push_back(mask);
        return;
    }
    m_HasUnsupportedVariant = 1;
    delete subProgram;
}

bool Program::IsSupported() const
{
    // One lost variant is enough to make the whole program unsupported, even if others were kept.
    // A program that was offered nothing passes only when it has a GPU program ID.
    return (m_Offered || m_GpuProgramID != -1) && !m_HasUnsupportedVariant;
}

void Program::UpdateShadowVariantFlag()
{
    // The three keywords are joined into one mask, so a variant that needs any of them sets the
    // flag.
    KeywordMask shadowMask = 0;
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_CUBE", "SHADOWS_SCREEN"})
        EnableKeyword(shadowMask, ShaderKeywordMap::Create(name));
    m_HasShadowVariants = 0;
    for (KeywordMask mask : m_KeywordMasks)
    {
        if (mask & shadowMask)
            m_HasShadowVariants = 1;
    }
}

uint32_t Program::GetSourceChannels()
{
    UpdateShadowVariantFlag();
    uint32_t sources = 0;
    for (const SubProgram* sub : m_SubPrograms)
        sources |= sub->GetChannels().sourceMap;
    return sources;
}

SubProgram* Program::FindBestSubProgram(KeywordMask active) const
{
    // With A and B active, a variant for A scores 1, one for A and B scores 2, and one for A, B
    // and C scores 2 - 16 = -14. The start value lies below the lowest possible score, 64 missing
    // keywords at -1024, so a non-empty list gives a result.
    SubProgram* best = nullptr;
    int bestScore = -(1 << 30);
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        const KeywordMask variant = m_KeywordMasks[i];
        const int matched = std::popcount(active & variant);
        const int missing = std::popcount(variant & ~active);
        const int score = matched - 16 * missing;
        if (score > bestScore)
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

void Program::AddTextureChannelBindings(ShaderChannelBindings& bindings, const PropertySheet* sheet) const
{
    for (const SubProgram* sub : m_SubPrograms)
        sub->AddTextureChannelBindings(bindings, sheet);
}

uint32_t Pass::ComputeParameterHash(Pass& pass, uint64_t key, const PropertySheet* sheet)
{
    const SubProgram* chosen[kProgramSlotCount] = {};
    // The first 16 bytes hold the pass address and the key, 8 bytes each; the values follow. Two
    // sets of 64 bytes make 16 + 128 = 144.
    size_t length = 16;
    for (int i = 0; i < kProgramSlotCount; ++i)
    {
        Program* program = pass.GetState().programs[i];
        const SubProgram* sub = program ? program->FindSubProgram(GlobalShaderKeywords) : nullptr;
        GpuProgramParameters* params = sub ? sub->GetParameters(0) : nullptr;
        if (!params)
            continue;
        // Must run before the size is read, because the second loop writes the values of the same
        // sets into a buffer of the length summed here.
        params->MakeReadyIfChanged();
        chosen[i] = sub;
        length += static_cast<size_t>(std::max(params->GetValuesSize(), 0));
    }
    // Zero-filled so that bytes a parameter set leaves unwritten hash the same every time.
    uint8_t stackBuffer[kStackHashBytes];
    std::unique_ptr<uint8_t[]> heapBuffer;
    uint8_t* buffer = stackBuffer;
    // Lengths up to 1984 stay on the stack (1984 + 15 = 1999); from 1985 on the heap is used.
    if (length + 15 > kStackHashBytes)
    {
        heapBuffer.reset(new uint8_t[length]);
        buffer = heapBuffer.get();
    }
    std::memset(buffer, 0, length);
    // The address of the pass is part of the hash, so results are meaningful only within one run
    // and while the pass lives.
    const uint64_t identity = reinterpret_cast<uintptr_t>(&pass);
    std::memcpy(buffer, &identity, 8);
    std::memcpy(buffer + 8, &key, 8);
    GfxDevice* device = CurrentGfxDevice();
    static const BuiltinShaderParamValues s_NoBuiltins;
    const BuiltinShaderParamValues& builtins = device ? device->GetBuiltinParamValues() : s_NoBuiltins;
    uint8_t* cursor = buffer + 16;
    for (const SubProgram* sub : chosen)
    {
        if (!sub)
            continue;
        // Each call returns the position after its values, so the sets lie one behind the other in
        // slot order.
        cursor = sub->GetParameters(0)->PrepareValues(sheet, builtins, cursor, nullptr, nullptr);
    }
    return MurmurHash2(buffer, length, kParameterHashSeed);
}

SubProgram* Program::FindSubProgram(KeywordMask active)
{
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    if (active != kNoMask)
    {
        // A cached null is a valid answer as well, which is why the test is on the iterator and
        // not on the stored pointer.
        auto it = m_Choices.find(active);
        if (it != m_Choices.end())
            return it->second;
    }
    ++m_ScoringCount;
    SubProgram* chosen = FindBestSubProgram(active);
    // The all-ones mask marks free buckets and cannot be cached.
    if (active != kNoMask)
        m_Choices.insert(active, chosen);
    return chosen;
}
}
