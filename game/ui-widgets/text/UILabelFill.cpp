// The label's drawing: its text printed into the widget geometry, placed by the pivot, with
// shadow or outline copies under it; the caret and selection overlay; and which character,
// word or link lies under a position.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Text.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Color32;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Scales the colour channels by alpha: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0), still at
// alpha 0.5. At full alpha the scaling would change nothing, so the colour is returned as it is.
Color PremultipliedColour(Color c)
{
    if (c.a != 1.0f)
        return Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    return c;
}

float LabelLerp(float a, float b, float t) { return a + (b - a) * t; }

std::u16string_view FillView(tressel::String* s) { return XUIText::View(s); }
} // namespace

// Only a live bitmap font can ask for premultiplied colours; a label without one keeps straight
// alpha. The RectAlive test has to come first because the font is read right after it.
bool UILabel::PremultipliedFont() { return RectAlive(bitmapFont) && bitmapFont->get_isPremultiplied(); }

void UILabel::LabelFill(UIWidget* self, GrowList<Vector3>* verts, GrowList<Vector2>* uvs, GrowList<Color32>* cols)
{
    UILabel* l = static_cast<UILabel*>(self);
    if (!l->HasFont() || verts == nullptr)
        return;
    const int32_t first = verts->count;
    Color colour = l->color;
    colour.a = l->finalAlpha;
    if (l->PremultipliedFont())
        colour = PremultipliedColour(colour);
    // The text is fetched before the settings are loaded, since fetching may have to process a
    // changed text through the same shared layout state.
    tressel::String* printed = l->get_processedText();
    const int32_t start = verts->count;
    l->ApplyTextSettings();
    XUIText::tint = colour;
    XUIText::PrintQuads(FillView(printed), verts, uvs, cols, l->textColor);
    XUIText::ClearFonts();
    // Placement comes before the effect passes, so their copies start from the final position.
    l->OffsetToPivot(verts, start);
    // A packed bitmap font gets no shadow or outline, whatever effectStyle says.
    if (RectAlive(l->bitmapFont) && l->bitmapFont->get_isPackedFont())
        return;
    if (l->effectStyle == NoEffect)
        return;
    const float x = l->effectDistance.x, y = l->effectDistance.y;
    int32_t end = verts->count;
    // The vertices just printed become the shadow, and the clean copy appended after them lies on
    // top.
    l->AppendEffectCopy(verts, uvs, cols, first, end, x, -y);
    if (l->effectStyle == Outline)
    {
        // Each further pass shifts the latest clean copy and appends a new one. A text of 4
        // vertices grows to 8 in the first pass, then to 12, 16 and 20, and the last 4 are the
        // unshifted text.
        const float passes[3][2] = {{-x, y}, {x, y}, {-x, -y}};
        for (const auto& pass : passes)
        {
            const int32_t from = end;
            end = verts->count;
            l->AppendEffectCopy(verts, uvs, cols, from, end, pass[0], pass[1]);
        }
    }
}

// Moves the vertices from start onwards to their place relative to the pivot and returns the
// offset. Text, caret, selection and character stops all pass through here, which keeps them
// aligned.
Vector2 UILabel::OffsetToPivot(GrowList<Vector3>* verts, int32_t start)
{
    const Vector2 p = get_pivotFraction();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Offsets are rounded to whole units. A width of 200 with a pivot fraction of 0.5 gives -100.
    const float fx = std::nearbyint(LabelLerp(0.0f, -w, p.x));
    // The second term corrects for text that is shorter or taller than the box. With h 40, a text
    // height of 30 and a fraction of 0.5, the sum is 20 - 5 = 15, which centres the text; at
    // fraction 1 both terms are 0.
    const float fy = std::nearbyint(LabelLerp(h, 0.0f, p.y) + LabelLerp(calculatedSize.y - h, 0.0f, p.y));
    if (verts != nullptr && verts->items != nullptr)
        for (int32_t i = std::max(start, 0); i < verts->count; ++i)
        {
            verts->items->Items()[i].x += fx;
            verts->items->Items()[i].y += fy;
        }
    return Vector2(fx, fy);
}

// Appends an unchanged copy of the range, then shifts and recolours the original in place. The
// limit is fixed before the loop, so the appended vertices are not visited themselves.
void UILabel::AppendEffectCopy(GrowList<Vector3>* verts, GrowList<Vector2>* uvs, GrowList<Color32>* cols,
                               int32_t start, int32_t end, float x, float y)
{
    Color effect = effectColor;
    effect.a *= finalAlpha;
    const bool premultiplied = PremultipliedFont();
    const Color32 full = XUIText::ToColor32(premultiplied ? PremultipliedColour(effect) : effect);
    // Every list takes a copy of the same range; the range stays inside all three.
    end = std::min(end, verts->count);
    if (uvs != nullptr)
        end = std::min(end, uvs->count);
    if (cols != nullptr)
        end = std::min(end, cols->count);
    for (int32_t i = std::max(start, 0); i < end; ++i)
    {
        verts->Add(verts->items->Items()[i]);
        if (uvs != nullptr)
            uvs->Add(uvs->items->Items()[i]);
        if (cols != nullptr)
            cols->Add(cols->items->Items()[i]);
        // The reference is taken after the Add calls, so it stays valid even if growing the list
        // replaces its storage.
        Vector3& v = verts->items->Items()[i];
        v.x += x;
        v.y += y;
        if (cols != nullptr)
        {
            Color32& c = cols->items->Items()[i];
            if (c.a == 255)
                c = full;
            else
            {
                // A translucent vertex keeps its share of the effect's alpha: a vertex alpha of 51
                // is 0.2, which turns an effect alpha of 0.5 into 0.1.
                Color faded = effectColor;
                faded.a = effect.a * (static_cast<float>(c.a) / 255.0f);
                c = XUIText::ToColor32(premultiplied ? PremultipliedColour(faded) : faded);
            }
        }
    }
}

// Both geometries are cleared before the early return, so a label without a font leaves no old
// caret or selection behind.
void UILabel::FillCaretAndSelection(int32_t start, int32_t end, UIGeometry* caret, UIGeometry* selection,
                                    Color caretColor, Color selectionColor)
{
    if (caret != nullptr)
        caret->Clear();
    if (selection != nullptr)
        selection->Clear();
    if (!HasFont() || caret == nullptr)
        return;
    tressel::String* printed = get_processedText();
    ApplyTextSettings();
    const int32_t caretFrom = caret->verts->count;
    // Completes vertices that have only positions: it places them like the text, then adds one
    // texture coordinate and one colour per vertex to keep the three lists equally long.
    auto finish = [this](UIGeometry* g, int32_t from, Color colour)
    {
        OffsetToPivot(g->verts, from);
        colour.a *= finalAlpha;
        const Color32 c = XUIText::ToColor32(colour);
        for (int32_t i = from; i < g->verts->count; ++i)
        {
            g->uvs->Add(Vector2(0.5f, 0.5f));
            g->cols->Add(c);
        }
    };
    // An empty range, with start equal to end, prints the caret alone.
    if (selection != nullptr && start != end)
    {
        const int32_t selectionFrom = selection->verts->count;
        XUIText::PrintCaret(FillView(printed), start, end, caret->verts, selection->verts);
        if (selection->verts->count > selectionFrom)
            finish(selection, selectionFrom, selectionColor);
    }
    else
        XUIText::PrintCaret(FillView(printed), start, end, caret->verts, nullptr);
    finish(caret, caretFrom, caretColor);
    XUIText::ClearFonts();
}

int32_t UILabel::GetCharacterAtPosition(Vector3 worldPos)
{
    const Vector3 local = get_transformCached()->InverseTransformPoint(worldPos);
    return GetCharacterAtLocalPosition(Vector2(local.x, local.y));
}

// Finds the printed stop nearest to the position and maps it to a character index. It returns 0
// without a font, without text or when no stop is found.
int32_t UILabel::GetCharacterAtLocalPosition(Vector2 localPos)
{
    if (!HasFont())
        return 0;
    tressel::String* printed = get_processedText();
    if (printed == nullptr || printed->length == 0)
        return 0;
    ApplyTextSettings();
    XUIText::PrintCharacterStops(FillView(printed), tempVerts, tempIndices);
    int32_t result = 0;
    if (tempVerts->count > 0)
    {
        // The stops must be moved to the pivot first, because localPos is in the widget's local
        // space.
        OffsetToPivot(tempVerts, 0);
        const int32_t nearest = XUIText::NearestCharacter(tempVerts, localPos);
        if (nearest >= 0 && nearest < tempIndices->count)
            result = tempIndices->items->Items()[nearest];
    }
    // These two lists are static and shared by all labels, and they are not cleared on entry.
    // Whoever fills them must empty them before returning, or the next query would see old stops.
    tempVerts->Clear();
    tempIndices->Clear();
    XUIText::ClearFonts();
    return result;
}

// Moves the caret by shifting the current stop's point and taking the stop nearest to the result.
// Without a font the index comes back unchanged, and an empty text gives 0.
int32_t UILabel::MoveCharacterIndex(int32_t current, int32_t key)
{
    if (!HasFont())
        return current;
    tressel::String* printed = get_processedText();
    if (printed == nullptr || printed->length == 0)
        return 0;
    const float size = static_cast<float>(get_defaultFontSize());
    ApplyTextSettings();
    XUIText::PrintCharacterStops(FillView(printed), tempVerts, tempIndices);
    OffsetToPivot(tempVerts, 0);
    for (int32_t i = 0; i < tempIndices->count && i < tempVerts->count; ++i)
    {
        if (tempIndices->items->Items()[i] != current)
            continue;
        Vector2 pos(tempVerts->items->Items()[i].x, tempVerts->items->Items()[i].y);
        // Up adds to y and Down subtracts, by one line: a size of 20 with a spacing of 4 moves 24
        // units. Home and End shift x by 1000 to aim past the ends of the line.
        if (key == kKeyUpArrow)
            pos.y += size + static_cast<float>(spacingY);
        else if (key == kKeyDownArrow)
            pos.y -= size + static_cast<float>(spacingY);
        else if (key == kKeyHome)
            pos.x -= 1000.0f;
        else if (key == kKeyEnd)
            pos.x += 1000.0f;
        const int32_t nearest = XUIText::NearestCharacter(tempVerts, pos);
        const int32_t index = nearest < tempIndices->count ? tempIndices->items->Items()[nearest] : current;
        if (index != current)
        {
            tempVerts->Clear();
            tempIndices->Clear();
            XUIText::ClearFonts();
            return index;
        }
        break;
    }
    tempVerts->Clear();
    tempIndices->Clear();
    XUIText::ClearFonts();
    // Reached when current has no stop or the move led back to the same character. Up and Home
    // then go to the start of the text, Down and End to its end.
    if (key == kKeyUpArrow || key == kKeyHome)
        return 0;
    if (key == kKeyDownArrow || key == kKeyEnd)
        return printed->length;
    return current;
}

// Works on the raw text, not the processed one, and only a space separates words. In "buy red
// hat", index 5 gives from 4 and to 7, so "red".
tressel::String* UILabel::WordAtCharacter(int32_t index)
{
    const std::u16string_view t = FillView(text);
    if (index < 0 || static_cast<size_t>(index) >= t.size())
        return nullptr;
    size_t from = index;
    while (from > 0 && t[from - 1] != u' ')
        --from;
    // On a space, from ends up past to, so the result is null: index 3 in "buy red hat" gives from
    // 4 and to 3.
    if (t[static_cast<size_t>(index)] == u' ')
        from = static_cast<size_t>(index) + 1;
    size_t to = t.find(u' ', static_cast<size_t>(index));
    if (to == std::u16string_view::npos)
        to = t.size();
    if (to <= from)
        return nullptr;
    const std::u16string word = XUIText::StripSymbols(t.substr(from, to - from));
    return tressel::NewStringUtf16(word.data(), static_cast<int32_t>(word.size()));
}

// Takes the last link opening that starts at or before the index and returns what stands between
// it and the next closing bracket. A missing opening or bracket gives null.
tressel::String* UILabel::LinkAtCharacter(int32_t index)
{
    const std::u16string_view t = FillView(text);
    if (index < 0 || static_cast<size_t>(index) >= t.size())
        return nullptr;
    const std::u16string_view opening(kLinkOpening);
    const size_t searchFrom = std::min(static_cast<size_t>(index), t.size() - 1);
    const size_t open = t.rfind(opening, searchFrom);
    if (open == std::u16string_view::npos)
        return nullptr;
    const size_t targetStart = open + opening.size();
    // The target ends where the opening tag does.
    const size_t close = t.find(u']', targetStart);
    if (close == std::u16string_view::npos)
        return nullptr;
    const std::u16string_view target = t.substr(targetStart, close - targetStart);
    return tressel::NewStringUtf16(target.data(), static_cast<int32_t>(target.size()));
}

bool UILabel::WrapToFit(tressel::String* input, std::u16string& wrapped, int32_t regionHeight)
{
    ApplyTextSettings();
    // Set after ApplyTextSettings, so that call cannot replace the caller's height.
    XUIText::rectHeight = regionHeight;
    const bool fits = XUIText::WrapLines(FillView(input), wrapped, false);
    XUIText::ClearFonts();
    return fits;
}

int32_t UILabel::FitOffset(tressel::String* input)
{
    ApplyTextSettings();
    // With markup and symbols off, the input is measured as plain characters. The overrides touch
    // only the shared layout state, not the label, and ApplySettings runs after them so that it
    // works from the new values.
    XUIText::parseMarkup = false;
    XUIText::symbolMode = XUIText::SymbolsOff;
    XUIText::ApplySettings(false);
    const int32_t offset = XUIText::TailFitOffset(FillView(input));
    XUIText::ClearFonts();
    return offset;
}
} // namespace XUI
