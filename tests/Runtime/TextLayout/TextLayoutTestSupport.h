/*
 * Builds a font by hand and runs the text generator over it for the layout tests. Constructing a
 * FixtureFont registers the needed classes on first use and fills a font object. RunLayout then
 * lays a string out with a font and leaves the vertices, the generator and the two step results in
 * a LayoutRun for the test to inspect.
 */
#pragma once
// A static fixture font with known advances: size 10, line spacing 12, ascent 8; space 3,
// 'A' and 'V' 6 with a kerning pair of -2, 'W' 50 (wider than the wrap widths used), every
// other lower-case letter 5.
#include <memory>
#include <string>

#include "Runtime/Fonts/Font.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/TextLayout/TextGenerator.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace text_test
{
inline void StartTextClasses()
{
    // One flag serves the whole test program, since a static inside an inline function is shared
    // by the files that include it; later fixtures return early.
    static bool started = false;
    if (started)
        return;
    started = true;
    StartClassSystemForTests([] {
        RegisterMeshClass();
        RegisterFontClass();
    });
}

struct FixtureFont
{
    Font* font;
    FixtureFont()
    {
        StartTextClasses();
        font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        font->SetDefaultValues();
        font->SetFontSize(10);
        font->SetLineSpacingField(12.0f);
        font->SetAscent(8.0f);
        // Glyphs differ only in code, box width and advance; the texture rectangle is shared.
        auto add = [this](int code, float advance) {
            font->AddCharacterInfo(Rectf(0.0f, 0.0f, 0.125f, 0.25f), Rectf(0.0f, -1.0f, advance, -9.0f), code, false, 10,
                                   0, advance);
        };
        add(' ', 3.0f);
        add('A', 6.0f);
        add('V', 6.0f);
        add('W', 50.0f);
        for (int c = 'a'; c <= 'z'; ++c)
            add(c, 5.0f);
        font->GetKerningValues().entries.push_back({{uint16_t('A'), uint16_t('V')}, -2.0f});
        font->RebuildCharacterLookup();
    }
    // The fixture owns the font. Copying is deleted because two copies would destroy the same
    // object twice.
    ~FixtureFont() { DestroyObjectNoChecks(font); }
    FixtureFont(const FixtureFont&) = delete;
    FixtureFont& operator=(const FixtureFont&) = delete;
};

struct LayoutRun
{
    std::vector<UIVertex> vertices;
    // Declared after the vertices, so it is destroyed before the vector it was given.
    std::unique_ptr<TextGenerator> generator;
    bool prepared = false;
    bool fitted = false;
};

struct LayoutParams
{
    float width = 0.0f;
    float height = 100000.0f;
    bool richText = false;
    int alignment = 0;
    int tabSize = 4;
    bool outOfBounds = false;
    float scaleFactor = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
};

inline void RunLayout(LayoutRun& run, Font& font, const std::u16string& text, const LayoutParams& p = {})
{
    UTF16String borrowed(text.data(), static_cast<uint32_t>(text.size()));
    run.generator = std::make_unique<TextGenerator>(borrowed, font, p.color, 0, Vector2f(p.width, p.height), p.richText,
                                                    0, p.scaleFactor, 1.0f, 1.0f, p.alignment, p.tabSize, false,
                                                    p.outOfBounds, run.vertices);
    // Layout runs even when Prepare returns false; both results are kept so that a test can check
    // each.
    run.prepared = run.generator->Prepare();
    run.fitted = run.generator->Layout();
}
}
