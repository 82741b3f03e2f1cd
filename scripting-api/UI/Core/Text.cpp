/*
 * Lays a string out as glyph quads and keeps them current as the string, its settings or the font
 * atlas change. Setters compare first, store, then mark parts dirty; a later rebuild reaches
 * FillVertices, which runs the display generator and converts its pixel positions to canvas units.
 * Preferred sizes go through GenerationSettings too but use a second generator, so measuring
 * leaves the drawn layout alone. Both paths divide by get_pixelsPerUnit, so drawn and measured
 * sizes agree. From OnEnable to OnDisable the text is registered with FontUpdateTracker, and
 * fillingVertices marks the stretch in which an atlas rebuild must not disturb the generator.
 */
#include "scripting-api/UI/Core/Text.h"

#include <cstring>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/Layout/LayoutInterfaces.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
Material* Text::s_DefaultTextMaterial = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The registered names are separate from the C++ ones and sometimes differ: fillingVertices is
// exposed as m_DisableFontTextureRebuiltCallback, get_supportRichText as get_richText. Renaming a
// C++ member therefore leaves the exposed name alone, while editing a string here changes what
// lookups by name find.
ClassDef<Text, MaskedGraphic> s_Text(kUIImageName, kUINamespace, "Text", [](ClassBuilder<Text>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Text", 11);
    c.Implements<LayoutSizeProvider>();
    c.Field("m_FontData", &Text::fontData, tressel::kFieldPrivate).Attribute<SerializeField>();
    c.Field("m_Text", &Text::text, tressel::kFieldPrivate).Attribute<SerializeField>();
    // The generators and the fill guard are working state that is rebuilt on demand, so they are
    // kept out of saved data.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_TextCache", &Text::displayGenerator, kState);
    c.Field("m_TextCacheForLayout", &Text::layoutGenerator, kState);
    c.Field("m_DisableFontTextureRebuiltCallback", &Text::fillingVertices, kState);
    c.StaticField("s_DefaultText", &Text::s_DefaultTextMaterial, tressel::kFieldPrivate);
    c.Constructor<&Text::Construct>();
    c.Method<&Text::get_cachedTextGenerator>("get_displayGenerator");
    c.Method<&Text::get_cachedTextGeneratorForLayout>("get_layoutGenerator");
    c.Virtual<&Text::get_defaultMaterial>("get_defaultMaterial");
    c.Virtual<&Text::get_mainTexture>("get_mainTexture");
    c.Method<&Text::get_font>("get_font");
    c.Method<&Text::set_font>("set_font");
    c.Method<&Text::get_text>("get_text");
    c.Method<&Text::set_text>("set_text");
    c.Method<&Text::get_supportRichText>("get_richText");
    c.Method<&Text::set_supportRichText>("set_richText");
    c.Method<&Text::get_resizeTextForBestFit>("get_bestFit");
    c.Method<&Text::set_resizeTextForBestFit>("set_bestFit");
    c.Method<&Text::get_resizeTextMinSize>("get_minSize");
    c.Method<&Text::set_resizeTextMinSize>("set_minSize");
    c.Method<&Text::get_resizeTextMaxSize>("get_maxSize");
    c.Method<&Text::set_resizeTextMaxSize>("set_maxSize");
    c.Method<&Text::get_alignment>("get_alignment");
    c.Method<&Text::set_alignment>("set_alignment");
    c.Method<&Text::get_fontSize>("get_fontSize");
    c.Method<&Text::set_fontSize>("set_fontSize");
    c.Method<&Text::get_horizontalOverflow>("get_horizontalOverflow");
    c.Method<&Text::set_horizontalOverflow>("set_horizontalOverflow");
    c.Method<&Text::get_verticalOverflow>("get_verticalOverflow");
    c.Method<&Text::set_verticalOverflow>("set_verticalOverflow");
    c.Method<&Text::get_lineSpacing>("get_lineSpacing");
    c.Method<&Text::set_lineSpacing>("set_lineSpacing");
    c.Method<&Text::get_fontStyle>("get_fontStyle");
    c.Method<&Text::set_fontStyle>("set_fontStyle");
    c.Method<&Text::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.Method<&Text::FontAtlasRebuilt>("FontAtlasRebuilt");
    c.Method<&Text::GenerationSettings>("GenerationSettings");
    c.Method<&Text::AnchorPivot>("AnchorPivot");
    c.Virtual<&Text::FillVertices>("FillVertices");
    c.Virtual<&Text::RebuildGeometry>("RebuildGeometry");
    c.Virtual<&Text::OnEnable>("OnEnable");
    c.Virtual<&Text::OnDisable>("OnDisable");
    c.Method<&Text::ComputeHorizontalInput>("ComputeHorizontalInput");
    c.Method<&Text::ComputeVerticalInput>("ComputeVerticalInput");
    c.Method<&Text::get_minWidth>("get_minWidth");
    c.Method<&Text::get_preferredWidth>("get_preferredWidth");
    c.Method<&Text::get_flexibleWidth>("get_flexibleWidth");
    c.Method<&Text::get_minHeight>("get_minHeight");
    c.Method<&Text::get_preferredHeight>("get_preferredHeight");
    c.Method<&Text::get_flexibleHeight>("get_flexibleHeight");
    c.Method<&Text::get_sizePriority>("get_sizePriority");
});

bool IsEmptyText(const tressel::String* s) { return s == nullptr || s->length == 0; }

// Compares code unit by code unit, with no culture or normalisation rules. Null differs from an
// empty string here, so set_text deals with empty values before it calls this.
bool SameText(const tressel::String* a, const tressel::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

// Made on first use and then shared, so clearing a text allocates nothing.
tressel::String* EmptyTextString()
{
    static tressel::String* const empty = tressel::NewString("");
    return empty;
}
} // namespace

void Text::Construct()
{
    fontData = FontData::get_defaultFontData();
    text = EmptyTextString();
    MaskedGraphic::Construct();
}

// Loading can leave text null; the generators are handed an empty string in that case.
tressel::String* Text::ShownText() { return text != nullptr ? text : EmptyTextString(); }

TextGenerator* Text::get_cachedTextGenerator()
{
    // Created lazily. The length of the string at that moment only picks the starting capacity;
    // the same generator is kept when the string changes later.
    if (displayGenerator == nullptr)
        displayGenerator = TextGenerator::New(!IsEmptyText(text) ? text->length : TextGenerator::kDefaultCapacity);
    return displayGenerator;
}

TextGenerator* Text::get_cachedTextGeneratorForLayout()
{
    if (layoutGenerator == nullptr)
        layoutGenerator = TextGenerator::New();
    return layoutGenerator;
}

// The material is shared by all texts through the static. The test is the engine's liveness check,
// not a plain null check, so a material that has been destroyed is fetched again.
Material* Text::get_defaultMaterial()
{
    if (!MovraEngine::Object::op_Implicit(s_DefaultTextMaterial))
        s_DefaultTextMaterial = Canvas::GetDefaultCanvasTextMaterial();
    return s_DefaultTextMaterial;
}

// The font's atlas comes first because the glyph quads carry coordinates into it. If the font, its
// material or that material's texture is gone, the text's own material is tried, then the base
// graphic's texture.
Texture* Text::get_mainTexture()
{
    Font* font = get_font();
    if (MovraEngine::Object::op_Implicit(font))
    {
        Material* fontMaterial = font->get_material();
        if (MovraEngine::Object::op_Implicit(fontMaterial))
        {
            Texture* texture = fontMaterial->get_mainTexture();
            if (MovraEngine::Object::op_Implicit(texture))
                return texture;
        }
    }
    if (MovraEngine::Object::op_Implicit(material))
        return material->get_mainTexture();
    return Graphic::get_mainTexture();
}

void Text::set_font(Font* value)
{
    if (MovraEngine::Object::op_Equality(Data()->font, value))
        return;
    // The tracker is given only the text, so it can learn the font only from the text itself. The
    // text must leave while the old font is still stored and rejoin once the new one is.
    FontUpdateTracker::UntrackText(this);
    Data()->font = value;
    FontUpdateTracker::TrackText(this);
    CallMarkAllDirty();
}

void Text::set_text(tressel::String* value)
{
    // Null and empty count as the same value: going from one to the other is no change, and the
    // shared empty string is what gets stored.
    if (IsEmptyText(value))
    {
        if (IsEmptyText(text))
            return;
        text = EmptyTextString();
        CallMarkVerticesDirty();
        return;
    }
    if (SameText(text, value))
        return;
    text = value;
    CallMarkVerticesDirty();
    CallMarkLayoutDirty();
}

// The field is passed by reference into the FontData, so one body serves the int settings. Writing
// an equal value costs no rebuild.
void Text::SetSetting(int32_t& field, int32_t value)
{
    if (field == value)
        return;
    field = value;
    CallMarkVerticesDirty();
    CallMarkLayoutDirty();
}

void Text::set_supportRichText(bool value)
{
    if (Data()->richText == value)
        return;
    Data()->richText = value;
    CallMarkVerticesDirty();
    CallMarkLayoutDirty();
}

void Text::set_resizeTextForBestFit(bool value)
{
    if (Data()->bestFit == value)
        return;
    Data()->bestFit = value;
    CallMarkVerticesDirty();
    CallMarkLayoutDirty();
}

void Text::set_resizeTextMinSize(int32_t value) { SetSetting(Data()->minSize, value); }
void Text::set_resizeTextMaxSize(int32_t value) { SetSetting(Data()->maxSize, value); }
// Enums are stored as plain ints so that they can share SetSetting, and are cast back when read.
// No range is checked here; AnchorPivot copes with values outside its grid.
void Text::set_alignment(TextAnchor value) { SetSetting(Data()->alignment, static_cast<int32_t>(value)); }
void Text::set_fontSize(int32_t value) { SetSetting(Data()->fontSize, value); }
void Text::set_horizontalOverflow(int32_t value) { SetSetting(Data()->horizontalOverflow, value); }
void Text::set_verticalOverflow(int32_t value) { SetSetting(Data()->verticalOverflow, value); }
void Text::set_fontStyle(FontStyle value) { SetSetting(Data()->fontStyle, static_cast<int32_t>(value)); }

void Text::set_lineSpacing(float value)
{
    // The comparison is exact, so even a tiny change triggers a rebuild. NaN is unequal to itself
    // and marks the text dirty on every call.
    if (Data()->lineSpacing == value)
        return;
    Data()->lineSpacing = value;
    CallMarkVerticesDirty();
    CallMarkLayoutDirty();
}

// Gives the number of generator pixels per canvas unit, by which positions and measurements are
// divided. Without a canvas the two are the same size.
float Text::get_pixelsPerUnit()
{
    Canvas* owner = get_canvas();
    if (!MovraEngine::Object::op_Implicit(owner))
        return 1.0f;
    Font* font = get_font();
    // A dynamic font can render glyphs at the size the canvas needs, so the canvas scale is the
    // ratio. A missing font takes the same path.
    if (!MovraEngine::Object::op_Implicit(font) || font->get_dynamic())
        return owner->get_scaleFactor();
    // A fixed-size font has glyphs at its own size only, so the ratio does the resizing: own size
    // 16 with a requested 32 gives 0.5, and FillVertices then doubles each position. The check
    // above the division keeps zero and negative sizes out of it.
    const int32_t ownSize = font->get_fontSize();
    if (Data()->fontSize <= 0 || ownSize <= 0)
        return 1.0f;
    return static_cast<float>(ownSize) / static_cast<float>(Data()->fontSize);
}

void Text::FontAtlasRebuilt()
{
    // A destroyed text can still be called back; it takes itself off the tracker and touches
    // nothing else.
    if (IsDestroyed())
    {
        FontUpdateTracker::UntrackText(this);
        return;
    }
    // The rebuild came from this text's own generation.
    if (fillingVertices)
        return;
    // The cached quads hold coordinates into the old atlas. They are dropped even for an inactive
    // text, so that it does not reuse them when it is shown again.
    get_cachedTextGenerator()->Invalidate();
    if (!CallIsActive())
        return;
    // While the canvas registry is working through its phases, the geometry is rebuilt on the spot
    // instead of being queued through dirty marks; outside them the usual marking is enough.
    if (CanvasUpdateRegistry::IsRunningGraphicPhases() || CanvasUpdateRegistry::IsRunningLayoutPhases())
        CallRebuildGeometry();
    else
        CallMarkAllDirty();
}

// Used for drawing and for measuring alike, so a setting added here affects both. The extents are
// in canvas units, with zero passed for a dimension the caller leaves open.
TextLayoutSettings Text::GenerationSettings(Vector2 extents)
{
    TextLayoutSettings settings{};
    Font* font = get_font();
    // The sizes are left at zero for a font that is not dynamic, since its glyphs exist at one
    // size and get_pixelsPerUnit does the scaling.
    if (MovraEngine::Object::op_Implicit(font) && font->get_dynamic())
    {
        settings.fontSize = Data()->fontSize;
        settings.bestFitMinSize = Data()->minSize;
        settings.bestFitMaxSize = Data()->maxSize;
    }
    settings.textAnchor = static_cast<TextAnchor>(Data()->alignment);
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = color;
    settings.font = font;
    RectTransform* rect = get_rectTransform();
    settings.pivot = rect != nullptr ? rect->get_pivot() : Vector2(0.0f, 0.0f);
    settings.richText = Data()->richText;
    settings.lineSpacing = Data()->lineSpacing;
    settings.fontStyle = static_cast<FontStyle>(Data()->fontStyle);
    settings.bestFit = Data()->bestFit;
    settings.updateBounds = false;
    settings.verticalOverflow = Data()->verticalOverflow;
    settings.horizontalOverflow = Data()->horizontalOverflow;
    settings.extents = extents;
    return settings;
}

// Reads the anchor as a cell in a 3 by 3 grid, numbered row by row from the top left. Value 5 is
// row 1, column 2 and gives (1, 0.5); value 6 is row 2, column 0 and gives (0, 0).
Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    const int32_t value = static_cast<int32_t>(anchor);
    if (value < 0 || value > 8)
        return Vector2(0.0f, 0.0f);
    const int32_t row = value / 3;
    const int32_t column = value % 3;
    return Vector2(0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row));
}

void Text::FillVertices(VertexList* vertices)
{
    Font* font = get_font();
    if (!MovraEngine::Object::op_Implicit(font))
        return;
    // Clears the guard however the fill ends.
    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(fillingVertices);

    RectTransform* rectTransform = get_rectTransform();
    const Rect r = rectTransform->get_rect();
    const Vector2 extents(r.get_width(), r.get_height());
    TextGenerator* generator = get_cachedTextGenerator();
    // Generating can make the font rebuild its atlas and call FontAtlasRebuilt on this very text.
    // The guard set above makes that call return before it invalidates the generator being read
    // here.
    generator->Populate(ShownText(), GenerationSettings(extents));

    const Vector2 pivot = AnchorPivot(static_cast<TextAnchor>(Data()->alignment));
    // Picks the rectangle corner the alignment leans on: the right edge only for right alignment,
    // the bottom only for bottom alignment, otherwise left and top. With x -50, width 100 and
    // pivot.x 1, the reference x is 50.
    const Vector2 reference(pivot.x == 1.0f ? r.get_x() + r.get_width() : r.get_x(),
                            pivot.y == 0.0f ? r.get_y() : r.get_y() + r.get_height());
    const Vector2 adjusted = PixelAdjustPoint(reference);
    // Only the shift of this one corner is kept. Adding the same shift to each vertex moves the
    // block as a whole and leaves glyph spacing unchanged.
    const Vector2 offset(adjusted.x - reference.x, adjusted.y - reference.y);
    const bool snap = offset.x != 0.0f || offset.y != 0.0f;
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();

    tressel::List<UIVertex>* generated = generator->get_verts();
    ReserveVertices(vertices, vertices->size + generated->size);
    for (int32_t i = 0; i < generated->size; ++i)
    {
        // Works on a copy, so the generator's cached list stays in pixels and a later fill from
        // the same cache does not scale it twice.
        UIVertex v = generated->items->Items()[i];
        v.position = Vector3(v.position.x * unitsPerPixel, v.position.y * unitsPerPixel, v.position.z * unitsPerPixel);
        if (snap)
        {
            // The offset is already in canvas units, so it is added after the scaling.
            v.position.x += offset.x;
            v.position.y += offset.y;
        }
        tressel::ListAdd(vertices, v);
    }
}

void Text::RebuildGeometry()
{
    // Without a font the renderer keeps what it last drew.
    if (MovraEngine::Object::op_Implicit(get_font()))
        Graphic::RebuildGeometry();
}

void Text::OnEnable()
{
    MaskedGraphic::OnEnable();
    // The text was off the tracker while disabled and may have missed an atlas rebuild, so its
    // cached layout is not reused.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(this);
    MaskedGraphic::OnDisable();
}

// Measures with zero extents, so the current rectangle has no say in the answer. The result is in
// pixels and is divided back: 120 pixels at 2 pixels per unit is 60 units.
float Text::get_preferredWidth()
{
    const TextLayoutSettings settings = GenerationSettings(Vector2(0.0f, 0.0f));
    return get_cachedTextGeneratorForLayout()->MeasureWidth(ShownText(), settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    RectTransform* rect = get_rectTransform();
    // The height depends on the width the rectangle has at this moment, so a layout pass has to
    // settle the width before asking.
    const float width = rect != nullptr ? rect->get_rect().get_width() : 0.0f;
    const TextLayoutSettings settings = GenerationSettings(Vector2(width, 0.0f));
    return get_cachedTextGeneratorForLayout()->MeasureHeight(ShownText(), settings) / get_pixelsPerUnit();
}

namespace detail
{
// Empty on purpose: a reference to it makes the linker keep this object file, and with it the
// static s_Text registration.
void LinkText() {}
} // namespace detail
} // namespace MovraEngine::UI
