/*
 * Supplies the screen manager with a pair of functions that make and destroy the blit texture, and
 * derives the texel size from the frame size. The texture is built by hand in labelled memory and
 * taken through the object start-up steps in order, as it has no class registration here.
 */
#include "Runtime/Textures/Objects/LowerResBlitTexture.h"

#include <new>

#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace
{
constexpr MemoryLabel kBlitTextureLabel = 13;

LowerResBlitTexture* CreateLowerResBlitTexture()
{
    // Not a class of its own: it reports the texture base's class identifier.
    void* memory = AllocateWithLabel(sizeof(LowerResBlitTexture), 16, kBlitTextureLabel, 0, __FILE__, __LINE__);
    // Constructing in place needs real memory, so a failed allocation ends here with null.
    if (memory == nullptr)
        return nullptr;
    LowerResBlitTexture* texture = new (memory) LowerResBlitTexture(kBlitTextureLabel, kCreateObjectDefault);
    Object::AllocateInstanceId(texture);
    texture->SetDefaultValues();
    texture->OnAfterLoad(4);
    texture->SetHideFlags(13);
    return texture;
}

void DestroyLowerResBlitTexture(LowerResBlitTexture* texture)
{
    if (texture != nullptr)
        DestroyObjectNoChecks(texture);
}
}

void LowerResBlitTexture::SetSize(int width, int height, bool flipped)
{
    m_Width = width;
    m_Height = height;
    // A 640 x 360 flipped frame gets 1/640 and -1/360. An empty size is stored, but the texel size
    // keeps its former value, which avoids dividing by zero.
    if (width > 0 && height > 0)
        SetTexelSize(1.0f / static_cast<float>(width), (flipped ? -1.0f : 1.0f) / static_cast<float>(height));
}

void InstallLowerResBlitTextureFactory()
{
    SetLowerResBlitTextureFactory(&CreateLowerResBlitTexture, &DestroyLowerResBlitTexture);
}
