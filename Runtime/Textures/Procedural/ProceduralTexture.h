/*
 * Holds the texture side of procedural generation. The link fields are public because the
 * material's linking and computation read and write them directly, while the owner and the record
 * of what was uploaded stay private. Finished pixels arrive through the static
 * UploadProctexTexture, which ProctexSystem::Update calls for each output of a finished job. Size
 * and mip queries answer from the upload record, not from the baked parameters.
 */
#pragma once
// ProceduralTexture: one output of a procedural material. It shows the generated image the
// processing system hands it, its baked copy, or a one-texel blue placeholder until then.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "platform/proctexkit/ProctexKit.h"

class ProceduralMaterial;
class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One function serves every transfer type, so the order and the names of these calls
        // define the layout for reading and writing alike. Changing either one changes the data
        // format.
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// The texture format of an output's Format choice (0 to 3).
int ProceduralOutputTextureFormat(int format);

class ProceduralTexture : public Texture
{
public:
    static constexpr int kClassId = 186;
    static const char* GetClassStringStatic() { return "ProceduralTexture"; }
    enum
    {
        // These are separate bits of m_TextureFlags and can be set together, unlike the upload
        // states below, of which one holds at a time.
        kFlagUploaded = 0x2,
        kFlagClone = 0x4,
    };
    enum UploadState
    {
        kUploadNone = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };

    ProceduralTexture(MemoryLabel label, int mode);
    ~ProceduralTexture() override;

    void OnAfterLoad(int mode) override;
    void OnAfterLoadThreaded() override { UpdateTextureFormat(); }
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return 2; }
    // No pixels are handed out for a generated image, so a caller gets false and an untouched
    // reference.
    bool ExtractImage(ImageReference&, int) override { return false; }
    // The size is that of the recorded upload and starts at 0, whatever size m_BakedParameters
    // gives.
    int GetDataWidth() const override { return m_UploadedWidth; }
    int GetDataHeight() const override { return m_UploadedHeight; }
    bool HasMipMap() const override { return m_UploadedMipCount != 1; }
    int CountGLMipmaps() const override { return m_UploadedMipCount; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    static void RegisterClass();
    static ProceduralTexture* CreateForCopy(int mode, MemoryLabel label);
    static ProceduralTexture* CloneForMaterial(ProceduralTexture& prototype, ProceduralMaterial* material);
    static void UploadProctexTexture(ProceduralTexture& texture, KitTexture image);

    void UpdateTextureFormat();
    void UploadPlaceholder();
    void UploadBakedData();
    void ResetUploadRecord();
    void RebindMaterialProperties();
    void SetProctexTextureUID(uint32_t uid)
    {
        // Only the low half changes, so the package UID in the high half survives a relink. For
        // example, 0x0000000A00000001 with uid 2 becomes 0x0000000A00000002.
        m_ProctexTextureUID = (m_ProctexTextureUID & 0xFFFFFFFF00000000ull) | uid;
    }
    void SetOwnerIfMissing(ProceduralMaterial* material);
    ProceduralMaterial* GetProctexMaterial() const;
    ProceduralMaterial* GetOwner() const { return m_Owner; }

    // Fields read and written by the material's linking and computation.
    PPtr<ProceduralMaterial> m_ProctexMaterial;
    // The high 32 bits are the package UID and the low 32 bits the current UID. OnOutputCompleted
    // drops an output whose UID differs from the low half.
    uint64_t m_ProctexTextureUID = 0;
    uint32_t m_LinkUID = 0;     // selected UID of the current link
    uint32_t m_AlphaLinkUID = 0; // alpha source's UID in the current link
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    int32_t m_Mipmaps = 0;
    int32_t m_Format = 0;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;

    uint32_t GetPackageUID() const { return static_cast<uint32_t>(m_ProctexTextureUID >> 32); }
    uint32_t GetCurrentUID() const { return static_cast<uint32_t>(m_ProctexTextureUID); }
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetUploadState() const { return m_UploadState; }
    int GetTextureFlags() const { return m_TextureFlags; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    TextureID GetPrototypeTextureID() const { return m_PrototypeTextureID; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int ColorSpaceOfUpload() const { return GetDeviceColorSpace(); }

    ProceduralMaterial* m_Owner = nullptr;
    int32_t m_OwnerID = 0; // the owner's instance identifier: the owner may be destroyed first
    int32_t m_TextureFlags = 0;
    int32_t m_UploadState = kUploadNone;
    int32_t m_TextureFormat = 33;
    int32_t m_UploadedWidth = 0, m_UploadedHeight = 0, m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = 60;
    TextureID m_PrototypeTextureID = 0;
};
