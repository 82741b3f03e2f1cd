/*
 * Finds shaders by name, both for direct lookups and for the references one shader text makes to
 * another. NameToObjectMap is the serialized store, keyed by instance ID, with a name index
 * derived from it; ScriptMapper::FindShader searches that index and, on a miss, tries once more
 * through a table of old names. FindReferencedShader sits on top: a baked shader is served from
 * its own dependency list alone, an unbaked one from the global mapper, with the result added to
 * its list. Because a lookup can parse further shaders, the global current shader name is saved
 * and restored around it.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace ScriptMapperUnit
{
// The engine's hidden internal objects carry all three of these hide flags.
constexpr int kHiddenInternalFlags = 1 | 4 | 8;

struct ShaderAlias
{
    const char* oldName;
    const char* currentName;
};

// Each entry must give the final name, because the result is not looked up in this table again.
// "Lightmapped/Glossy" therefore maps straight to "Legacy Shaders/Lightmapped/Specular" and not to
// "Lightmapped/Specular", which is itself an old name here. The leading space in names such as "
// Diffuse" is part of the key.
const ShaderAlias kShaderAliases[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};

void RegisterScriptMapperRecord()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(ScriptMapper::kClassId, GlobalGameManager::kClassId, ScriptMapper::GetClassStringStatic(),
                  sizeof(ScriptMapper), &ProduceObjectOf<ScriptMapper>, false);
}

void RegisterShaderProgramAssetRecord()
{
    EnsureClassRegistered(TextAsset::kClassId);
    RegisterClass(ShaderProgramAsset::kClassId, TextAsset::kClassId, ShaderProgramAsset::GetClassStringStatic(),
                  sizeof(ShaderProgramAsset), &ProduceObjectOf<ShaderProgramAsset>, false);
}

// Whether a dependency's parsed name is the name or the current name of the old name.
bool MatchesReference(const Shader& shader, const std::string& name)
{
    if (shader.GetParsedName() == name)
        return true;
    // The alias works in one direction: a reference to " Glossy" accepts a dependency parsed as
    // "Specular", but a reference to "Specular" does not accept one still called " Glossy".
    const char* alias = ScriptMapper::FindShaderAlias(name);
    return alias != nullptr && shader.GetParsedName() == alias;
}
} // namespace ScriptMapperUnit

void NameToObjectMap::Add(const PPtr<Shader>& shader, const std::string& name)
{
    m_ObjectToName.emplace(shader.GetInstanceID(), name);
    RebuildNameIndex();
}

// The map is walked by ascending instance ID and a multimap keeps equal keys in insertion order,
// so shaders sharing a name are listed by ID, whatever order they were added in: IDs 30 and then
// 10 come out as 10, 30. The choice made in FindShaderInMap depends on this order.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.emplace(entry.second, entry.first);
}

Shader* ScriptMapper::FindShaderInMap(const std::string& name) const
{
    Shader* answer = nullptr;
    const auto range = m_Shaders.m_NameToObject.equal_range(name);
    // With IDs 10 (hidden), 20 (visible) and 30 (hidden) under one name, 10 is taken first, 20
    // replaces it and 30 does not, so 20 is returned. A shader counts as hidden only when all
    // three flag bits are set; flags of 5 (1 and 4) still count as visible.
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = PPtr<Shader>(it->second).Get();
        if (shader == nullptr)
            continue;
        // The last one that is not hidden wins; when all are hidden, the first found.
        if (answer == nullptr ||
            (shader->GetHideFlags() & ScriptMapperUnit::kHiddenInternalFlags) != ScriptMapperUnit::kHiddenInternalFlags)
            answer = shader;
    }
    return answer;
}

const char* ScriptMapper::FindShaderAlias(const std::string& name)
{
    // Compared up to the terminating zero, as the names were C strings.
    const char* text = name.c_str();
    for (const ScriptMapperUnit::ShaderAlias& alias : ScriptMapperUnit::kShaderAliases)
    {
        if (std::strcmp(text, alias.oldName) == 0)
            return alias.currentName;
    }
    return nullptr;
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The exact name goes first, so a registered shader that really bears an old name wins over
    // the one its alias points to. The alias is also tried when the name is listed but none of its
    // references resolves.
    if (Shader* found = FindShaderInMap(name))
        return found;
    const char* current = FindShaderAlias(name);
    return current ? FindShaderInMap(current) : nullptr;
}

ScriptMapper* GetScriptMapper()
{
    // The cast gives null when the table has no manager in this slot or one of another class, so
    // callers have to test the result.
    return dynamic_cast<ScriptMapper*>(GetManagerFromTable(kScriptMapper));
}

Shader* FindReferencedShader(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    const std::string savedName = Prismel::gCurrentShaderName;
    Shader* answer = nullptr;
    if (baked)
    {
        for (size_t i = 0; i < dependencies.size() && answer == nullptr; ++i)
        {
            Shader* shader = dependencies[i].Get();
            if (shader == nullptr)
                continue;
            // The parsed name is only filled in by parsing, so a dependency still waiting for its
            // parse has to be parsed before names can be compared.
            Shader::EnsureParsed(shader);
            if (ScriptMapperUnit::MatchesReference(*shader, name))
                answer = shader;
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
        answer = mapper->FindShader(name);
    Prismel::gCurrentShaderName = savedName;
    if (answer == nullptr)
        return nullptr;
    // A shader found through the mapper may still be waiting for its parse, and the caller wants
    // its runtime shader. The name is put back once more afterwards, so the enclosing parse goes
    // on under its own name.
    Shader::EnsureParsed(answer);
    Prismel::gCurrentShaderName = savedName;
    if (!baked)
    {
        // Dependencies are compared by instance ID, so a shader named several times in one text is
        // recorded once.
        const int32_t id = answer->GetInstanceID();
        bool listed = false;
        for (const PPtr<Shader>& dependency : dependencies)
            listed = listed || dependency.GetInstanceID() == id;
        if (!listed)
            dependencies.push_back(PPtr<Shader>(answer));
    }
    return answer;
}

void RegisterScriptMapperClasses()
{
    // The check makes repeated calls harmless: a class that already has a registration is not
    // added a second time.
    if (!HasClassRegistration(ScriptMapper::kClassId))
        AddClassRegistration(ScriptMapper::kClassId, &ScriptMapperUnit::RegisterScriptMapperRecord);
    if (!HasClassRegistration(ShaderProgramAsset::kClassId))
        AddClassRegistration(ShaderProgramAsset::kClassId, &ScriptMapperUnit::RegisterShaderProgramAssetRecord);
}
