#pragma once
// What a texture environment needs of a texture object. The texture classes live above the
// graphics device, which itself builds on this module, so they implement this interface
// instead of the environments reaching them directly.
#include <cstddef>
#include <vector>

#include "Runtime/GfxDevice/TextureUnitBinding.h"

namespace Prismel
{
struct TexEnv;

// The environments showing one texture, so that its mip bias and UV scale changes reach them.
// Leaving moves the last user into the freed slot.
class TexEnvUserList
{
public:
    size_t Add(TexEnv* env);
    void Remove(size_t index);
    // Clears every environment's texture and index and frees the list's storage.
    void DetachAll();
    size_t Size() const { return m_Users.size(); }
    TexEnv* operator[](size_t index) const { return m_Users[index]; }

private:
    std::vector<TexEnv*> m_Users;
};

class TexEnvTexture
{
public:
    // Detaches every environment still registered, so none keeps a dangling texture.
    virtual ~TexEnvTexture();

    virtual TextureID GetTexEnvTextureID() const = 0;
    virtual int GetTexEnvDimension() const = 0;
    virtual float GetTexEnvMipBias() const = 0;
    virtual float GetTexEnvUVScaleX() const = 0;
    virtual float GetTexEnvUVScaleY() const = 0;
    // (texel width, texel height, data width, data height).
    virtual void GetTexEnvTexelSize(float out[4]) const = 0;

    TexEnvUserList& GetTexEnvUsers() { return m_TexEnvUsers; }
    void DetachTexEnvUsers() { m_TexEnvUsers.DetachAll(); }
    // Passes the mip bias and UV scale on to every environment showing this texture.
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

private:
    TexEnvUserList m_TexEnvUsers;
};
}
