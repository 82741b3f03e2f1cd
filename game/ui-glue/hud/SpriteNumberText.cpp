/*
 * Turns short tagged texts such as "dmg120" into rows of atlas sprites that rise, fade and scale
 * by three curves. Add picks a style by the tag, builds the sprite names, obtains a row from
 * Create, lays it out centred and re-sorts the active list. Update then drives the active rows,
 * handing finished ones to Delete, which pools them for Create to reuse. An entry sits in either
 * the active or the pooled list, and the active list must stay sorted by movement start because
 * Update stacks the rows in that order.
 */
#include "game/ui-glue/hud/SpriteNumberText.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/ui-glue/hud/FloatingTextTiming.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector3;

// The styles, tried in order: a text beginning with the tag gets the lead sprite (if any),
// then one sprite per character from the start position, named by the prefix (the tag
// itself for the first two) followed by the character.
struct SpriteNumberStyle
{
    std::u16string_view tag;
    std::u16string_view lead; // empty: none
    // Index of the first character that becomes a sprite; it equals the tag's length in each row
    // of the table, so it never exceeds the length of a text that matched.
    size_t from;
    std::u16string_view prefix;
};
// The first match wins. No tag here begins with another one, but a longer tag that extends an
// existing one would have to stand before it. Examples: "dmg120" gives hit, red_1, red_2, red_0;
// "gold::25" gives gold_2, gold_5 without a lead; "miss" alone gives just the lead sprite.
constexpr SpriteNumberStyle kSpriteNumberStyles[] = {
    {u"hp+", u"heal", 3, u"hp+"},          {u"crit:", u"crit", 5, u"crit:"},
    {u"dmg", u"hit", 3, u"red_"},          {u"exp", u"exp", 3, u"blue_"},
    {u"gold::", u"", 6, u"gold_"},         {u"miss", u"miss", 4, u"white_"},
};

tressel::ClassDef<SpriteNumberEntry> s_SpriteNumberEntry(
    kToolkitImage, kToolkitNamespace, "SpriteNumberEntry",
    [](tressel::ClassBuilder<SpriteNumberEntry>& c)
    {
        GrowList<UISprite*>::ListClass();
        c.Field("time", &SpriteNumberEntry::time);
        c.Field("stay", &SpriteNumberEntry::stay);
        c.Field("offset", &SpriteNumberEntry::offset);
        c.Field("sprites", &SpriteNumberEntry::sprites);
        c.Method<&SpriteNumberEntry::get_movementStart>("get_movementStart");
    });

tressel::ClassDef<SpriteNumberText, MovraEngine::MovraBehaviour> s_SpriteNumberText(
    kToolkitImage, kToolkitNamespace, "SpriteNumberText",
    [](tressel::ClassBuilder<SpriteNumberText>& c)
    {
        GrowList<SpriteNumberEntry*>::ListClass();
        c.Constructor<&SpriteNumberText::Ctor>();
        c.Field("sizeFactor", &SpriteNumberText::sizeFactor);
        c.Field("atlas", &SpriteNumberText::atlas);
        c.Field("offsetCurve", &SpriteNumberText::offsetCurve);
        c.Field("alphaCurve", &SpriteNumberText::alphaCurve);
        c.Field("scaleCurve", &SpriteNumberText::scaleCurve);
        c.Field("activeEntries", &SpriteNumberText::activeEntries, tressel::kFieldPrivate);
        c.Field("pooledEntries", &SpriteNumberText::pooledEntries, tressel::kFieldPrivate);
        c.Method<&SpriteNumberText::get_isVisible>("get_isVisible");
        c.Method<&SpriteNumberText::Add>("Add");
        c.Method<&SpriteNumberText::Clear>("Clear");
        c.Method<&SpriteNumberText::Create>("Create", MovraEngine::kPrivateMethod);
        c.Method<&SpriteNumberText::Delete>("Delete", MovraEngine::kPrivateMethod);
        c.Method<&SpriteNumberText::CompareEntries>("CompareEntries", MovraEngine::kPrivateMethod);
        c.Method<&SpriteNumberText::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&SpriteNumberText::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Joins both parts into a new managed string. An empty second part gives a plain copy of the
// first, which is how Add makes the lead sprite's name.
tressel::String* SpriteNumberName(std::u16string_view a, std::u16string_view b)
{
    std::u16string name(a);
    name += b;
    return tressel::NewStringUtf16(name.data(), static_cast<int32_t>(name.size()));
}

UISprite* NewRowSprite(MovraEngine::GameObject* owner)
{
    return UIWidgetTools::CreateChildWidget<UISprite>(owner);
}
} // namespace

void SpriteNumberText::Ctor()
{
    sizeFactor = 1.0f;
    offsetCurve = FloatingTextTiming::TwoKeyCurve(0.0f, 0.0f, 3.0f, 40.0f);
    alphaCurve = FloatingTextTiming::TwoKeyCurve(1.0f, 1.0f, 3.0f, 0.0f);
    scaleCurve = FloatingTextTiming::TwoKeyCurve(0.0f, 0.0f, 0.25f, 1.0f);
    activeEntries = GrowList<SpriteNumberEntry*>::New();
    pooledEntries = GrowList<SpriteNumberEntry*>::New();
}

// Orders ascending by movement start, so the row that starts moving last ends up last in the list;
// equal starts compare as 0.
int32_t SpriteNumberText::CompareEntries(SpriteNumberEntry* a, SpriteNumberEntry* b)
{
    const float x = a->get_movementStart(), y = b->get_movementStart();
    return x < y ? -1 : (x > y ? 1 : 0);
}

void SpriteNumberText::Add(tressel::String* text, float stayDuration)
{
    if (!get_enabled() || text == nullptr || !MovraEngine::Object::op_Implicit(atlas))
        return;
    // A view into the string's own characters, without a copy. An empty text passes the check
    // above but matches no tag, so it ends in the warning.
    const std::u16string_view chars(text->Chars(), static_cast<size_t>(text->length));
    const SpriteNumberStyle* style = nullptr;
    for (const SpriteNumberStyle& s : kSpriteNumberStyles)
        if (chars.substr(0, s.tag.size()) == s.tag)
        {
            style = &s;
            break;
        }
    if (style == nullptr)
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kSpriteNumberUnknownTag));
        return;
    }
    // Names are collected before any sprite is touched because their number decides how long a row
    // Create has to supply.
    GrowList<tressel::String*>* names = GrowList<tressel::String*>::New();
    if (!style->lead.empty())
        names->Add(SpriteNumberName(style->lead, u""));
    for (size_t i = style->from; i < chars.size(); ++i)
        names->Add(SpriteNumberName(style->prefix, chars.substr(i, 1)));

    SpriteNumberEntry* entry = Create(names->count);
    // Create leaves this field alone, so a reused entry still carries the value of its previous
    // use up to here.
    entry->stay = stayDuration;
    int32_t total = 0;
    // Create returned exactly one sprite per name, so the same index serves both lists. A sprite
    // that is no longer alive is skipped but keeps its slot, and the later names still meet their
    // own sprites.
    for (int32_t i = 0; i < entry->sprites->count; ++i)
    {
        UISprite* sprite = entry->sprites->items->Items()[i];
        if (!RectAlive(sprite))
            continue;
        sprite->set_atlas(atlas);
        sprite->set_atlasSpriteName(names->items->Items()[i]);
        if (UISpriteEntry* data = atlas->FindSprite(names->items->Items()[i]))
        {
            // The cast drops the fraction: a width of 25 with a sizeFactor of 1.5 gives 37.
            sprite->set_width(static_cast<int32_t>(static_cast<float>(data->width) * sizeFactor));
            sprite->set_height(static_cast<int32_t>(static_cast<float>(data->height) * sizeFactor));
            total += sprite->get_width();
        }
    }
    // Centres the row on the component. With widths 30, 20 and 20 the total is 70, x starts at -35
    // and the sprites' middles land at -20, 5 and 25. Half a width is added before placing a
    // sprite and half after it, since x is used as the sprite's middle.
    int32_t x = -(total / 2);
    for (int32_t i = 0; i < entry->sprites->count; ++i)
    {
        UISprite* sprite = entry->sprites->items->Items()[i];
        if (!RectAlive(sprite))
            continue;
        const int32_t w = sprite->get_width();
        x += w / 2;
        sprite->get_transformCached()->set_localPosition(Vector3(static_cast<float>(x), 0.0f, 0.0f));
        x += w / 2;
    }
    // Create appended the entry at the end, which need not be its place by movement start. The
    // sort waits until the entry's stay is set.
    activeEntries->Sort([](SpriteNumberEntry* const& a, SpriteNumberEntry* const& b) { return CompareEntries(a, b); });
}

SpriteNumberEntry* SpriteNumberText::Create(int32_t spriteCount)
{
    // A negative count would keep the trimming loop below running on an empty list, down to
    // RemoveAt(-1).
    spriteCount = std::max(spriteCount, 0);
    // The toolkit's clock, the one the per-frame step runs on (see FloatingLabelText).
    const float now = UIRealTimeClock::get_time();
    MovraEngine::GameObject* owner = get_gameObject();
    if (pooledEntries->count == 0)
    {
        auto* entry = static_cast<SpriteNumberEntry*>(tressel::NewObject(tressel::ClassOf<SpriteNumberEntry>()));
        entry->time = now;
        entry->sprites = GrowList<UISprite*>::New();
        for (int32_t i = 0; i < spriteCount; ++i)
        {
            UISprite* sprite = NewRowSprite(owner);
            sprite->set_depth(UIWidgetTools::NextWidgetDepth(owner));
            entry->sprites->Add(sprite);
        }
        activeEntries->Add(entry);
        return entry;
    }
    // A pooled entry keeps its sprites, so the row is only lengthened or shortened to the wanted
    // count instead of being built anew.
    SpriteNumberEntry* entry = pooledEntries->Pop();
    entry->time = now;
    while (entry->sprites->count < spriteCount)
        entry->sprites->Add(NewRowSprite(owner));
    // Surplus sprites leave the row and stay inactive under the game object.
    while (entry->sprites->count > spriteCount)
        entry->sprites->RemoveAt(entry->sprites->count - 1);
    // Delete and Clear switched these sprites off. Doing this after the trimming brings back just
    // the sprites that still belong to the row.
    for (int32_t i = 0; i < entry->sprites->count; ++i)
    {
        UISprite* sprite = entry->sprites->items->Items()[i];
        if (RectAlive(sprite))
            XUITools::SetActiveTree(sprite->get_gameObject(), true);
    }
    entry->offset = 0.0f;
    activeEntries->Add(entry);
    return entry;
}

// Moves one entry from the active list to the pool and switches its sprites off without destroying
// them. The remaining active entries keep their order, so no new sort is needed.
void SpriteNumberText::Delete(SpriteNumberEntry* entry)
{
    activeEntries->Remove(entry);
    pooledEntries->Add(entry);
    for (int32_t i = 0; i < entry->sprites->count; ++i)
    {
        UISprite* sprite = entry->sprites->items->Items()[i];
        if (RectAlive(sprite))
            XUITools::SetActiveTree(sprite->get_gameObject(), false);
    }
}

// Pools the active entries like Delete, but empties the list once at the end: calling Delete here
// would remove items from the list during the forward walk and skip every second one.
void SpriteNumberText::Clear()
{
    for (int32_t e = 0; e < activeEntries->count; ++e)
    {
        SpriteNumberEntry* entry = activeEntries->items->Items()[e];
        pooledEntries->Add(entry);
        for (int32_t i = 0; i < entry->sprites->count; ++i)
        {
            UISprite* sprite = entry->sprites->items->Items()[i];
            if (RectAlive(sprite))
                XUITools::SetActiveTree(sprite->get_gameObject(), false);
        }
    }
    activeEntries->Clear();
}

void SpriteNumberText::Update()
{
    const float now = UIRealTimeClock::get_time();
    // The curves belong to the component, so one end time serves all rows of this frame.
    const float end = FloatingTextTiming::TotalEndTime(offsetCurve, alphaCurve, scaleCurve);
    // Walks backwards because Delete may take out the current entry; that shifts only entries
    // already handled.
    for (int32_t e = activeEntries->count - 1; e >= 0; --e)
    {
        SpriteNumberEntry* entry = activeEntries->items->Items()[e];
        // Offset and alpha run from the movement start, while the scale below runs from the
        // entry's creation time. With a start at 12 and an end of 3, the row is deleted on the
        // first Update after 15.
        const float t = now - entry->get_movementStart();
        entry->offset = FloatingTextTiming::Evaluate(offsetCurve, t);
        const float alpha = FloatingTextTiming::Evaluate(alphaCurve, t);
        // The floor keeps the scale above zero where the curve gives 0, as a transform scaled by
        // zero cannot be inverted.
        const float s = std::max(FloatingTextTiming::Evaluate(scaleCurve, now - entry->time), 0.001f);
        for (int32_t i = 0; i < entry->sprites->count; ++i)
        {
            UISprite* sprite = entry->sprites->items->Items()[i];
            if (!RectAlive(sprite))
                continue;
            sprite->set_alpha(alpha);
            sprite->get_transformCached()->set_localScale(Vector3(s, s, s));
        }
        // Surviving rows are enabled again each frame, which undoes OnDisable once updates resume.
        if (t > end)
            Delete(entry);
        else
            for (int32_t i = 0; i < entry->sprites->count; ++i)
            {
                UISprite* sprite = entry->sprites->items->Items()[i];
                if (RectAlive(sprite))
                    sprite->set_enabled(true);
            }
    }
    // Second pass, after the offsets and scales are current and finished rows are gone. It runs
    // from the latest movement start to the earliest, so older rows are pushed above newer ones.
    float y = 0.0f;
    for (int32_t e = activeEntries->count - 1; e >= 0; --e)
    {
        SpriteNumberEntry* entry = activeEntries->items->Items()[e];
        // A row sits at its own offset unless the rows below already reach higher: with y at 5, an
        // offset of 12 gives 12, while an offset of 3 leaves 5.
        y = std::max(y, entry->offset);
        for (int32_t i = 0; i < entry->sprites->count; ++i)
        {
            UISprite* sprite = entry->sprites->items->Items()[i];
            if (!RectAlive(sprite))
                continue;
            MovraEngine::Transform* t = sprite->get_transformCached();
            // Keeps the x that Add laid out and changes only the height.
            t->set_localPosition(Vector3(t->get_localPosition().x, y, 0.0f));
        }
        // The first sprite stands for the whole row, since the first pass gave its living sprites
        // the same scale. A row without sprites, as from the bare text "gold::", adds no height.
        if (entry->sprites->count > 0 && RectAlive(entry->sprites->items->Items()[0]))
        {
            const float rowScale = entry->sprites->items->Items()[0]->get_transformCached()->get_localScale().y;
            y += MovraEngine::Mathf::Round(rowScale * sizeFactor);
        }
    }
}

// Hides the sprites but leaves the entries active with their start times, so after re-enabling,
// Update either shows a row again or deletes it if its time has passed.
void SpriteNumberText::OnDisable()
{
    for (int32_t e = activeEntries->count - 1; e >= 0; --e)
    {
        SpriteNumberEntry* entry = activeEntries->items->Items()[e];
        for (int32_t i = 0; i < entry->sprites->count; ++i)
        {
            UISprite* sprite = entry->sprites->items->Items()[i];
            if (RectAlive(sprite))
                sprite->set_enabled(false);
        }
    }
}
} // namespace XUI
