#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProctexSystem.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

int ProceduralOutputTextureFormat(int format)
{
    switch (format)
    {
    case 1:
    case 3:
        return kTexFormatRGBA32;
    case 2:
        return 32;
    default:
        return 33;
    }
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ProctexMaterial, "m_ProctexMaterial");
    transfer.Transfer(m_ProctexTextureUID, "m_ProctexTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Align();
    transfer.Transfer(m_Mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Format, "Format");
    // An unknown format choice reads (and stays after writing) as the first one.
    if (static_cast<uint32_t>(m_Format) > 3)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

ProceduralTexture::ProceduralTexture(MemoryLabel label, int mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // The owner is looked up among the loaded objects: a material destroyed before its outputs
    // leaves only a stale pointer here.
    const int32_t ownerID = m_OwnerID != 0 ? m_OwnerID : m_ProctexMaterial.GetInstanceID();
    Object* object = ownerID != 0 ? FindObjectByInstanceIdLocked(ownerID) : nullptr;
    m_Owner = object != nullptr && IsDerivedFrom(object->GetClassID(), ProceduralMaterial::kClassId)
                  ? static_cast<ProceduralMaterial*>(object)
                  : nullptr;
    if (ProctexSystem* system = GetProctexSystem())
    {
        // Removal may wait for the worker, which may need the object map.
        UnlockObjectMap();
        system->RemoveTextureMaterial(this);
        LockObjectMap();
    }
    UnloadFromGfxDevice(false);
    std::vector<uint8_t>().swap(m_BakedData);
}

void ProceduralTexture::RegisterClass()
{
    EnsureClassRegistered(Texture::kClassId);
    ::RegisterClass(kClassId, Texture::kClassId, "ProceduralTexture", sizeof(ProceduralTexture),
                    &ProduceObjectOf<ProceduralTexture>, false);
    Texture::SetProceduralReloadFunction(&ProceduralMaterial::ReloadAll);
}

void ProceduralTexture::SetOwnerIfMissing(ProceduralMaterial* material)
{
    if (m_Owner != nullptr)
        return;
    m_Owner = material;
    m_OwnerID = material != nullptr ? material->GetInstanceID() : 0;
}

ProceduralMaterial* ProceduralTexture::GetProctexMaterial() const
{
    if (m_ProctexMaterial.IsNull())
        return nullptr;
    return static_cast<ProceduralMaterial*>(
        ObjectIfDerived(PPtrResolve(m_ProctexMaterial.GetInstanceID()), ProceduralMaterial::kClassId));
}

void ProceduralTexture::UpdateTextureFormat()
{
    m_TextureFormat = ProceduralOutputTextureFormat(m_Format);
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

void ProceduralTexture::OnAfterLoad(int mode)
{
    if ((mode & 2) == 0)
        GetProctexMaterial();
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        if (m_UploadState == kUploadNone || m_UploadState == kUploadPlaceholder)
            UploadBakedData();
    }
    else if (m_UploadState == kUploadNone)
        UploadPlaceholder();
    UpdateTextureFormat();
}

void ProceduralTexture::UploadPlaceholder()
{
    UnloadFromGfxDevice(false);
    if (!IsGfxDeviceCreated())
        return;
    EnsureTextureID(m_TexID);
    static const uint8_t kBlue[4] = {0xFF, 0x00, 0x00, 0xFF}; // ARGB: opaque blue
    GetGfxDevice().UploadTexture2D(m_TexID, 2, kBlue, 4, 1, 1, kTexFormatARGB32, 1, 1, 0, m_LightmapFormat, 0);
    m_TextureFlags |= kFlagUploaded;
    m_UploadState = kUploadPlaceholder;
    m_TextureSettings.Apply(m_TexID, 2, false, 0);
}

void ProceduralTexture::UploadBakedData()
{
    UnloadFromGfxDevice(false);
    if (!IsGfxDeviceCreated())
        return;
    EnsureTextureID(m_TexID);
    const TextureParameters& p = m_BakedParameters;
    GetGfxDevice().UploadTexture2D(m_TexID, 2, m_BakedData.data(), static_cast<int>(m_BakedData.size()), p.width,
                                   p.height, p.textureFormat, p.mipLevels, 1, 0, m_LightmapFormat,
                                   ColorSpaceOfUpload());
    m_TextureFlags |= kFlagUploaded;
    m_UploadState = kUploadBaked;
    m_TextureSettings.Apply(m_TexID, 2, p.mipLevels != 1, ColorSpaceOfUpload());
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = p.mipLevels;
    m_UploadedFormat = p.textureFormat;
    m_BakedData.clear();
}

void ProceduralTexture::UploadProctexTexture(ProceduralTexture& texture, KitTexture image)
{
    if (image.pixels == nullptr || !IsGfxDeviceCreated())
        return;
    const int width = image.width, height = image.height;
    int mipCount = image.mipCount != 0 ? image.mipCount : CalculateMipMapCount3D(width, height, 1);
    const int format = texture.m_TextureFormat;
    uint32_t uploadFlags = 0;
    if (width != texture.m_UploadedWidth || height != texture.m_UploadedHeight ||
        mipCount != texture.m_UploadedMipCount || format != texture.m_UploadedFormat)
    {
        texture.UnloadFromGfxDevice(false);
        uploadFlags = 1;
    }
    const size_t size = CalculateMipChainSize(width, height, format, mipCount);
    const int skipped = std::min(Texture::GetMasterTextureLimit(), mipCount - 1);
    EnsureTextureID(texture.m_TexID);
    GetGfxDevice().UploadTexture2D(texture.m_TexID, 2, static_cast<const uint8_t*>(image.pixels),
                                   static_cast<int>(size), width, height, format, mipCount, uploadFlags, skipped,
                                   texture.m_LightmapFormat, texture.ColorSpaceOfUpload());
    texture.m_TextureFlags |= kFlagUploaded;
    texture.m_UploadedWidth = width;
    texture.m_UploadedHeight = height;
    texture.m_UploadedMipCount = mipCount;
    texture.m_UploadedFormat = format;
    if (texture.m_Owner != nullptr && texture.m_Owner->HasFlag(ProceduralMaterial::kReadable) &&
        (format == kTexFormatRGBA32 || format == kTexFormatARGB32))
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels);
        texture.m_BakedData.assign(pixels, pixels + size);
        texture.m_BakedParameters = TextureParameters{width, height, mipCount, format};
    }
    if ((texture.m_TextureFlags & kFlagClone) != 0)
        texture.RebindMaterialProperties();
    texture.m_TextureSettings.Apply(texture.m_TexID, 2, mipCount != 1, texture.ColorSpaceOfUpload());
    texture.m_UploadState = kUploadGenerated;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    if ((m_TextureFlags & kFlagUploaded) == 0)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_TextureFlags &= ~kFlagUploaded;
    m_UploadState = kUploadNone;
}

void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
        UploadBakedData();
    else if (PersistentManager* manager = GetPersistentManagerIfExists())
        manager->ReloadFromDisk(this);
}

void ProceduralTexture::ResetUploadRecord()
{
    m_UploadedWidth = m_UploadedHeight = m_UploadedMipCount = 0;
    m_UploadedFormat = 60;
}

ProceduralTexture* ProceduralTexture::CreateForCopy(int mode, MemoryLabel label)
{
    Object* object = ProduceObject(kClassId, 0, label, kCreateObjectDefault);
    ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(object);
    if (texture == nullptr)
    {
        if (object != nullptr)
            DestroyObjectNoChecks(object);
        return nullptr;
    }
    texture->SetDefaultValues();
    texture->OnAfterLoad(mode);
    return texture;
}

ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralTexture& prototype, ProceduralMaterial* material)
{
    ProceduralTexture* clone = CreateForCopy(4, 40);
    if (clone == nullptr)
        return nullptr;
    clone->m_ProctexMaterial = PPtr<ProceduralMaterial>(material != nullptr ? material->GetInstanceID() : 0);
    clone->m_Owner = material;
    clone->m_OwnerID = material != nullptr ? material->GetInstanceID() : 0;
    clone->m_ProctexTextureUID = prototype.m_ProctexTextureUID;
    clone->m_Type = prototype.m_Type;
    clone->m_AlphaSource = prototype.m_AlphaSource;
    clone->m_AlphaSourceUID = prototype.m_AlphaSourceUID;
    clone->m_AlphaSourceIsGrayscale = prototype.m_AlphaSourceIsGrayscale;
    clone->m_Mipmaps = prototype.m_Mipmaps;
    clone->m_Format = prototype.m_Format;
    clone->m_TextureFormat = prototype.m_TextureFormat;
    clone->m_PrototypeTextureID = prototype.GetTextureID();
    clone->SetName(prototype.GetName());
    clone->m_TextureFlags |= kFlagClone;
    clone->SetLightmapFormat(prototype.GetLightmapFormat());
    clone->SetColorSpace(prototype.GetStoredColorSpace());
    return clone;
}

void ProceduralTexture::RebindMaterialProperties()
{
    if (m_Owner != nullptr)
    {
        if (m_Owner->GetExistingProperties() == nullptr)
            m_Owner->BuildProperties();
        std::vector<int> names;
        // The saved properties, not only the sheet: they hold every texture property of a built
        // sheet, and without a sheet a later one would be built pointing at the prototype again.
        for (const auto& entry : m_Owner->GetSavedProperties().texEnvs)
        {
            Object* bound = FindObjectByInstanceId(entry.second.textureID);
            if (bound != nullptr && IsDerivedFrom(bound->GetClassID(), Texture::kClassId) &&
                static_cast<Texture*>(bound)->GetTextureID() == m_PrototypeTextureID)
                names.push_back(entry.first);
        }
        for (int name : names)
            m_Owner->SetTexture(name, this);
    }
    m_TextureFlags &= ~kFlagClone;
}
