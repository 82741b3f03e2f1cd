#pragma once
// The shader asset: the source text of one shader, parsed into the runtime shader that
// materials draw with. A text that cannot run on the device shares the runtime shader of the
// built-in error shader.
#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/TextAsset.h"

struct ShaderChannelBindings;

namespace Prismel
{
class Shader;
class Pass;
class PropertySheet;
}

class Shader : public TextAsset
{
public:
    static constexpr int kClassId = 48;
    static const char* GetClassStringStatic() { return "Shader"; }
    Shader(MemoryLabel label, int mode);
    ~Shader() override;

    bool CleanupBeforeDestroy() override;
    void OnAfterLoad(int) override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    const std::string& GetScriptClassName() const override { return m_ParsedName; }
    int GetClassIdOfInstance() const override { return kClassId; }
    // Reading gives up a shared fallback: the shader is parsed again before use.
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Stores the text and parses it; false when the shader fell back to the error shader.
    bool SetScript(const std::string& script, bool apply) override;
    using TextAsset::SetScript;

    void Parse(const char* text, size_t length);
    void PostLoad();

    Prismel::Shader* GetRuntimeShader() const { return m_Shader; }
    const std::string& GetParsedName() const { return m_ParsedName; }
    bool IsSupported() const;
    bool NeedsParsing() const { return m_NeedsParsing; }
    int GetActiveSubShaderIndex() const;
    // A new sheet copied from the runtime shader's defaults; null without a runtime shader.
    Prismel::PropertySheet* CreatePropertySheet() const;
    // Readies the device for that pass of that sub-shader; null when there is no such pass.
    const ShaderChannelBindings* ApplyPass(int subShaderIndex, int passIndex, int stateKey,
                                           const Prismel::PropertySheet* sheet);

    // The first SHADOWCASTER and SHADOWCOLLECTOR passes of any sub-shader; null when none.
    Prismel::Pass* GetShaderWideShadowCasterPass() const { return m_ShadowCasterPass; }
    Prismel::Pass* GetShaderWideShadowCollectorPass() const { return m_ShadowCollectorPass; }
    Prismel::Pass* GetShadowCasterPass(int subShaderIndex) const;
    Prismel::Pass* GetShadowCollectorPass(int subShaderIndex) const;
    Shader* GetDependency(const std::string& name);

    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const;

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // Parses a shader whose text was set aside (needs-parse flag set); keeps the name of an
    // enclosing parse for its messages.
    static void EnsureParsed(Shader* shader);

    // "Internal-ErrorShader.shader" of the built-in resources, looked up once (a missing one
    // is reported once and stays none).
    static Shader* GetDefault();
    // Makes the shader the error shader: its runtime shader becomes the shared fallback. None
    // forgets the cached one, so that the next GetDefault looks it up again.
    static void InstallErrorShader(Shader* shader);
    // "Internal-Clear.shader" of the built-in resources, looked up once, unless one was installed.
    static Shader* GetClearShader();
    static void InstallClearShader(Shader* shader);
    static Prismel::Shader* GetSharedDefaultRuntimeShader();
    static void SetGlobalMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();

    // After losing the graphics context: every shader gives up its runtime shader and is parsed anew.
    static void UnloadAll(std::vector<int32_t>& shaders);
    static void ReparseShaders(const std::vector<int32_t>& shaders);
    static void ReloadAll();

    // A shader whose program cannot be used is queued; after each camera's render (and once a
    // frame) the queued shaders give up their parsed form for the error shader's, and materials
    // drop their recorded passes.
    static void QueueErrorFallback(Shader* shader);
    static void ReleaseQueuedParsedShaders();
    static size_t GetQueuedErrorFallbackCount();
    static void CleanupAll();

private:
    void DropRuntimeShader();
    void OnAfterRead();

    Prismel::Shader* m_Shader = nullptr;
    Prismel::Pass* m_ShadowCasterPass = nullptr;
    Prismel::Pass* m_ShadowCollectorPass = nullptr;
    std::string m_ParsedName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParsing = false;
};

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    TextAsset::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // A written shader has its dependency list complete.
    bool baked = m_ShaderIsBaked;
    if constexpr (TransferFunction::kIsWriting)
        baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if constexpr (TransferFunction::kIsReading)
        m_ShaderIsBaked = baked;
    transfer.Align();
}

// Finds a shader that the shader being parsed names: a baked shader only among its
// dependencies, an unbaked one through the script mapper (recording what it found).
Shader* FindReferencedShader(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked);

// Adds the class registration of Shader (48).
void RegisterShaderClass();
// Adds the class registrations of Shader (48), ShaderProgramAsset (109), ScriptMapper (94)
// and ComputeShader (72); before RegisterAllClasses.
void RegisterShaderAssetClasses();
