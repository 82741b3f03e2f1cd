/*
 * Gives a patch renderer its terrain materials, creating them on first need and filling them again
 * on later calls. Both material getters start with LoadShaders, which keeps three shaders until
 * the template changes and then drops the materials made from the old ones. The terrain data is
 * looked up by instance ID at each use, so splats, control maps and the base map come from its
 * current state. The set owns its materials: the pointers it hands out last until Release or a
 * template change.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "base/Logging.h"

namespace
{
constexpr int kTerrainMaterialHideFlags = 13;

struct SplatPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName control{"_Control"};
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"),
                                  FastPropertyName("_Normal2"), FastPropertyName("_Normal3")};
};

// Built at the first call, not during static initialisation, and shared by all sets from then on.
const SplatPropertyNames& Names()
{
    static const SplatPropertyNames names;
    return names;
}

Shader* FindShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Takes the pointer by reference so that the caller's slot becomes null, which is what the getters
// test before they create a material again.
void DestroyMaterial(Material*& material)
{
    if (material != nullptr)
        DestroyObjectImmediately(material);
    material = nullptr;
}

// The value of a sub-shader tag of the shader's active sub-shader, empty when absent.
std::string SubShaderTag(Shader* shader, const char* tag)
{
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return std::string();
    Prismel::Shader& runtime = *shader->GetRuntimeShader();
    if (runtime.subShaders.empty())
        return std::string();
    // The stored index may be out of range: with 3 sub-shaders, -1 reads the first and 5 reads the
    // last. The empty case has to return earlier, since clamp needs an upper bound that is not
    // below the lower one.
    const size_t index = static_cast<size_t>(std::clamp(runtime.activeSubShader, 0,
                                                        static_cast<int>(runtime.subShaders.size()) - 1));
    const Prismel::SubShader* subShader = runtime.subShaders[index];
    auto found = subShader->tags.find(Prismel::GetTagID(tag));
    return found != subShader->tags.end() ? Prismel::GetTagName(found->second) : std::string();
}

int ShaderQueue(Shader* shader)
{
    return shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->renderQueue : 2000;
}
} // namespace

// Looked up anew each time instead of keeping a pointer; the callers handle a null result.
TerrainData* SplatMaterialSet::GetTerrainData() const
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(m_TerrainDataID), TerrainData::kClassId));
}

void SplatMaterialSet::Release()
{
    // Clearing the base map shader also defeats the early return in LoadShaders, so the next
    // getter call finds the shaders again even with the same template.
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    for (Material*& material : m_PassMaterials)
        DestroyMaterial(material);
    DestroyMaterial(m_BaseMapMaterial);
}

void SplatMaterialSet::LoadShaders(Material* materialTemplate)
{
    // A found base map shader marks the set as loaded. While none is found, every call searches
    // again.
    if (m_BaseMapShader != nullptr && materialTemplate == m_Template)
        return;
    if (materialTemplate != m_Template)
    {
        // Existing materials were created from the old template's shaders, and a filled slot is
        // never given another shader, so they must go before the new shaders are chosen.
        Release();
        m_Template = materialTemplate;
    }
    if (materialTemplate != nullptr)
    {
        if (Shader* shader = materialTemplate->GetShader())
        {
            // The template's own shader draws the first pass and names the other two as
            // dependencies. Whichever of the three stays null is looked up by its built-in name
            // below.
            m_FirstPassShader = shader;
            m_AddPassShader = shader->GetDependency("AddPassShader");
            m_BaseMapShader = shader->GetDependency("BaseMapShader");
        }
    }
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindShaderByName("Diffuse");
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindShaderByName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindShaderByName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    if (m_FirstPassShader == nullptr || m_AddPassShader == nullptr)
    {
        Shader* diffuse = FindShaderByName("Diffuse");
        if (m_FirstPassShader == nullptr)
            m_FirstPassShader = diffuse;
        if (m_AddPassShader == nullptr)
            m_AddPassShader = diffuse;
        // Reported even when Diffuse could fill the gap, because that shader stands in for the
        // splat passes without being one of them.
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
    }
}

Material* SplatMaterialSet::GetBaseMapMaterial(Material* materialTemplate)
{
    LoadShaders(materialTemplate);
    TerrainData* data = GetTerrainData();
    Object* baseMap = data != nullptr ? data->GetSplatDatabase().GetBaseMap() : nullptr;
    // Without a template the base map is set only at creation, so a material whose texture is null
    // is made anew to take up the present one.
    if (m_BaseMapMaterial != nullptr && m_BaseMapMaterial->GetTexture(Names().mainTex.index) == nullptr)
        DestroyMaterial(m_BaseMapMaterial);
    if (m_BaseMapMaterial == nullptr && m_BaseMapShader != nullptr)
    {
        m_BaseMapMaterial = Material::CreateMaterial(m_BaseMapShader, kTerrainMaterialHideFlags);
        if (m_BaseMapMaterial != nullptr)
            m_BaseMapMaterial->SetTexture(Names().mainTex.index, baseMap);
    }
    if (m_BaseMapMaterial != nullptr && materialTemplate != nullptr)
    {
        m_BaseMapMaterial->CopyPropertiesFromMaterial(*materialTemplate);
        m_BaseMapMaterial->SetShaderKeywords(materialTemplate->GetShaderKeywords());
        // Set after the copy, which may have brought in the template's own main texture.
        m_BaseMapMaterial->SetTexture(Names().mainTex.index, baseMap);
    }
    return m_BaseMapMaterial;
}

// The splat index counts over the whole terrain, while the channel, 0 to 3, picks the property
// within one pass: splat 6 is channel 2 of pass 1.
void SplatMaterialSet::SetSplat(Material& material, int splat, int channel)
{
    TerrainData* data = GetTerrainData();
    const SplatPropertyNames& names = Names();
    const int texture = names.splat[channel].index;
    const int normal = names.normal[channel].index;
    const std::vector<SplatPrototype>* splats = data != nullptr ? &data->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    // GetPassMaterials gets here when there is no data or no splats, since it still runs once with
    // splat 0.
    if (splats == nullptr || splat >= static_cast<int>(splats->size()))
    {
        if (material.HasProperty(texture))
            material.SetTexture(texture, nullptr);
        if (material.HasProperty(normal))
            material.SetTexture(normal, nullptr);
        return;
    }
    const SplatPrototype& prototype = (*splats)[static_cast<size_t>(splat)];
    const Vector3f size = data->GetHeightmap().GetSize();
    // A tile size of zero or less has no tiling: the texture spans the terrain once.
    const bool usable = prototype.tileSize.x > 0.0f && prototype.tileSize.y > 0.0f;
    // The scale is the number of repeats over the terrain and the offset is a fraction of one
    // tile: 1000 units with a tile of 10 and an offset of 5 give 100 and 0.5. The y of the tile
    // size and offset runs along the terrain's z.
    const float scaleX = usable ? size.x / prototype.tileSize.x : 1.0f;
    const float scaleZ = usable ? size.z / prototype.tileSize.y : 1.0f;
    const float offsetX = usable ? prototype.tileOffset.x / prototype.tileSize.x : 0.0f;
    const float offsetZ = usable ? prototype.tileOffset.y / prototype.tileSize.y : 0.0f;
    if (material.HasProperty(texture))
    {
        material.SetTexture(texture, prototype.texture.Get());
        material.SetTextureScale(texture, scaleX, scaleZ);
        material.SetTextureOffset(texture, offsetX, offsetZ);
    }
    if (material.HasProperty(normal))
        material.SetTexture(normal, prototype.normalMap.Get());
}

// Every fourth splat opens a pass, and the splats after it fill that pass's channels: 6 splats
// give 2 passes. The result is the set's own array, of which only the first passCount entries are
// meant to be drawn; later slots may hold materials from a time with more splats.
Material** SplatMaterialSet::GetPassMaterials(Material* materialTemplate, int& passCount)
{
    LoadShaders(materialTemplate);
    passCount = 0;
    TerrainData* data = GetTerrainData();
    const int n = data != nullptr ? static_cast<int>(data->GetSplatDatabase().GetSplatPrototypes().size()) : 0;
    // A terrain without splats still gets one pass.
    int m = std::max(n, 1);
    if (m > kMaxPasses * 4)
    {
        // Only 32 passes have material slots: the splats past them are not drawn.
        if (!m_ReportedTooManyPasses)
        {
            char message[160];
            std::snprintf(message, sizeof(message),
                          "Terrain has %d splats; only the first %d are drawn (%d passes of four).", n,
                          kMaxPasses * 4, kMaxPasses);
            ErrorString(message);
            // The materials are fetched again and again, so the message is given once per set.
            m_ReportedTooManyPasses = true;
        }
        m = kMaxPasses * 4;
    }
    Object* baseMap = data != nullptr ? data->GetSplatDatabase().GetBaseMap() : nullptr;
    const SplatPropertyNames& names = Names();
    for (int i = 0; i < m; ++i)
    {
        const int pass = i / 4;
        Material*& material = m_PassMaterials[pass];
        if (i % 4 == 0)
        {
            if (material == nullptr)
            {
                Shader* shader = pass == 0 ? m_FirstPassShader : m_AddPassShader;
                // Leaving here keeps passCount at the passes already prepared, 0 if even the first
                // has no shader.
                if (shader == nullptr)
                    return m_PassMaterials;
                material = Material::CreateMaterial(shader, kTerrainMaterialHideFlags);
                if (material == nullptr)
                    return m_PassMaterials;
                // Each later pass is queued one step further, so that it follows the passes it
                // adds to: with a shader queue of 2000, pass 3 gets 2003.
                material->SetCustomRenderQueue(ShaderQueue(shader) + pass);
            }
            if (materialTemplate != nullptr)
            {
                // The copy comes before the textures are set below; the other way round it could
                // overwrite them.
                material->CopyPropertiesFromMaterial(*materialTemplate);
                material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
            }
            if (material->HasProperty(names.mainTex.index))
                material->SetTexture(names.mainTex.index, baseMap);
            passCount = pass + 1;
            // A shader that does not declare four splats gets no control map or splats and ends
            // the list. Its pass is already counted, so a plain shader in the first pass draws the
            // terrain alone, with the base map if it has a main texture.
            if (SubShaderTag(material->GetShader(), "SplatCount") != "4")
                return m_PassMaterials;
            // The pass number is below n except when there are no splats, and then the control map
            // is cleared.
            Object* control = pass < n && data != nullptr ? data->GetSplatDatabase().GetAlphamapTexture(pass) : nullptr;
            if (material->HasProperty(names.control.index))
                material->SetTexture(names.control.index, control);
        }
        SetSplat(*material, i, i % 4);
    }
    return m_PassMaterials;
}
