#pragma once
// Cubemap: a Texture2D whose data holds six square power-of-two faces, uploaded together as one
// cube texture; it also keeps the textures the faces were made from.
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Objects/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    static constexpr int kClassId = 89;
    static const char* GetClassStringStatic() { return "Cubemap"; }
    Cubemap(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    int GetDimension() const override { return kTexDimCube; }
    using Texture2D::InitTexture;
    // Six faces whatever the image count asked for; sides must be equal powers of two.
    bool InitTexture(int width, int height, int format, int flags, int imageCount, intptr_t nativeTexture = 0) override;
    // One cube upload of every level of every face; refused unless the faces are square and six.
    void UploadTexture(bool forceNew) override;
    void RebuildMipMaps() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Texture2D::Transfer(transfer);
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
        transfer.Align();
    }

    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// The face direction of pixel (k, j) of face f of a size x size cube: the six faces in the
// device's order +X, -X, +Y, -Y, +Z, -Z.
void GetCubemapFaceDirection(int face, int k, int j, int size, float direction[3]);
