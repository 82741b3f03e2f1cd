#pragma once
// Runtime programs: the compiled keyword variants of one program text, and the choice of
// the variant that best fits the active keyword set, cached per keyword mask.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderErrors;

namespace Prismel
{
class PropertySheet;

// The tex-gen mode of the environment a texture name has in the sheet, else in the global
// sheet (a built-in name: the device's own); -1 when none has one. Usability is not checked.
int FindTexEnvTexGenAnySheet(const PropertySheet* sheet, int nameID);

class SubProgram
{
public:
    // Takes ownership of the GPU program (may be null).
    explicit SubProgram(GpuProgram* program = nullptr);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the device's program for the text; its channel bindings replace the empty
    // ones and its compile errors go to errors (may be null).
    static SubProgram* CreateFromText(const std::string& text, ShaderErrors* errors);

    // Recreates the parameter sets: four (one per fog mode) or one shared by all four slots.
    void CreateParameterSets(bool perFogMode);
    GpuProgramParameters* GetParameters(int fogMode) const { return m_Params[fogMode & 3]; }

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    // Whether the GPU program exists and reports itself runnable.
    bool IsGpuProgramSupported() const;
    ShaderChannelBindings& GetChannels() { return m_Channels; }
    const ShaderChannelBindings& GetChannels() const { return m_Channels; }
    // Per texture parameter at list position i: a sphere or cube tex-gen mode reads the
    // normal; object-linear nothing; anything else the first UV set on texture coordinate i.
    void AddTextureChannelBindings(ShaderChannelBindings& bindings, const PropertySheet* sheet) const;

private:
    void DestroyParameterSets();

    GpuProgramParameters* m_Params[4] = {};
    ShaderChannelBindings m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
};

// Destroys a sub-program and frees it: what the devices' DestroySubProgram runs.
void DestroySubProgram(SubProgram* subProgram);

typedef uint64_t KeywordMask;

// Masks differ mostly in their low bits, but all 64 bits take part.
struct KeywordMaskHash
{
    size_t operator()(KeywordMask key) const
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<size_t>(key);
    }
};

class Program
{
public:
    Program(int reserve, int kind);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the program and its variants.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Keeps the variant when its GPU program runs (or on the device that draws nothing);
    // otherwise destroys it and marks the program as having lost a variant.
    void AddSubProgram(SubProgram* subProgram, KeywordMask mask);
    bool IsSupported() const;
    void UpdateShadowVariantFlag();
    bool HasShadowVariants() const { return m_HasShadowVariants != 0; }
    // Union of the variants' source channel masks (refreshes the shadow-variant flag).
    uint32_t GetSourceChannels();

    // The variant for the active mask, chosen once per mask and then cached.
    SubProgram* FindSubProgram(KeywordMask active);
    // Scores each variant: matched keywords minus 16 per keyword it needs that is not active;
    // the earliest of the best scores wins.
    SubProgram* FindBestSubProgram(KeywordMask active) const;
    // The texture-parameter bindings of every variant.
    void AddTextureChannelBindings(ShaderChannelBindings& bindings, const PropertySheet* sheet) const;

    int GetSubProgramCount() const { return static_cast<int>(m_SubPrograms.size()); }
    SubProgram* GetSubProgram(int i) const { return m_SubPrograms[i]; }
    KeywordMask GetKeywordMask(int i) const { return m_KeywordMasks[i]; }
    int GetKind() const { return m_Kind; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    int GetGpuProgramID() const { return m_GpuProgramID; }
    // How many times the scoring ran (each new mask once).
    int GetScoringCount() const { return m_ScoringCount; }

private:
    std::vector<SubProgram*> m_SubPrograms;
    std::vector<KeywordMask> m_KeywordMasks;
    DenseHashMap<KeywordMask, SubProgram*, KeywordMaskHash> m_Choices;
    int m_GpuProgramID = -1;
    int m_Kind;
    uint8_t m_Offered = 0;
    uint8_t m_HasUnsupportedVariant = 0;
    uint8_t m_HasShadowVariants = 0;
    int m_ScoringCount = 0;
    std::atomic<int> m_RefCount{1};
};
}
