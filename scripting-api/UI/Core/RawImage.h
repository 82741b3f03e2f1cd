#pragma once
// Draws any texture, or a rectangular region of it, as one quad over the graphic's rect.
#include "scripting-api/UI/Core/MaskedGraphic.h"

namespace MovraEngine::UI
{
struct RawImage : MaskedGraphic
{
    Texture* texture;
    Rect uvRegion;

    void Construct();
    Texture* get_texture() { return texture; }
    void set_texture(Texture* value);
    Rect get_uvRegion() { return uvRegion; }
    void set_uvRegion(Rect value);
    Texture* get_mainTexture();
    void SetNativeSize();
    void FillVertices(VertexList* vertices);
};

namespace detail
{
void LinkRawImage();
}
} // namespace MovraEngine::UI
