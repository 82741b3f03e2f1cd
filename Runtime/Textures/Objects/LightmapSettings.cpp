/*
 * Keeps a flat table of device texture IDs in step with the list of lightmaps, so that a lookup by
 * lightmap index needs no object access. Loading, SetLightmaps and AppendLightmaps each end in
 * RebuildTextureIDs, which resolves the references again; GetTextureIDs then only reads the table.
 * Code that changes m_Lightmaps must rebuild too, or the IDs go stale.
 */
#include "Runtime/Textures/Objects/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/FormatString.h"
#include "base/Logging.h"

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
void RegisterLightmapSettingsClass()
{
    EnsureClassRegistered(LevelGameManager::kClassId);
    RegisterClass(LightmapSettings::kClassId, LevelGameManager::kClassId, "LightmapSettings",
                  sizeof(LightmapSettings), &ProduceObjectOf<LightmapSettings>, false);
}

void RegisterLightProbeGroupClass()
{
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(LightProbeGroup::kClassId, Behaviour::kClassId, "LightProbeGroup", sizeof(LightProbeGroup),
                  &ProduceObjectOf<LightProbeGroup>, false);
}

// Gives 0 both for an empty reference and for one that doesn't resolve to a texture.
TextureID DeviceIDOf(const PPtr<Texture2D>& reference)
{
    const Texture2D* texture = reference.IsNull() ? nullptr : reference.Get();
    return texture != nullptr ? texture->GetTextureID() : 0;
}
}

void RegisterLightmapClasses()
{
    if (!HasClassRegistration(LightmapSettings::kClassId))
        AddClassRegistration(LightmapSettings::kClassId, &RegisterLightmapSettingsClass);
    if (!HasClassRegistration(LightProbeGroup::kClassId))
        AddClassRegistration(LightProbeGroup::kClassId, &RegisterLightProbeGroupClass);
}

LightmapSettings* GetLightmapSettings()
{
    return dynamic_cast<LightmapSettings*>(GetManagerFromTable(kLightmapSettings));
}

void LightmapSettings::RebuildTextureIDs()
{
    // Three slots per lightmap, so entry i starts at i * 3: two lightmaps make six IDs, and entry
    // 1 owns slots 3 to 5.
    m_TextureIDs.assign(m_Lightmaps.size() * 3, 0);
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_TextureIDs[i * 3 + 0] = DeviceIDOf(m_Lightmaps[i].m_Lightmap);
        m_TextureIDs[i * 3 + 1] = DeviceIDOf(m_Lightmaps[i].m_IndirectLightmap);
        m_TextureIDs[i * 3 + 2] = DeviceIDOf(m_Lightmaps[i].m_ThirdLightmap);
    }
}

const TextureID* LightmapSettings::GetTextureIDs(int index) const
{
    // With six IDs, index 1 starts at 3 and passes, while index 2 starts at 6 and gives null. The
    // pointer returned goes into the vector, so it must not be kept across a rebuild.
    if (index < 0 || static_cast<size_t>(index) * 3 >= m_TextureIDs.size())
        return nullptr;
    return &m_TextureIDs[static_cast<size_t>(index) * 3];
}

Object* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.instanceID != 0 ? PPtrResolve(m_LightProbes.instanceID) : nullptr;
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureIDs();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int count = static_cast<int>(lightmaps.size());
    const int existing = static_cast<int>(m_Lightmaps.size());
    int appended = count;
    if (count + existing > kMaxLightmaps)
    {
        // With 250 present and 10 more asked for, 260 exceeds 254 and only the first 4 are taken.
        // SetLightmaps applies no limit, so the difference can be negative; it is then raised to 0
        // and nothing is appended.
        appended = std::max(kMaxLightmaps - existing, 0);
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                                 "proper lightmaps.",
                                 count, kMaxLightmaps, appended));
    }
    if (appended <= 0)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + appended);
    RebuildTextureIDs();
}
