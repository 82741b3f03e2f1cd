/*
 * Shows short-lived labels that move, fade and scale along three curves. Add either folds a number
 * into a recent entry of the same sign or gets an entry from Create, which takes one from the pool
 * before it makes a new label. Update drives the active entries from the toolkit's clock and hands
 * finished ones to Delete, which switches the label off and pools the entry. The active list is
 * kept sorted by movement start, and Update walks it from the latest to the earliest.
 */
#include "game/ui-glue/hud/FloatingLabelText.h"

#include <algorithm>
#include <string>

#include "game/ui-glue/hud/FloatingTextTiming.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
namespace
{
using MovraEngine::Color;
using MovraEngine::Vector3;

tressel::ClassDef<FloatingLabelEntry> s_FloatingLabelEntry(
    kToolkitImage, kToolkitNamespace, "FloatingLabelEntry",
    [](tressel::ClassBuilder<FloatingLabelEntry>& c)
    {
        c.Field("time", &FloatingLabelEntry::time);
        c.Field("stay", &FloatingLabelEntry::stay);
        c.Field("offset", &FloatingLabelEntry::offset);
        c.Field("value", &FloatingLabelEntry::value);
        c.Field("label", &FloatingLabelEntry::label);
        c.Method<&FloatingLabelEntry::get_movementStart>("get_movementStart");
    });

tressel::ClassDef<FloatingLabelText, MovraEngine::MovraBehaviour> s_FloatingLabelText(
    kToolkitImage, kToolkitNamespace, "FloatingLabelText",
    [](tressel::ClassBuilder<FloatingLabelText>& c)
    {
        GrowList<FloatingLabelEntry*>::ListClass();
        c.Constructor<&FloatingLabelText::Ctor>();
        c.Field("legacyFont", &FloatingLabelText::legacyFont);
        c.Field("bitmapFont", &FloatingLabelText::bitmapFont);
        c.Field("engineFont", &FloatingLabelText::engineFont);
        c.Field("fontSize", &FloatingLabelText::fontSize);
        c.Field("fontStyle", &FloatingLabelText::fontStyle);
        c.Field("useGradient", &FloatingLabelText::useGradient);
        c.Field("gradientTopColor", &FloatingLabelText::gradientTopColor);
        c.Field("gradientBottomColor", &FloatingLabelText::gradientBottomColor);
        c.Field("effectKind", &FloatingLabelText::effectKind);
        c.Field("effectColor", &FloatingLabelText::effectColor);
        c.Field("offsetCurve", &FloatingLabelText::offsetCurve);
        c.Field("alphaCurve", &FloatingLabelText::alphaCurve);
        c.Field("scaleCurve", &FloatingLabelText::scaleCurve);
        c.Field("activeEntries", &FloatingLabelText::activeEntries, tressel::kFieldPrivate);
        c.Field("pooledEntries", &FloatingLabelText::pooledEntries, tressel::kFieldPrivate);
        c.Field("counter", &FloatingLabelText::counter, tressel::kFieldPrivate);
        c.Field("useDynamicFont", &FloatingLabelText::useDynamicFont, tressel::kFieldPrivate);
        c.Method<&FloatingLabelText::get_isVisible>("get_isVisible");
        c.Method<&FloatingLabelText::get_font>("get_font");
        c.Method<&FloatingLabelText::set_font>("set_font");
        c.Method<&FloatingLabelText::Add>("Add");
        c.Method<&FloatingLabelText::Clear>("Clear");
        c.Method<&FloatingLabelText::Create>("Create", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::Delete>("Delete", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::CompareEntries>("CompareEntries", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::OnValidate>("OnValidate", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&FloatingLabelText::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Negative numbers bring their own minus sign, the others get the prefix. The sign is taken before
// rounding: -3.6 gives "-4", 12.4 gives the prefix and "12", and -0.3 gives "0" without a prefix.
tressel::String* FloatingNumberText(float value)
{
    const int32_t rounded = MovraEngine::Mathf::RoundToInt(value);
    const std::string digits = std::to_string(rounded);
    return tressel::NewString((value < 0.0f ? digits : kFloatingPositivePrefix + digits).c_str());
}

tressel::String* FloatingObjectText(tressel::Object* value) { return MovraEngine::ObjectToString(value); }
} // namespace

void FloatingLabelText::Ctor()
{
    fontSize = 20;
    gradientTopColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    gradientBottomColor = Color(0.7f, 0.7f, 0.7f, 1.0f);
    effectColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    // The arguments are two pairs of time and value: the offset goes from 0 to 40 in three
    // seconds, alpha falls from 1 at second 1 to 0 at second 3, and the scale grows from 0 to 1 in
    // a quarter of a second.
    offsetCurve = FloatingTextTiming::TwoKeyCurve(0.0f, 0.0f, 3.0f, 40.0f);
    alphaCurve = FloatingTextTiming::TwoKeyCurve(1.0f, 1.0f, 3.0f, 0.0f);
    scaleCurve = FloatingTextTiming::TwoKeyCurve(0.0f, 0.0f, 0.25f, 1.0f);
    activeEntries = GrowList<FloatingLabelEntry*>::New();
    pooledEntries = GrowList<FloatingLabelEntry*>::New();
}

// A live engine font wins over a live bitmap font, and both over the legacy one, which is returned
// untested and may be null.
MovraEngine::Object* FloatingLabelText::get_font()
{
    if (MovraEngine::Object::op_Implicit(engineFont))
        return engineFont;
    if (MovraEngine::Object::op_Implicit(bitmapFont))
        return static_cast<MovraEngine::Object*>(bitmapFont);
    return static_cast<MovraEngine::Object*>(legacyFont);
}

void FloatingLabelText::set_font(MovraEngine::Object* value)
{
    if (value == nullptr)
        return;
    // Setting one kind clears the other two, so get_font cannot pick a stale font that ranks
    // higher. Null and objects of other types are ignored and leave the current font in place.
    if (tressel::ObjectClass(value) == tressel::ClassOf<MovraEngine::Font>())
    {
        engineFont = static_cast<MovraEngine::Font*>(value);
        bitmapFont = nullptr;
        legacyFont = nullptr;
    }
    else if (tressel::IsInstanceOf(value, tressel::ClassOf<UIFont>()))
    {
        bitmapFont = static_cast<UIFont*>(value);
        engineFont = nullptr;
        legacyFont = nullptr;
    }
}

int32_t FloatingLabelText::CompareEntries(FloatingLabelEntry* a, FloatingLabelEntry* b)
{
    const float x = a->get_movementStart(), y = b->get_movementStart();
    return x < y ? -1 : (x > y ? 1 : 0);
}

void FloatingLabelText::Add(tressel::Object* value, Color color, float stayDuration)
{
    if (!get_enabled() || value == nullptr)
        return;
    // The toolkit's clock, the one the per-frame step runs on: with a fixed capture rate
    // the engine's real time runs apart from it.
    const float now = UIRealTimeClock::get_time();
    tressel::Class* klass = tressel::ObjectClass(value);
    const bool numeric = klass == tressel::ClassOf<float>() || klass == tressel::ClassOf<int32_t>();
    float v = 0.0f;
    if (klass == tressel::ClassOf<float>())
        v = *static_cast<float*>(tressel::Unbox(value));
    else if (klass == tressel::ClassOf<int32_t>())
        v = static_cast<float>(*static_cast<int32_t*>(tressel::Unbox(value)));
    if (numeric && v == 0.0f)
        return;

    // Folds the number into the latest fitting entry instead of adding a label. With +5 added at
    // 10.0, a +3 at 10.6 turns that label into 8, while a +2 at 11.5 finds the entry more than a
    // second old and gets its own. The entry keeps its time, colour and stay, so merging does not
    // restart the animation.
    if (numeric)
        for (int32_t i = activeEntries->count - 1; i >= 0; --i)
        {
            FloatingLabelEntry* entry = activeEntries->items->Items()[i];
            // A value of zero marks an entry made from a non-numeric object, because zero numbers
            // were turned away above.
            if (entry->time + 1.0f < now || entry->value == 0.0f)
                continue;
            if ((v < 0.0f && entry->value < 0.0f) || (v > 0.0f && entry->value > 0.0f))
            {
                entry->value += v;
                if (RectAlive(entry->label))
                    entry->label->set_text(FloatingNumberText(entry->value));
                return;
            }
        }

    FloatingLabelEntry* entry = Create();
    entry->stay = stayDuration;
    entry->value = v;
    if (RectAlive(entry->label))
    {
        entry->label->set_color(color);
        // Keeps the label unseen until Update sets its alpha from the curve.
        entry->label->set_alpha(0.0f);
        entry->label->set_text(numeric ? FloatingNumberText(v) : FloatingObjectText(value));
    }
    // Create appended the entry at the end, so the order by movement start has to be restored for
    // Update's walk.
    activeEntries->Sort([](FloatingLabelEntry* const& a, FloatingLabelEntry* const& b) { return CompareEntries(a, b); });
}

FloatingLabelEntry* FloatingLabelText::Create()
{
    const float now = UIRealTimeClock::get_time();
    if (pooledEntries->count == 0)
    {
        auto* entry = static_cast<FloatingLabelEntry*>(tressel::NewObject(tressel::ClassOf<FloatingLabelEntry>()));
        entry->time = now;
        UILabel* label = UIWidgetTools::CreateChildWidget<UILabel>(get_gameObject());
        label->get_gameObject()->set_name(tressel::NewString(std::to_string(counter).c_str()));
        // Font, gradient and effect settings are applied when a label is made. Pooled labels keep
        // what they were given, so later changes to these fields do not reach them.
        label->SetAnyFont(get_font());
        label->set_fontSize(fontSize);
        label->set_fontStyle(fontStyle);
        label->set_applyGradient(useGradient);
        label->set_gradientTop(gradientTopColor);
        label->set_gradientBottom(gradientBottomColor);
        label->set_effectStyle(effectKind);
        label->set_effectColor(effectColor);
        label->set_overflowMethod(UILabel::GrowBoth);
        label->get_transformCached()->set_localScale(Vector3(0.001f, 0.001f, 0.001f));
        entry->label = label;
        activeEntries->Add(entry);
        ++counter;
        return entry;
    }
    FloatingLabelEntry* entry = pooledEntries->Pop();
    entry->time = now;
    if (RectAlive(entry->label))
    {
        entry->label->set_depth(UIWidgetTools::NextWidgetDepth(get_gameObject()));
        XUITools::SetActiveTree(entry->label->get_gameObject(), true);
    }
    // A pooled entry still carries the offset of its last run. Add overwrites its stay and value,
    // so those need no reset here.
    entry->offset = 0.0f;
    activeEntries->Add(entry);
    return entry;
}

void FloatingLabelText::Delete(FloatingLabelEntry* entry)
{
    activeEntries->Remove(entry);
    pooledEntries->Add(entry);
    if (RectAlive(entry->label))
        XUITools::SetActiveTree(entry->label->get_gameObject(), false);
}

// Pools the entries first and empties the list once at the end. Calling Delete in this forward
// loop would shift the list under the index and skip entries.
void FloatingLabelText::Clear()
{
    for (int32_t i = 0; i < activeEntries->count; ++i)
    {
        FloatingLabelEntry* entry = activeEntries->items->Items()[i];
        pooledEntries->Add(entry);
        if (RectAlive(entry->label))
            XUITools::SetActiveTree(entry->label->get_gameObject(), false);
    }
    activeEntries->Clear();
}

void FloatingLabelText::Update()
{
    const float now = UIRealTimeClock::get_time();
    const float end = FloatingTextTiming::TotalEndTime(offsetCurve, alphaCurve, scaleCurve);
    // Runs backwards because Delete removes the current entry, which shifts just the ones already
    // visited.
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        FloatingLabelEntry* entry = activeEntries->items->Items()[i];
        const float t = now - entry->get_movementStart();
        entry->offset = FloatingTextTiming::Evaluate(offsetCurve, t);
        // A label destroyed from outside stays until the next disable drops its entry.
        const bool alive = RectAlive(entry->label);
        if (alive)
        {
            entry->label->set_alpha(FloatingTextTiming::Evaluate(alphaCurve, t));
            // The scale runs from the entry's creation while offset and alpha run from its
            // movement start, so a label can grow in before it moves. The floor keeps the scale
            // from reaching zero.
            const float s = std::max(FloatingTextTiming::Evaluate(scaleCurve, now - entry->time), 0.001f);
            entry->label->get_transformCached()->set_localScale(Vector3(s, s, s));
        }
        // Labels are enabled again here because OnDisable switches them off without dropping their
        // entries.
        if (t > end)
            Delete(entry);
        else if (alive)
            entry->label->set_enabled(true);
    }
    // Carries the greatest height seen so far from later to earlier entries, so an earlier label
    // is not placed below a later one. Offsets of 2, 1.5 and 4, latest first, give heights of 20,
    // 20 and 40.
    float y = 0.0f;
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        FloatingLabelEntry* entry = activeEntries->items->Items()[i];
        y = std::max(y, 10.0f * entry->offset);
        if (RectAlive(entry->label))
            entry->label->get_transformCached()->set_localPosition(Vector3(0.0f, y, 0.0f));
    }
}

// Hides the labels but leaves their entries active. The clock is not stopped for them, so after a
// long pause the first Update sends expired entries to the pool. The loop runs backwards because
// of RemoveAt.
void FloatingLabelText::OnDisable()
{
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        FloatingLabelEntry* entry = activeEntries->items->Items()[i];
        if (RectAlive(entry->label))
            entry->label->set_enabled(false);
        else
            activeEntries->RemoveAt(i);
    }
}

// A legacy font backed by an engine font is unpacked into engineFont and its style; otherwise it
// moves to bitmapFont, unless a live one is already there. The field is cleared in both cases, so
// a second call returns at the first test.
void FloatingLabelText::MigrateLegacyFont()
{
    if (!MovraEngine::Object::op_Implicit(static_cast<MovraEngine::Object*>(legacyFont)))
        return;
    if (legacyFont->get_usesEngineFont())
    {
        engineFont = legacyFont->get_engineFontSource();
        fontStyle = legacyFont->get_engineFontStyle();
        useDynamicFont = true;
    }
    else if (!MovraEngine::Object::op_Implicit(static_cast<MovraEngine::Object*>(bitmapFont)))
    {
        bitmapFont = legacyFont;
        useDynamicFont = false;
    }
    legacyFont = nullptr;
}

// Leaves at most one of the two fonts set. When both are present, the kind not in use wins: with
// useDynamicFont false the engine font replaces the bitmap font, with true the bitmap font is
// taken. A bitmap font backed by an engine font is unpacked into that font, its style and its
// size.
void FloatingLabelText::OnValidate()
{
    UIFont* rememberedBitmap = MovraEngine::Object::op_Implicit(static_cast<MovraEngine::Object*>(bitmapFont))
                                   ? bitmapFont
                                   : nullptr;
    MovraEngine::Font* rememberedEngine = MovraEngine::Object::op_Implicit(engineFont) ? engineFont : nullptr;
    bitmapFont = nullptr;
    engineFont = nullptr;
    if (rememberedEngine != nullptr && (rememberedBitmap == nullptr || !useDynamicFont))
        engineFont = rememberedEngine;
    else if (rememberedBitmap == nullptr)
    {
    }
    else if (!rememberedBitmap->get_usesEngineFont())
    {
        bitmapFont = rememberedBitmap;
        useDynamicFont = false;
        // Returns early because the end of the method sets useDynamicFont to true, which also
        // happens when no font is set.
        return;
    }
    else
    {
        engineFont = rememberedBitmap->get_engineFontSource();
        fontStyle = rememberedBitmap->get_engineFontStyle();
        fontSize = rememberedBitmap->get_defaultSize();
    }
    useDynamicFont = true;
}
} // namespace XUI
