/*
 * Turns the source text of a shader asset into a runtime shader and manages that runtime shader's
 * life. Parse builds it, and PostLoad must follow to select sub-shaders and cache the shadow
 * passes, which point into it. When parsing yields nothing, the asset borrows g_SharedDefault, the
 * error shader's runtime shader; code that frees a runtime shader first compares against that
 * pointer, since a borrowed one belongs to no single asset. Assets that have been read or unloaded
 * carry a needs-parsing flag that EnsureParsed acts on later. Shaders that fail while drawing are
 * queued by ID and moved to the fallback in a separate step.
 */
#include "Runtime/Shaders/Shader.h"

#include <memory>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/Prismel/RuntimeBuild.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/RuntimeTags.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "base/Logging.h"

namespace ShaderAssetUnit
{
// Borrowed by any number of Shader objects at once and freed only in CleanupAll. Pointer equality
// with it is the test for "this asset does not own its runtime shader", so it must not be swapped
// while shaders still hold it.
Prismel::Shader* g_SharedDefault = nullptr;
// IDs are kept instead of pointers, so that a destroyed shader is noticed at the next lookup; 0
// stands for none.
int32_t g_ErrorShaderID = 0;
int32_t g_ClearShaderID = 0;
// The built-in lookups run once; a failed one is not asked again.
bool g_ErrorShaderLookedUp = false;
bool g_ClearShaderLookedUp = false;
std::vector<int32_t> g_ErrorFallbackQueue;

constexpr int kLightModeShadowCaster = 8;
constexpr int kLightModeShadowCollector = 9;

// The shaders a shader text names, looked up for the asset being parsed.
class AssetResolver : public Prismel::ShaderReferenceResolver
{
public:
    // Keeps a reference to the asset's own list, so the resolver must not outlive the asset; Parse
    // holds it as a local.
    AssetResolver(std::vector<PPtr<Shader>>& dependencies, bool baked) : m_Dependencies(dependencies), m_Baked(baked) {}
    Prismel::Shader* FindReferencedShader(const std::string& shaderName) override
    {
        ::Shader* found = ::FindReferencedShader(shaderName, m_Dependencies, m_Baked);
        // Null can also mean that the shader was found but has no runtime shader yet, as happens
        // when two shaders name each other and the first is still being parsed.
        return found ? found->GetRuntimeShader() : nullptr;
    }
    // An unbaked shader rebuilds its dependency list from the references of this build.
    void BeginBuild() override
    {
        // A baked shader searches nothing but this list, so clearing it would leave its references
        // unresolvable.
        if (!m_Baked)
            m_Dependencies.clear();
    }

private:
    std::vector<PPtr<Shader>>& m_Dependencies;
    bool m_Baked;
};

// Folds ASCII letters only, independent of the locale. Both strings must end together: "shadow"
// against "SHADOWCASTER" leaves the loop at index 6, where the second string still has a 'C', and
// gives false.
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The first pass of any sub-shader whose LIGHTMODE tag names the light mode.
Prismel::Pass* FindShaderWidePass(const Prismel::Shader& shader, int lightMode)
{
    const char* wanted = lightMode == kLightModeShadowCaster ? "SHADOWCASTER" : "SHADOWCOLLECTOR";
    for (Prismel::SubShader* sub : shader.subShaders)
    {
        for (Prismel::Pass* pass : sub->passes)
        {
            const std::string mode = Prismel::GetPassLightModeTag(*pass);
            if (!mode.empty() && EqualsIgnoringCase(mode, wanted))
                return pass;
        }
    }
    return nullptr;
}

// The cast also turns an object of another class into null, so callers skip whatever is not a
// loaded shader.
Shader* LoadedShader(int32_t id) { return dynamic_cast<Shader*>(FindObjectByInstanceId(id)); }

void RegisterShaderRecord()
{
    EnsureClassRegistered(TextAsset::kClassId);
    RegisterClass(Shader::kClassId, TextAsset::kClassId, Shader::GetClassStringStatic(), sizeof(Shader),
                  &ProduceObjectOf<Shader>, false);
    // A pass whose variant cannot be selected draws with the error shader and queues its asset.
    Prismel::ErrorShaderHooks hooks;
    hooks.getErrorShader = &Shader::GetSharedDefaultRuntimeShader;
    // The cast is unchecked, so the hook must be called with a Shader pointer or null; null is
    // queued as ID 0.
    hooks.queueErrorFallback = [](void* asset) { Shader::QueueErrorFallback(static_cast<Shader*>(asset)); };
    Prismel::SetErrorShaderHooks(hooks);
}
} // namespace ShaderAssetUnit

// A new shader borrows the fallback until its text is parsed. While no fallback exists, m_Shader
// starts out null and PostLoad merely clears the shadow passes.
Shader::Shader(MemoryLabel label, int mode) : TextAsset(label, mode)
{
    if (ShaderAssetUnit::g_SharedDefault == nullptr)
        Prismel::InitGlobalPropertySheet();
    m_Shader = ShaderAssetUnit::g_SharedDefault;
    if (mode != kCreateObjectNoRegistration)
        PostLoad();
}

Shader::~Shader()
{
    DropRuntimeShader();
    // Forgetting the ID and the flag makes the next GetDefault ask the built-in resources again.
    // The shared runtime shader itself survives, because DropRuntimeShader does not delete it and
    // other shaders may still draw with it.
    if (ShaderAssetUnit::g_ErrorShaderID != 0 && ShaderAssetUnit::g_ErrorShaderID == GetInstanceID())
    {
        ShaderAssetUnit::g_ErrorShaderID = 0;
        ShaderAssetUnit::g_ErrorShaderLookedUp = false;
    }
}

// Leaves m_Shader null even when it was only borrowed. The shadow passes are cleared with it,
// since they point into the runtime shader being given up.
void Shader::DropRuntimeShader()
{
    if (m_Shader != ShaderAssetUnit::g_SharedDefault)
        delete m_Shader;
    m_Shader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

bool Shader::CleanupBeforeDestroy()
{
    // The fallback's device resources are left alone, as other shaders may be using them.
    if (m_Shader != nullptr && m_Shader != ShaderAssetUnit::g_SharedDefault)
        m_Shader->ReleaseDeviceResources();
    return true;
}

void Shader::OnAfterLoad(int)
{
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

// The constructor hands out the fallback, so a newly created object that is then read normally
// ends up flagged here and is parsed at its first EnsureParsed. An asset with a runtime shader of
// its own keeps it.
void Shader::OnAfterRead()
{
    // A fallback is given up; the shader is parsed from its text before it is used.
    if (m_Shader != nullptr && m_Shader == ShaderAssetUnit::g_SharedDefault)
    {
        m_Shader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_NeedsParsing = true;
    }
}

void Shader::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void Shader::VirtualRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    OnAfterRead();
}
void Shader::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }
void Shader::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassStringStatic(), this, 0);
    Transfer(transfer);
    transfer.EndField();
}

bool Shader::SetScript(const std::string& script, bool)
{
    TextAsset::SetScript(script);
    // Cleared before Parse, which deletes the runtime shader these passes belong to.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
    return m_Shader != ShaderAssetUnit::g_SharedDefault;
}

// Replaces the runtime shader but leaves sub-shader selection and shadow passes to PostLoad. The
// parser also leaves the shader's name in the global gCurrentShaderName, from which m_ParsedName
// is copied, so callers inside another parse must save that global, as EnsureParsed does.
void Shader::Parse(const char* text, size_t length)
{
    using ShaderAssetUnit::g_SharedDefault;
    // Cleared before parsing starts, which ends circular references: if A names B and B names A,
    // the nested EnsureParsed on A returns at once. A parse that fails is not repeated on each use
    // either.
    m_NeedsParsing = false;
    if (m_Shader != g_SharedDefault)
        delete m_Shader;
    // Nested lookups can reach this asset while its text is being parsed; they then see null and
    // not the freed runtime shader.
    m_Shader = nullptr;

    ShaderErrors errors;
    Prismel::ParserShader* parsed = nullptr;
    ShaderAssetUnit::AssetResolver resolver(m_Dependencies, m_ShaderIsBaked);
    m_Shader = Prismel::ParseShader(text, length, GetDeviceCapabilities().rendererKind, errors, &resolver, &parsed);
    delete parsed;

    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_ParsedName = Prismel::gCurrentShaderName;

    // Without fixed-function passes, the chosen sub-shader may have nothing but shadow passes
    // left. The fallback's first pass is then put in front so that the object is still drawn. This
    // is skipped while the error shader itself is first parsed, because no fallback exists at that
    // point.
    if (!Prismel::GetPassSupportCaps().fixedFunctionPasses && m_Shader != nullptr && g_SharedDefault != nullptr)
    {
        const int active = m_Shader->activeSubShader;
        const int defaultActive = g_SharedDefault->activeSubShader;
        if (active >= 0 && static_cast<size_t>(active) < m_Shader->subShaders.size() &&
            m_Shader->subShaders[size_t(active)]->shadowPassesOnly && defaultActive >= 0 &&
            static_cast<size_t>(defaultActive) < g_SharedDefault->subShaders.size() &&
            !g_SharedDefault->subShaders[size_t(defaultActive)]->passes.empty())
        {
            ConsolePrintf("WARNING: Shader ");
            ConsolePrintf("Unsupported: '%s' - Inserting default pass.\n", m_ParsedName.c_str());
            m_Shader->subShaders[size_t(active)]->InsertPassFirst(g_SharedDefault->subShaders[size_t(defaultActive)]->passes[0]);
        }
    }
    if (m_Shader == nullptr)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        // The fallback may itself be null when no error shader has been installed, so users of
        // m_Shader still have to test for null.
        m_Shader = g_SharedDefault;
    }
}

// Must run after each change of m_Shader to a newly parsed one, or the cached shadow passes would
// point into the old one. The search covers all sub-shaders and not just the active one, so a
// later change of LOD does not make the cached passes stale.
void Shader::PostLoad()
{
    if (m_Shader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        return;
    }
    m_Shader->SelectSubShaders();
    m_ShadowCasterPass = ShaderAssetUnit::FindShaderWidePass(*m_Shader, ShaderAssetUnit::kLightModeShadowCaster);
    m_ShadowCollectorPass = ShaderAssetUnit::FindShaderWidePass(*m_Shader, ShaderAssetUnit::kLightModeShadowCollector);
}

bool Shader::IsSupported() const { return m_Shader != ShaderAssetUnit::g_SharedDefault; }

int Shader::GetActiveSubShaderIndex() const { return m_Shader ? m_Shader->activeSubShader : 0; }

Prismel::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_Shader != nullptr ? m_Shader->CreatePropertySheet() : nullptr;
}

const ShaderChannelBindings* Shader::ApplyPass(int subShaderIndex, int passIndex, int stateKey,
                                               const Prismel::PropertySheet* sheet)
{
    if (m_Shader == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= m_Shader->subShaders.size())
        return nullptr;
    Prismel::SubShader& sub = *m_Shader->subShaders[size_t(subShaderIndex)];
    if (passIndex < 0 || static_cast<size_t>(passIndex) >= sub.passes.size())
        return nullptr;
    return Prismel::Pass::ApplyPass(*sub.passes[size_t(passIndex)], stateKey, sheet, this);
}

// A sub-shader that casts no shadows gets null even if the shader has a caster pass elsewhere.
// Otherwise its own pass comes first, then the shader-wide one: with shadowCasterPass at -1 in
// sub-shader 1, a caster found in sub-shader 0 is returned.
Prismel::Pass* Shader::GetShadowCasterPass(int subShaderIndex) const
{
    if (m_Shader == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= m_Shader->subShaders.size())
        return nullptr;
    const Prismel::SubShader& sub = *m_Shader->subShaders[size_t(subShaderIndex)];
    if (!sub.castsShadows)
        return nullptr;
    if (sub.shadowCasterPass >= 0 && static_cast<size_t>(sub.shadowCasterPass) < sub.passes.size())
        return sub.passes[size_t(sub.shadowCasterPass)];
    return m_ShadowCasterPass;
}

// Same order of choice as for the caster, but without the castsShadows condition.
Prismel::Pass* Shader::GetShadowCollectorPass(int subShaderIndex) const
{
    if (m_Shader == nullptr || subShaderIndex < 0 || static_cast<size_t>(subShaderIndex) >= m_Shader->subShaders.size())
        return nullptr;
    const Prismel::SubShader& sub = *m_Shader->subShaders[size_t(subShaderIndex)];
    if (sub.shadowCollectorPass >= 0 && static_cast<size_t>(sub.shadowCollectorPass) < sub.passes.size())
        return sub.passes[size_t(sub.shadowCollectorPass)];
    return m_ShadowCollectorPass;
}

// Goes in two steps: the runtime shader translates the dependency's name to a shader name, and
// that is resolved like a reference in the text. For an unbaked shader this can append to
// m_Dependencies.
Shader* Shader::GetDependency(const std::string& name)
{
    if (m_Shader == nullptr)
        return nullptr;
    const std::string* shaderName = m_Shader->FindDependency(name);
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    return FindReferencedShader(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_Shader != nullptr && m_Shader->GetMaximumLOD() != lod)
        m_Shader->SetMaximumLOD(lod);
}

int Shader::GetMaximumLOD() const { return m_Shader ? m_Shader->GetMaximumLOD() : -1; }

void Shader::EnsureParsed(Shader* shader)
{
    if (shader == nullptr || !shader->m_NeedsParsing)
        return;
    const std::string savedName = Prismel::gCurrentShaderName;
    shader->Parse(shader->m_Script.data(), shader->m_Script.size());
    shader->PostLoad();
    Prismel::gCurrentShaderName = savedName;
}

Shader* Shader::GetDefault()
{
    // The ID is resolved anew on each call, so a shader that is no longer loaded gives null and
    // not a stale pointer.
    if (ShaderAssetUnit::g_ErrorShaderLookedUp)
        return ShaderAssetUnit::LoadedShader(ShaderAssetUnit::g_ErrorShaderID);
    Shader* shader =
        dynamic_cast<Shader*>(GetBuiltinResourceTable().GetResource(kClassId, "Internal-ErrorShader.shader"));
    InstallErrorShader(shader);
    // Set after InstallErrorShader, which clears the flag when given null; in the other order a
    // missing resource would be requested again on every call.
    ShaderAssetUnit::g_ErrorShaderLookedUp = true;
    return shader;
}

void Shader::InstallErrorShader(Shader* shader)
{
    ShaderAssetUnit::g_ErrorShaderID = shader ? shader->GetInstanceID() : 0;
    ShaderAssetUnit::g_ErrorShaderLookedUp = shader != nullptr;
    if (shader == nullptr)
        return;
    EnsureParsed(shader);
    // Only the first installed error shader supplies the fallback. Replacing it here would leave
    // other shaders holding a pointer that no longer equals g_SharedDefault, and each of them
    // would delete it as its own.
    if (ShaderAssetUnit::g_SharedDefault == nullptr)
        ShaderAssetUnit::g_SharedDefault = shader->m_Shader;
}

Shader* Shader::GetClearShader()
{
    if (ShaderAssetUnit::g_ClearShaderLookedUp)
        return ShaderAssetUnit::LoadedShader(ShaderAssetUnit::g_ClearShaderID);
    Shader* shader = dynamic_cast<Shader*>(GetBuiltinResourceTable().GetResource(kClassId, "Internal-Clear.shader"));
    ShaderAssetUnit::g_ClearShaderID = shader ? shader->GetInstanceID() : 0;
    ShaderAssetUnit::g_ClearShaderLookedUp = true;
    return shader;
}

// Installing null clears the looked-up flag, so the next GetClearShader goes back to the built-in
// resources.
void Shader::InstallClearShader(Shader* shader)
{
    ShaderAssetUnit::g_ClearShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    ShaderAssetUnit::g_ClearShaderLookedUp = shader != nullptr;
    if (shader != nullptr)
        EnsureParsed(shader);
}

Prismel::Shader* Shader::GetSharedDefaultRuntimeShader() { return ShaderAssetUnit::g_SharedDefault; }

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == Prismel::gGlobalMaximumLOD)
        return;
    Prismel::gGlobalMaximumLOD = lod;
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(kClassId, &ids, false);
    // Only shaders that have a runtime shader are updated here; one still waiting for its parse
    // gets its selection from PostLoad.
    for (int32_t id : ids)
    {
        Shader* shader = ShaderAssetUnit::LoadedShader(id);
        if (shader != nullptr && shader->m_Shader != nullptr)
            shader->m_Shader->SelectSubShaders();
    }
}

int Shader::GetGlobalMaximumLOD() { return Prismel::gGlobalMaximumLOD; }

// Returns the IDs of all shaders found, including those on the fallback. The latter are not
// touched here, which also keeps the error shader's runtime shader alive, but ReparseShaders gives
// them another chance to parse.
void Shader::UnloadAll(std::vector<int32_t>& shaders)
{
    shaders.clear();
    FindAllObjectIdsOfClass(kClassId, &shaders, false);
    for (int32_t id : shaders)
    {
        Shader* shader = ShaderAssetUnit::LoadedShader(id);
        if (shader == nullptr || shader->m_Shader == ShaderAssetUnit::g_SharedDefault)
            continue;
        shader->DropRuntimeShader();
        shader->m_NeedsParsing = true;
    }
    Material::ReleaseAllDisplayLists();
}

void Shader::ReparseShaders(const std::vector<int32_t>& shaders)
{
    for (int32_t id : shaders)
    {
        Shader* shader = ShaderAssetUnit::LoadedShader(id);
        // Parsing the error shader again would give it a new runtime shader, while the others went
        // on sharing the old one.
        if (shader == nullptr || id == ShaderAssetUnit::g_ErrorShaderID)
            continue;
        shader->Parse(shader->m_Script.data(), shader->m_Script.size());
        shader->PostLoad();
    }
    // The new passes need device state objects for every material's key; sheets stay.
    Material::UpdateAllHashes();
}

void Shader::ReloadAll()
{
    std::vector<int32_t> shaders;
    UnloadAll(shaders);
    ReparseShaders(shaders);
}

// Only notes the ID, because the request comes while a pass of that very shader is being used;
// freeing the runtime shader at that moment would destroy the pass.
void Shader::QueueErrorFallback(Shader* shader)
{
    ShaderAssetUnit::g_ErrorFallbackQueue.push_back(shader ? shader->GetInstanceID() : 0);
}

void Shader::ReleaseQueuedParsedShaders()
{
    std::vector<int32_t>& queue = ShaderAssetUnit::g_ErrorFallbackQueue;
    // Leaving early spares the materials' display lists when nothing has failed.
    if (queue.empty())
        return;
    for (int32_t id : queue)
    {
        Shader* shader = ShaderAssetUnit::LoadedShader(id);
        // A shader may be queued many times. The first entry moves it to the fallback, and the
        // later ones find it there and are skipped.
        if (shader == nullptr || shader->m_Shader == ShaderAssetUnit::g_SharedDefault)
            continue;
        shader->DropRuntimeShader();
        shader->m_Shader = ShaderAssetUnit::g_SharedDefault;
    }
    queue.clear();
    Material::ReleaseAllDisplayLists();
}

size_t Shader::GetQueuedErrorFallbackCount() { return ShaderAssetUnit::g_ErrorFallbackQueue.size(); }

// Shaders with a runtime shader of their own keep it. For those that shared the fallback, m_Shader
// and g_SharedDefault are both null afterwards, so their destructors have nothing left to delete.
void Shader::CleanupAll()
{
    using ShaderAssetUnit::g_SharedDefault;
    Prismel::Shader* shared = g_SharedDefault;
    if (shared != nullptr)
    {
        // Every shader still holding the fallback, not only the error shader, is left without a
        // runtime shader: it would otherwise point at the freed one.
        std::vector<int32_t> ids;
        FindAllObjectIdsOfClass(kClassId, &ids, false);
        for (int32_t id : ids)
        {
            Shader* shader = ShaderAssetUnit::LoadedShader(id);
            if (shader != nullptr && shader->m_Shader == shared)
            {
                shader->m_Shader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCollectorPass = nullptr;
            }
        }
        g_SharedDefault = nullptr;
        delete shared;
    }
    ShaderAssetUnit::g_ErrorFallbackQueue.clear();
    Prismel::CleanupGlobalState();
}

void RegisterShaderClass()
{
    if (HasClassRegistration(Shader::kClassId))
        return;
    AddClassRegistration(Shader::kClassId, &ShaderAssetUnit::RegisterShaderRecord);
}
