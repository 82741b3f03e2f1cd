/*
 * Implements sprite atlases that can stand in for one another: an atlas uses its own material and
 * sprite list, or forwards through mReplacement to another atlas, and the main accessors resolve
 * that chain with Root before they read or write. Sprites stored in the older LegacySprite form
 * are turned into UISpriteEntry records on demand, once a material with a texture is present.
 * Changes of material, pixel size or replacement go through MarkAsChanged, which re-assigns the
 * atlas or font on the sprites, fonts and labels that depend on it. The static ClassDef objects at
 * the top describe the three types to the tressel runtime.
 */
#include "game/ui-widgets/sprites/UIAtlas.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;

tressel::ClassDef<UISpriteEntry> s_UISpriteEntry(
    kToolkitImage, kToolkitNamespace, "UISpriteEntry",
    [](tressel::ClassBuilder<UISpriteEntry>& c)
    {
        c.Field("name", &UISpriteEntry::name);
        c.Field("x", &UISpriteEntry::x);
        c.Field("y", &UISpriteEntry::y);
        c.Field("width", &UISpriteEntry::width);
        c.Field("height", &UISpriteEntry::height);
        c.Field("borderLeft", &UISpriteEntry::borderLeft);
        c.Field("borderRight", &UISpriteEntry::borderRight);
        c.Field("borderTop", &UISpriteEntry::borderTop);
        c.Field("borderBottom", &UISpriteEntry::borderBottom);
        c.Field("paddingLeft", &UISpriteEntry::paddingLeft);
        c.Field("paddingRight", &UISpriteEntry::paddingRight);
        c.Field("paddingTop", &UISpriteEntry::paddingTop);
        c.Field("paddingBottom", &UISpriteEntry::paddingBottom);
        c.Constructor<&UISpriteEntry::Ctor>();
        c.Method<&UISpriteEntry::get_hasBorder>("get_hasBorder");
        c.Method<&UISpriteEntry::get_hasPadding>("get_hasPadding");
        c.Method<&UISpriteEntry::SetRect>("SetRect");
        c.Method<&UISpriteEntry::SetPadding>("SetPadding");
        c.Method<&UISpriteEntry::SetBorder>("SetBorder");
        c.Method<&UISpriteEntry::CopyFrom>("CopyFrom");
        c.Method<&UISpriteEntry::CopyBorderFrom>("CopyBorderFrom");
    },
    tressel::kTypePublic | tressel::kTypeSerializable);

// Registers fields only: LegacySprite::New fills in the defaults itself, so no constructor is
// listed here.
tressel::ClassDef<UIAtlas::LegacySprite> s_LegacySprite(
    kToolkitImage, kToolkitNamespace, "UIAtlas/LegacySprite",
    [](tressel::ClassBuilder<UIAtlas::LegacySprite>& c)
    {
        c.Field("name", &UIAtlas::LegacySprite::name);
        c.Field("outer", &UIAtlas::LegacySprite::outer);
        c.Field("inner", &UIAtlas::LegacySprite::inner);
        c.Field("paddingLeft", &UIAtlas::LegacySprite::paddingLeft);
        c.Field("paddingRight", &UIAtlas::LegacySprite::paddingRight);
        c.Field("paddingTop", &UIAtlas::LegacySprite::paddingTop);
        c.Field("paddingBottom", &UIAtlas::LegacySprite::paddingBottom);
    },
    tressel::kTypePublic | tressel::kTypeSerializable);

// Both sprite lists carry SerializeField, the current mSprites and the legacy sprites, because
// ConvertLegacySprites moves data from one to the other after loading. mPMA and mMaterialTag do
// not carry it: the first is a cache that can be worked out again from the shader.
tressel::ClassDef<UIAtlas, MovraEngine::MovraBehaviour> s_UIAtlas(
    kToolkitImage, kToolkitNamespace, "UIAtlas",
    [](tressel::ClassBuilder<UIAtlas>& c)
    {
        c.Field("material", &UIAtlas::material, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSprites", &UIAtlas::mSprites, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mPixelSize", &UIAtlas::mPixelSize, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mReplacement", &UIAtlas::mReplacement, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("mCoordinates", &UIAtlas::mCoordinates, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("sprites", &UIAtlas::sprites, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("suppressChangeBroadcast", &UIAtlas::suppressChangeBroadcast);
        c.Field("mPMA", &UIAtlas::mPMA, tressel::kFieldPrivate);
        c.Field("mMaterialTag", &UIAtlas::mMaterialTag, tressel::kFieldPrivate);
        c.Constructor<&UIAtlas::Ctor>();
        c.Method<&UIAtlas::get_spriteMaterial>("get_spriteMaterial");
        c.Method<&UIAtlas::set_spriteMaterial>("set_spriteMaterial");
        c.Method<&UIAtlas::SetMaterialWithTag>("SetMaterialWithTag");
        c.Method<&UIAtlas::get_materialTag>("get_materialTag");
        c.Method<&UIAtlas::get_premultipliedAlpha>("get_premultipliedAlpha");
        c.Method<&UIAtlas::get_spriteList>("get_spriteList");
        c.Method<&UIAtlas::set_spriteList>("set_spriteList");
        c.Method<&UIAtlas::get_texture>("get_texture");
        c.Method<&UIAtlas::get_pixelSize>("get_pixelSize");
        c.Method<&UIAtlas::set_pixelSize>("set_pixelSize");
        c.Method<&UIAtlas::get_replacement>("get_replacement");
        c.Method<&UIAtlas::set_replacement>("set_replacement");
        c.Method<&UIAtlas::get_legacyUnits>("get_legacyUnits");
        c.Method<&UIAtlas::set_legacyUnits>("set_legacyUnits");
        c.Method<&UIAtlas::FindSprite>("FindSprite");
        c.Method<&UIAtlas::SortByName>("SortByName");
        c.Method<&UIAtlas::DependsOn>("DependsOn");
        c.Method<&UIAtlas::AreRelated>("AreRelated");
        c.Method<&UIAtlas::MarkAsChanged>("MarkAsChanged");
        c.Method<&UIAtlas::UpgradeLegacySprites>("UpgradeLegacySprites");
    });

// Rounds to the nearest integer, and in the default floating-point mode sends ties to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t AtlasRound(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

// Counts a null list as empty, so the loops below need no separate null test before they touch
// items.
int32_t AtlasListCount(tressel::List<UISpriteEntry*>* list) { return list != nullptr ? list->size : 0; }

// Lower-cases one UTF-16 unit at a time, so the result has the same length as the input; null
// gives an empty string.
std::u16string AtlasLower(tressel::String* text)
{
    std::u16string out;
    if (text == nullptr)
        return out;
    out.assign(text->Chars(), text->Chars() + text->length);
    for (char16_t& ch : out)
        ch = static_cast<char16_t>(std::towlower(static_cast<wint_t>(ch)));
    return out;
}

bool AtlasNameEmpty(tressel::String* text) { return text == nullptr || text->length == 0; }
} // namespace

UISpriteEntry* UISpriteEntry::New()
{
    auto* entry = static_cast<UISpriteEntry*>(tressel::NewObject(tressel::ClassOf<UISpriteEntry>()));
    entry->Ctor();
    return entry;
}

void UISpriteEntry::Ctor() { name = tressel::NewString(kDefaultSpriteName); }

// Coordinates are whole pixels of the atlas texture, as ConvertLegacySprites fills them, not
// fractions of it.
void UISpriteEntry::SetRect(int32_t rx, int32_t ry, int32_t w, int32_t h)
{
    x = rx;
    y = ry;
    width = w;
    height = h;
}

// The arguments run left, bottom, right, top, as in SetBorder. All four are plain integers, so a
// swapped pair compiles without complaint.
void UISpriteEntry::SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    paddingLeft = left;
    paddingBottom = bottom;
    paddingRight = right;
    paddingTop = top;
}

void UISpriteEntry::SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    borderLeft = left;
    borderBottom = bottom;
    borderRight = right;
    borderTop = top;
}

// Copies all the entry's values, but the name is shared by reference rather than duplicated. A
// null source is stopped by CheckNotNull before anything is written.
void UISpriteEntry::CopyFrom(UISpriteEntry* other)
{
    tressel::CheckNotNull(other);
    name = other->name;
    SetRect(other->x, other->y, other->width, other->height);
    CopyBorderFrom(other);
    SetPadding(other->paddingLeft, other->paddingBottom, other->paddingRight, other->paddingTop);
}

void UISpriteEntry::CopyBorderFrom(UISpriteEntry* other)
{
    tressel::CheckNotNull(other);
    SetBorder(other->borderLeft, other->borderBottom, other->borderRight, other->borderTop);
}

// Starts with inner equal to outer, which converts to zero borders on all four sides, since each
// border is the gap between the two rectangles.
UIAtlas::LegacySprite* UIAtlas::LegacySprite::New()
{
    auto* legacy = static_cast<LegacySprite*>(tressel::NewObject(tressel::ClassOf<LegacySprite>()));
    legacy->name = tressel::NewString(kDefaultSpriteName);
    legacy->outer = Rect(0, 0, 1, 1);
    legacy->inner = Rect(0, 0, 1, 1);
    return legacy;
}

// Sets mPMA to -1, meaning "not yet worked out"; get_premultipliedAlpha replaces it with 0 or 1 on
// first use.
void UIAtlas::Ctor()
{
    mSprites = tressel::NewList<UISpriteEntry*>();
    sprites = tressel::NewList<LegacySprite*>();
    mPixelSize = 1.0f;
    mPMA = -1;
}

// Follows mReplacement to the last live atlas, so with A replaced by B and B by C the result is C;
// without a replacement it is this atlas. In a loop A, B, A the walk from A stops at B, because
// B's next atlas has already been seen. The result is never null.
UIAtlas* UIAtlas::Root()
{
    // Chains are short; a loop read from data must not hang the interface.
    std::vector<UIAtlas*> seen;
    UIAtlas* atlas = this;
    while (RectAlive(atlas->mReplacement))
    {
        seen.push_back(atlas);
        UIAtlas* next = atlas->mReplacement;
        if (std::find(seen.begin(), seen.end(), next) != seen.end())
            break;
        atlas = next;
    }
    return atlas;
}

MovraEngine::Material* UIAtlas::get_spriteMaterial() { return Root()->material; }

// Acts on the end of the chain, so setting a material through a replaced atlas changes the atlas
// it forwards to. A first material is stored without a broadcast; a later one is announced both
// before and after the switch, so dependants are re-assigned once under the old material and once
// under the new.
void UIAtlas::set_spriteMaterial(MovraEngine::Material* value)
{
    UIAtlas* root = Root();
    if (!RectAlive(root->material))
    {
        root->mPMA = 0;
        root->material = value;
    }
    else
    {
        root->MarkAsChanged();
        root->mPMA = -1;
        root->material = value;
        root->MarkAsChanged();
    }
    // A tag goes with the material it was stored beside in SetMaterialWithTag, so a material set
    // without one must not keep the former tag.
    root->mMaterialTag = nullptr;
}

void UIAtlas::SetMaterialWithTag(MovraEngine::Material* value, tressel::String* tag)
{
    material = value;
    mMaterialTag = tag;
}

// Reads this atlas's own material and tag without following the replacement chain. Gives an empty
// string rather than null when there is no live material or no tag.
tressel::String* UIAtlas::get_materialTag()
{
    return RectAlive(material) && mMaterialTag != nullptr ? mMaterialTag : tressel::NewString("");
}

// Decides from the shader's name, by looking for kPremultipliedMarker in it, and keeps the answer
// in the root's mPMA so the string search is not repeated on later calls. Code that swaps the
// material must put mPMA back to -1 if the answer is to be worked out afresh.
bool UIAtlas::get_premultipliedAlpha()
{
    UIAtlas* root = Root();
    if (root->mPMA == -1)
    {
        MovraEngine::Material* mat = root->material;
        MovraEngine::Shader* shader = RectAlive(mat) ? mat->get_shader() : nullptr;
        root->mPMA = RectAlive(shader) &&
                             tressel::StringToUtf8(shader->get_name()).find(kPremultipliedMarker) != std::string::npos
                         ? 1
                         : 0;
    }
    return root->mPMA == 1;
}

// Returns the root's live list, not a copy, so edits by the caller change the atlas directly and
// without a broadcast. An empty list first triggers the legacy conversion, and a list is created
// if there is still none, so callers never get null.
tressel::List<UISpriteEntry*>* UIAtlas::get_spriteList()
{
    UIAtlas* root = Root();
    if (AtlasListCount(root->mSprites) == 0)
        root->ConvertLegacySprites();
    if (root->mSprites == nullptr)
        root->mSprites = tressel::NewList<UISpriteEntry*>();
    return root->mSprites;
}

// Takes over the given list as it is and tells no dependants; a caller that needs them refreshed
// has to call MarkAsChanged.
void UIAtlas::set_spriteList(tressel::List<UISpriteEntry*>* value) { Root()->mSprites = value; }

MovraEngine::Texture* UIAtlas::get_texture()
{
    MovraEngine::Material* mat = Root()->material;
    return RectAlive(mat) ? mat->get_mainTexture() : nullptr;
}

float UIAtlas::get_pixelSize() { return Root()->mPixelSize; }

void UIAtlas::set_pixelSize(float value)
{
    UIAtlas* root = Root();
    // NaN keeps the stored size rather than poisoning every sprite's geometry.
    if (std::isnan(value))
        return;
    // Clamping comes before the comparison, so asking for 10 while the stored size is already 4
    // counts as no change and skips the costly broadcast.
    value = std::clamp(value, 0.25f, 4.0f);
    if (root->mPixelSize == value)
        return;
    root->mPixelSize = value;
    root->MarkAsChanged();
}

// Redirects this atlas to another one, or back to itself when given null. Naming this atlas as its
// own replacement is treated as null, which rules out a chain of one atlas pointing at itself.
void UIAtlas::set_replacement(UIAtlas* value)
{
    UIAtlas* rep = value == this ? nullptr : value;
    if (rep == mReplacement)
        return;
    // If the new target points straight back here, its link is cut first, so the two never form a
    // pair that forwards to each other. Longer loops are not looked for here; the chain walks have
    // their own stop.
    if (RectAlive(rep) && rep->mReplacement == this)
        rep->set_replacement(nullptr);
    // Runs while the old link still stands, because dependants are found by walking mReplacement
    // and those related only through the old target would no longer be found after the switch.
    if (RectAlive(mReplacement))
        MarkAsChanged();
    mReplacement = rep;
    if (RectAlive(rep))
    {
        // A replaced atlas gives up its own material, since lookups now read the root's. Removing
        // the replacement later does not bring it back; the material has to be set again.
        material = nullptr;
        mMaterialTag = nullptr;
    }
    MarkAsChanged();
}

// Searches the root's list from the front and returns the first match, so with duplicate names the
// earlier entry wins. An empty name, or no match, gives null. Entries that are null or unnamed are
// passed over.
UISpriteEntry* UIAtlas::FindSprite(tressel::String* spriteName)
{
    UIAtlas* root = Root();
    if (AtlasNameEmpty(spriteName))
        return nullptr;
    if (AtlasListCount(root->mSprites) == 0)
        root->ConvertLegacySprites();
    // Read only after the conversion above, which may create the list when mSprites was null.
    tressel::List<UISpriteEntry*>* list = root->mSprites;
    for (int32_t i = 0; i < AtlasListCount(list); ++i)
    {
        UISpriteEntry* entry = list->items->Items()[i];
        if (entry == nullptr || AtlasNameEmpty(entry->name))
            continue;
        if (GrowListItemEquals(entry->name, spriteName))
            return entry;
    }
    return nullptr;
}

// Sorts this atlas's own list in place and does not follow the replacement chain.
void UIAtlas::SortByName()
{
    if (AtlasListCount(mSprites) < 2)
        return;
    UISpriteEntry** items = mSprites->items->Items();
    // Null entries are compared through a null name, so the sort does not dereference them.
    auto name = [](UISpriteEntry* e) { return e == nullptr ? nullptr : e->name; };
    // The sort is stable: entries whose names compare equal keep their relative order, and so does
    // the choice of which one FindSprite meets first.
    std::stable_sort(items, items + mSprites->size, [&name](UISpriteEntry* a, UISpriteEntry* b)
                     { return interaction::CompareNames(name(a), name(b)) < 0; });
    // The items were moved behind the list's back, so the version is raised by hand to mark the
    // list as modified.
    ++mSprites->version;
}

GrowList<tressel::String*>* UIAtlas::GetSpriteNames()
{
    auto* names = GrowList<tressel::String*>::New();
    tressel::List<UISpriteEntry*>* list = get_spriteList();
    for (int32_t i = 0; i < AtlasListCount(list); ++i)
    {
        UISpriteEntry* entry = list->items->Items()[i];
        if (entry != nullptr && !AtlasNameEmpty(entry->name))
            names->Add(entry->name);
    }
    return names;
}

// Works in two passes, ignoring case. A sprite whose whole name equals the filter is returned
// alone; otherwise the filter is split at spaces and a name is kept if it contains all the parts,
// in whatever order. "btn red" therefore finds "Red_Btn_Small". An empty filter lists all named
// sprites.
GrowList<tressel::String*>* UIAtlas::GetSpriteNamesFiltered(tressel::String* filter)
{
    if (AtlasNameEmpty(filter))
        return GetSpriteNames();
    tressel::List<UISpriteEntry*>* list = get_spriteList();
    auto* names = GrowList<tressel::String*>::New();
    const std::u16string lowFilter = AtlasLower(filter);
    for (int32_t i = 0; i < AtlasListCount(list); ++i)
    {
        UISpriteEntry* entry = list->items->Items()[i];
        if (entry != nullptr && !AtlasNameEmpty(entry->name) && AtlasLower(entry->name) == lowFilter)
        {
            names->Add(entry->name);
            return names;
        }
    }
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= lowFilter.size())
    {
        // When no space is left, find gives npos and min turns it into the text's end, which makes
        // the last part run to the end and the next start pass it. Repeated spaces give empty
        // ranges that are dropped: "a  b" yields just "a" and "b".
        const size_t end = std::min(lowFilter.find(u' ', start), lowFilter.size());
        if (end > start)
            parts.push_back(lowFilter.substr(start, end - start));
        start = end + 1;
    }
    for (int32_t i = 0; i < AtlasListCount(list); ++i)
    {
        UISpriteEntry* entry = list->items->Items()[i];
        if (entry == nullptr || AtlasNameEmpty(entry->name))
            continue;
        const std::u16string low = AtlasLower(entry->name);
        // Starts true, so a filter made of spaces alone, which leaves no parts, keeps all the
        // named sprites.
        bool all = true;
        for (const std::u16string& part : parts)
            all = all && low.find(part) != std::u16string::npos;
        if (all)
            names->Add(entry->name);
    }
    return names;
}

// The walk begins at this atlas, so a live atlas depends on itself. It compares each link before
// testing for a repeat, so members of a loop are still found.
bool UIAtlas::DependsOn(UIAtlas* atlas)
{
    if (!RectAlive(atlas))
        return false;
    // Walked as a loop with the same stop as Root, so a looping chain ends.
    std::vector<UIAtlas*> seen;
    for (UIAtlas* at = this; RectAlive(at); at = at->mReplacement)
    {
        if (at == atlas)
            return true;
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            return false;
        seen.push_back(at);
    }
    return false;
}

// True when either atlas reaches the other through replacements. Two atlases that merely share a
// replacement are not related: with A and B both forwarding to C, A and B give false, while A and
// C give true.
bool UIAtlas::AreRelated(UIAtlas* a, UIAtlas* b)
{
    if (!RectAlive(a) || !RectAlive(b))
        return false;
    return a == b || a->DependsOn(b) || b->DependsOn(a);
}

// Refreshes whatever draws from this atlas or from those it forwards to, by clearing and restoring
// the reference on each dependant. It searches all loaded objects of three types, so several edits
// in a row are better made with suppressChangeBroadcast set and one call at the end.
void UIAtlas::MarkAsChanged()
{
    // The chain is marked from its end back to this atlas; a looping chain stops at
    // the first atlas met twice.
    std::vector<UIAtlas*> chain;
    for (UIAtlas* at = this; RectAlive(at) && std::find(chain.begin(), chain.end(), at) == chain.end();
         at = at->mReplacement)
    {
        // A suppressed atlas ends the collection, leaving out itself and the atlases behind it. If
        // this atlas is the suppressed one, the chain is empty and nothing is searched.
        if (at->suppressChangeBroadcast)
            break;
        chain.push_back(at);
    }
    if (chain.empty())
        return;
    tressel::ArrayOf<MovraEngine::Object*>* found =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<UISprite>());
    // Fonts are assets as well as scene objects: every loaded one counts.
    tressel::ArrayOf<MovraEngine::Object*>* fonts =
        MovraEngine::Resources::FindObjectsOfTypeAll(MovraEngine::TypeOfClass<UIFont>());
    tressel::ArrayOf<MovraEngine::Object*>* labels =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<UILabel>());
    // The object lists were fetched once and serve the whole chain. A sprite on A, with A
    // forwarding to B and B to C, is related to all three and so is re-assigned three times, for
    // C, then B, then A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        UIAtlas* at = *it;
        for (uint32_t i = 0; found != nullptr && i < found->length; ++i)
        {
            UISprite* sprite = static_cast<UISprite*>(found->Items()[i]);
            if (!RectAlive(sprite) || !AreRelated(sprite->mAtlas, at))
                continue;
            // The reference must be saved before it is cleared, since the sprite's own field is
            // the place it is read from. AreRelated has already ruled out a null atlas, so the
            // restored value is a live one.
            UIAtlas* same = sprite->mAtlas;
            sprite->set_atlas(nullptr);
            sprite->set_atlas(same);
        }
        for (uint32_t i = 0; fonts != nullptr && i < fonts->length; ++i)
        {
            UIFont* font = static_cast<UIFont*>(fonts->Items()[i]);
            if (!RectAlive(font) || !AreRelated(font->get_atlas(), at))
                continue;
            UIAtlas* same = font->get_atlas();
            font->set_atlas(nullptr);
            font->set_atlas(same);
        }
        for (uint32_t i = 0; labels != nullptr && i < labels->length; ++i)
        {
            UILabel* label = static_cast<UILabel*>(labels->Items()[i]);
            // A label reaches an atlas only through its bitmap font, so the font is checked for
            // life before its atlas is asked for, and the font is what gets re-assigned.
            if (!RectAlive(label) || !RectAlive(label->bitmapFont) || !AreRelated(label->bitmapFont->get_atlas(), at))
                continue;
            UIFont* same = label->bitmapFont;
            label->set_bitmapFont(nullptr);
            label->set_bitmapFont(same);
        }
    }
}

bool UIAtlas::UpgradeLegacySprites() { return Root()->ConvertLegacySprites(); }

// Moves the legacy list into mSprites and returns true if it did. It refuses when mSprites already
// has entries, so a second call changes nothing, and when there is no live material or texture,
// since the texture's size is needed; the legacy data then stays in place for a later try.
bool UIAtlas::ConvertLegacySprites()
{
    if (AtlasListCount(mSprites) != 0 || sprites == nullptr || sprites->size == 0 || !RectAlive(material))
        return false;
    MovraEngine::Texture* texture = material->get_mainTexture();
    if (!RectAlive(texture))
        return false;
    const int32_t w = texture->get_width();
    const int32_t h = texture->get_height();
    if (mSprites == nullptr)
        mSprites = tressel::NewList<UISpriteEntry*>();
    for (int32_t i = 0; i < sprites->size; ++i)
    {
        LegacySprite* old = sprites->items->Items()[i];
        if (old == nullptr)
            continue;
        Rect outer = old->outer;
        Rect inner = old->inner;
        // Legacy rectangles may be stored as texture coordinates; the arithmetic below expects
        // pixels, so both rectangles are converted first.
        if (mCoordinates == TexCoords)
        {
            outer = UIMath::UVToPixels(outer, w, h, true);
            inner = UIMath::UVToPixels(inner, w, h, true);
        }
        UISpriteEntry* entry = UISpriteEntry::New();
        entry->name = old->name;
        entry->x = AtlasRound(outer.get_xMin());
        entry->y = AtlasRound(outer.get_yMin());
        entry->width = AtlasRound(outer.get_width());
        entry->height = AtlasRound(outer.get_height());
        // Legacy padding is a fraction of the outer size: 0.05 on a sprite 100 pixels wide becomes
        // 5 pixels.
        entry->paddingLeft = AtlasRound(old->paddingLeft * outer.get_width());
        entry->paddingRight = AtlasRound(old->paddingRight * outer.get_width());
        entry->paddingTop = AtlasRound(old->paddingTop * outer.get_height());
        entry->paddingBottom = AtlasRound(old->paddingBottom * outer.get_height());
        // Borders are the gaps between the outer and inner edges. An outer rectangle from x 10 to
        // 110 with an inner one from 14 to 104 gives a left border of 4 and a right border of 6.
        entry->borderLeft = AtlasRound(inner.get_xMin() - outer.get_xMin());
        entry->borderRight = AtlasRound(outer.get_xMax() - inner.get_xMax());
        entry->borderTop = AtlasRound(inner.get_yMin() - outer.get_yMin());
        entry->borderBottom = AtlasRound(outer.get_yMax() - inner.get_yMax());
        tressel::ListAdd(mSprites, entry);
    }
    // Emptied only after the loop has read all the entries, so the same sprites are not converted
    // again if mSprites is cleared later.
    sprites->size = 0;
    ++sprites->version;
    return true;
}

// The body is empty on purpose: a reference to this function from elsewhere makes the linker keep
// this object file, and with it the static ClassDef objects that nothing else here names.
void detail::LinkUIAtlas() {}
} // namespace XUI
