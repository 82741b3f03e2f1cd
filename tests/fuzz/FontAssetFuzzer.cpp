// Bytes read as a stored Font; a dynamic one is then loaded (its embedded file opened with
// FreeType) and asked for a text in its texture, as text layout would.
#include <cstddef>
#include <cstdint>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartClassSystem([] {
            RegisterTextureClasses();
            RegisterFontClass();
        });
        return true;
    }();
    (void)started;
    Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
    MemoryCacheReader source(data, size);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size);
    font->VirtualRead(transfer);
    const bool sound = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    // Sizes beyond a few hundred pixels only make the glyph bitmaps large, not the code paths new.
    if (sound && font->GetFontSize() >= 0 && font->GetFontSize() <= 256)
    {
        Texture2D* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        font->GetTexturePPtr() = PPtr<Texture>(texture);
        font->GetFallbackFonts().clear();
        font->OnAfterLoad(1);
        const char16_t text[] = u"Movra 123 \u00E0\u00E9\u00FC \u4E2D\u0007";
        font->RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text), int(sizeof(text) / 2 - 1), 0, 0);
        font->RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text), 4, 24, 3);
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo('M', 0, 0, vert, uv, flipped);
        font->GetCharacterWidth(0xE9, 24, 3);
        DestroyObjectNoChecks(font);
        DestroyObjectNoChecks(texture);
        return 0;
    }
    DestroyObjectNoChecks(font);
    return 0;
}
