// Bytes as a rich text laid out on a static font: the first two bytes choose the wrap width,
// the alignment and the height limit, the rest are UTF-16 code units (little-endian) with their
// markup parsed and laid out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/TextLayout/RichText.h"
#include "Runtime/TextLayout/TextGenerator.h"
#include "tests/fuzz/FuzzSupport.h"

// One font is built on the first call and shared by later inputs. Each input becomes layout
// settings and code units, is parsed for tags on its own to check the reported positions, then
// goes through a generator whose vertices and indices are checked against its own counts. A broken
// rule traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Font* font = [] {
        StartClassSystem([] { RegisterFontClass(); });
        Font* f = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        f->SetDefaultValues();
        f->SetFontSize(10);
        f->SetLineSpacingField(12.0f);
        f->SetAscent(8.0f);
        // Sizes vary with the code so that wrapping meets uneven advances: 'A' (65) gets width 4,
        // advance 5 and a true flag.
        for (int c = 32; c < 127; ++c)
            f->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, -1, float(c % 7 + 2), -9), c, c % 5 == 0, 10, 0,
                                float(c % 7 + 3));
        f->GetKerningValues().entries.push_back({{uint16_t('A'), uint16_t('V')}, -2.0f});
        f->RebuildCharacterLookup();
        return f;
    }();
    if (size < 2)
        return 0;
    const float width = static_cast<float>(data[0] & 0x3F) * 4.0f;
    // The top two bits give 0 to 3, and 3 folds back to 0.
    const int alignment = (data[0] >> 6) % 3;
    // The bits of this byte overlap: 0x13 gives height 38, passes 3 as the masked argument and
    // also forces the layout below.
    const float height = (data[1] & 0x80) ? 1e30f : static_cast<float>(data[1]) * 2.0f;
    // An odd last byte is dropped: size 7 gives two units.
    std::vector<char16_t> units((size - 2) / 2);
    if (!units.empty())
        std::memcpy(units.data(), data + 2, units.size() * 2);

    std::vector<TextFormatChange> changes;
    ParseRichTextTags(units.data(), static_cast<uint32_t>(units.size()), changes);
    for (const TextFormatChange& change : changes)
    {
        // A position equal to the length is valid, for a change at the very end.
        if (change.position < 0 || static_cast<size_t>(change.position) > units.size())
            __builtin_trap();
    }
    std::vector<UIVertex> vertices;
    UTF16String text(units.data(), static_cast<uint32_t>(units.size()));
    TextGenerator generator(text, *font, ColorRGBA32(255, 255, 255, 255), 0, Vector2f(width, height), true,
                            data[1] & 3, 1.0f, 1.0f, 1.0f, alignment, 4, (data[1] & 0x40) != 0,
                            (data[1] & 0x20) != 0, vertices);
    // Prepare runs first in either case; bit 0x10 lays out even when it returns false.
    if (generator.Prepare() || (data[1] & 0x10))
        generator.Layout();
    // Every character index owns its four vertices.
    if (vertices.size() != static_cast<size_t>(generator.GetCharacterCount()) * 4 + 4)
        __builtin_trap();
    for (int m = 0; m < generator.GetMaterialCount(); ++m)
    {
        for (uint16_t index : generator.GetIndices(m))
        {
            if (index >= generator.GetVertexCount())
                __builtin_trap();
        }
    }
    generator.GetTextRect();
    return 0;
}
