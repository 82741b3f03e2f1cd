/*
 * Shows texts as pooled child labels that move, scale and fade during a set lifetime. A show call
 * takes an entry from the pool or creates one, gives its label a font, stores the motion settings
 * and sets the text at alpha 0; Update then drives the active entries by their age and returns
 * expired ones to the pool. Fonts come from a registry shared by all instances, filled when
 * asynchronous loads complete, or are built on the label's object from a text descriptor, which
 * the parser at the end turns into a glyph table.
 */
#include "game/ui-glue/hud/PopupText.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game/app/services/AppServices.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/ui-glue/hud/FloatingTextTiming.h"
#include "game/ui-toolkit/TextBytesReader.h"
#include "game/ui-toolkit/TextFontData.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
// Parts of a page's file name that are not part of the atlas sprite's name.
constexpr std::u16string_view kPageNameStrips[] = {u"\"", u".png", u".tga"};

// Takes what follows the first equals sign: "width=32" gives "32" and "a=b=c" gives "b=c". A token
// without one gives an empty view, which DescriptorInt reads as 0.
std::u16string_view DescriptorValueText(std::u16string_view token)
{
    const size_t at = token.find(u'=');
    return at == std::u16string_view::npos ? std::u16string_view() : token.substr(at + 1);
}

bool DescriptorSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A decimal 32-bit integer with optional surrounding white space and sign; 0 otherwise
// (also on overflow).
int32_t DescriptorInt(std::u16string_view text)
{
    size_t i = 0, end = text.size();
    while (i < end && DescriptorSpace(text[i]))
        ++i;
    while (end > i && DescriptorSpace(text[end - 1]))
        --end;
    bool negative = false;
    // At most one sign is taken: "-12" gives -12, while "+-12" stops at the second sign and gives
    // 0.
    if (i < end && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == end)
        return 0;
    int64_t value = 0;
    for (; i < end; ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        value = value * 10 + (text[i] - u'0');
        // Ends the loop long before the 64-bit value could overflow. The bound is one above
        // INT32_MAX because 2147483648 is still valid after a minus sign; without the sign, the
        // final range check turns it into 0.
        if (value > int64_t(INT32_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

// Splits at spaces and drops empty pieces, so a run of spaces does not shift the positions by
// which LoadFontDescriptor picks its values: "char  id=65   x=2" gives three tokens. The views
// point into the text behind line, which must outlive them.
std::vector<std::u16string_view> DescriptorTokens(std::u16string_view line)
{
    std::vector<std::u16string_view> tokens;
    size_t start = 0;
    while (start <= line.size())
    {
        size_t at = line.find(u' ', start);
        if (at == std::u16string_view::npos)
            at = line.size();
        if (at > start)
            tokens.push_back(line.substr(start, at - start));
        // After the last piece, at equals the line's size, so start moves past it and the loop
        // ends.
        start = at + 1;
    }
    return tokens;
}

tressel::String* DescriptorString(std::u16string_view text)
{
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

std::string DescriptorUtf8(std::u16string_view text) { return tressel::StringToUtf8(DescriptorString(text)); }

void DescriptorError(const std::string& message) { MovraEngine::Debug::LogError(tressel::NewString(message.c_str())); }

// The count includes the tag, so a line holding just "char" is reported with 1.
void ReportShortLine(const char* text, size_t count, std::u16string_view line)
{
    DescriptorError(text + std::to_string(count) + kDescriptorShortTail + DescriptorUtf8(line));
}

// The index must be below tokens.size(); callers check the count first.
int32_t TokenInt(const std::vector<std::u16string_view>& tokens, size_t i)
{
    return DescriptorInt(DescriptorValueText(tokens[i]));
}

// The shared font registry: keys beside their fonts, in registration order.
GrowList<tressel::String*>* g_PopupFontKeys = nullptr;
// Index i here belongs to index i in g_PopupFontKeys, so the two lists are created together and
// must be added to together.
GrowList<UIFont*>* g_PopupFonts = nullptr;

// Gives -1 for a null key and for a registry that does not exist yet, which is why
// FindRegisteredFont can use g_PopupFonts without a null check once the index is 0 or more.
int32_t PopupFontIndex(tressel::String* key)
{
    if (key == nullptr || g_PopupFontKeys == nullptr)
        return -1;
    for (int32_t i = 0; i < g_PopupFontKeys->count; ++i)
        if (GrowListItemEquals(g_PopupFontKeys->items->Items()[i], key))
            return i;
    return -1;
}

void PopupWarning(const std::string& text) { MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str())); }

tressel::ClassDef<PopupFinishedHandler, tressel::MulticastDelegate> s_PopupFinishedHandler(kToolkitImage,
                                                                                            kToolkitNamespace,
                                                                                            "PopupFinishedHandler");

tressel::ClassDef<PopupTextEntry> s_PopupTextEntry(kToolkitImage, kToolkitNamespace, "PopupTextEntry",
                                                   [](tressel::ClassBuilder<PopupTextEntry>& c)
                                                   {
                                                       c.Field("time", &PopupTextEntry::time);
                                                       c.Field("motionOffset", &PopupTextEntry::motionOffset);
                                                       c.Field("label", &PopupTextEntry::label);
                                                       c.Field("lifetime", &PopupTextEntry::lifetime);
                                                       c.Field("horizontalSpeed", &PopupTextEntry::horizontalSpeed);
                                                       c.Field("verticalSpeed", &PopupTextEntry::verticalSpeed);
                                                       c.Field("spare", &PopupTextEntry::spare);
                                                       c.Field("gravity", &PopupTextEntry::gravity);
                                                       c.Field("freeFloating", &PopupTextEntry::freeFloating);
                                                       c.Field("alphaCurve", &PopupTextEntry::alphaCurve);
                                                       c.Field("scaleCurve", &PopupTextEntry::scaleCurve);
                                                       c.Field("onFinished", &PopupTextEntry::onFinished);
                                                   });

tressel::ClassDef<FontLoadRequest> s_FontLoadRequest(kToolkitImage, kToolkitNamespace, "FontLoadRequest",
                                                     [](tressel::ClassBuilder<FontLoadRequest>& c)
                                                     {
                                                         c.Field("path", &FontLoadRequest::path);
                                                         c.Field("key", &FontLoadRequest::key);
                                                         c.Method<&FontLoadRequest::OnLoaded>("OnLoaded");
                                                     });

tressel::ClassDef<PopupText, MovraEngine::MovraBehaviour> s_PopupText(
    kToolkitImage, kToolkitNamespace, "PopupText",
    [](tressel::ClassBuilder<PopupText>& c)
    {
        GrowList<PopupTextEntry*>::ListClass();
        c.Constructor<&PopupText::Ctor>();
        c.Field("activeEntries", &PopupText::activeEntries, tressel::kFieldPrivate);
        c.Field("pooledEntries", &PopupText::pooledEntries, tressel::kFieldPrivate);
        c.Field("counter", &PopupText::counter, tressel::kFieldPrivate);
        c.StaticField("fontRoot", &PopupText::fontRoot, tressel::kFieldPrivate);
        c.Method<&PopupText::get_isVisible>("get_isVisible");
        c.Method<&PopupText::RegisterFont>("RegisterFont");
        c.Method<&PopupText::ShowWithRegisteredFont>("ShowWithRegisteredFont");
        c.Method<&PopupText::ShowWithDescriptorFont>("ShowWithDescriptorFont");
        c.Method<&PopupText::CreateWithRegisteredFont>("CreateWithRegisteredFont");
        c.Method<&PopupText::CreateWithDescriptorFont>("CreateWithDescriptorFont");
        c.Method<&PopupText::Delete>("Delete");
        c.Method<&PopupText::Clear>("Clear");
        c.Method<&PopupText::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&PopupText::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&PopupText::LoadFontDescriptor>("LoadFontDescriptor");
        c.Method<&PopupText::GetValueText>("GetValueText");
        c.Method<&PopupText::GetValueInt>("GetValueInt");
    });
} // namespace

MovraEngine::GameObject* PopupText::fontRoot = nullptr;

PopupTextEntry* PopupTextEntry::New()
{
    auto* entry = static_cast<PopupTextEntry*>(tressel::NewObject(tressel::ClassOf<PopupTextEntry>()));
    entry->freeFloating = true;
    // Default curves, evaluated by Update with the seconds since the popup appeared: alpha goes
    // from 1 at 0.5 s to 0 at 1 s, and scale grows from a tenth to full size within the first
    // quarter second.
    entry->alphaCurve = FloatingTextTiming::TwoKeyCurve(0.5f, 1.0f, 1.0f, 0.0f);
    entry->scaleCurve = FloatingTextTiming::TwoKeyCurve(0.0f, 0.1f, 0.25f, 1.0f);
    return entry;
}

// Completes a registration: clones the loaded prefab under the shared root, takes the UIFont on
// the clone and adds it to the registry under the key. Until this has run, lookups of the key find
// nothing. The early returns leave the registry as it was.
void FontLoadRequest::OnLoaded(tressel::Object* asset)
{
    const std::string keyText = key != nullptr ? tressel::StringToUtf8(key) : std::string();
    auto* prefab = static_cast<MovraEngine::Object*>(asset);
    if (asset == nullptr || !MovraEngine::Object::op_Implicit(prefab))
    {
        PopupWarning(kPopupFontMissing + keyText);
        return;
    }
    auto* copy = MovraEngine::AsInstance<MovraEngine::GameObject>(MovraEngine::Object::Instantiate(prefab));
    if (copy == nullptr)
        return;
    // The root is made on first use and made again if it has been destroyed since, because the
    // clone needs a live parent.
    if (!MovraEngine::Object::op_Implicit(PopupText::fontRoot))
        PopupText::fontRoot = MovraEngine::GameObject::New(kPopupFontRootName);
    copy->get_transform()->SetParent(PopupText::fontRoot->get_transform());
    UIFont* font = copy->GetComponent<UIFont>();
    if (!MovraEngine::Object::op_Implicit(font))
    {
        PopupWarning(kPopupFontNoBitmapFont + (path != nullptr ? tressel::StringToUtf8(path) : std::string()) +
                     kPopupFontNoBitmapFontTail);
        return;
    }
    // The first font registered under a key stays; a later one is reported and not entered.
    if (PopupFontIndex(key) >= 0)
    {
        PopupWarning(kPopupFontDuplicate + keyText + kPopupFontDuplicateTail);
        return;
    }
    if (g_PopupFontKeys == nullptr)
    {
        g_PopupFontKeys = GrowList<tressel::String*>::New();
        g_PopupFonts = GrowList<UIFont*>::New();
    }
    g_PopupFontKeys->Add(key);
    g_PopupFonts->Add(font);
}

// Starts the load and hands the rest to FontLoadRequest::OnLoaded, so the key cannot be relied on
// when this returns. A null key or path is refused before a request or a handle is created.
void PopupText::RegisterFont(tressel::String* key, tressel::String* path)
{
    tressel::CheckNotNull(key);
    tressel::CheckNotNull(path);
    auto* request = static_cast<FontLoadRequest*>(tressel::NewObject(tressel::ClassOf<FontLoadRequest>()));
    request->key = key;
    request->path = path;
    // The request stays alive in a handle until the loader delivers.
    const tressel::GCHandle handle = tressel::NewGCHandle(request);
    Game::AssetLoader::LoadAsyncWithTarget(
        tressel::StringToUtf8(path), false, false,
        [handle](void* asset)
        {
            // The target is read before the handle is freed, since the handle is what keeps the
            // request reachable. It is freed whether or not an asset came, so the loader must run
            // this callback once per request.
            auto* pending = static_cast<FontLoadRequest*>(tressel::GCHandleTarget(handle));
            tressel::FreeGCHandle(handle);
            // A failed load is passed on as null, so that OnLoaded can report it with the key.
            tressel::Object* loaded = asset != nullptr ? Game::GameLibHooks::Assets().toManaged(asset) : nullptr;
            if (pending != nullptr)
                pending->OnLoaded(loaded);
        });
}

UIFont* PopupText::FindRegisteredFont(tressel::String* key)
{
    const int32_t at = PopupFontIndex(key);
    return at >= 0 ? g_PopupFonts->items->Items()[at] : nullptr;
}

void PopupText::Ctor()
{
    activeEntries = GrowList<PopupTextEntry*>::New();
    pooledEntries = GrowList<PopupTextEntry*>::New();
}

// Gives an entry stamped with the current time but not yet listed in activeEntries; the caller
// must pass it to StoreSettings, along with created, or it is in neither list.
PopupTextEntry* PopupText::TakeEntry(int32_t fontSize, bool& created)
{
    // The toolkit's clock, the one the per-frame step runs on (see FloatingLabelText).
    const float now = UIRealTimeClock::get_time();
    created = pooledEntries->count == 0;
    PopupTextEntry* entry;
    if (created)
    {
        entry = PopupTextEntry::New();
        entry->time = now;
        UILabel* label = UIWidgetTools::CreateChildWidget<UILabel>(get_gameObject());
        // The object is named after the running number of the label, "0" for the first.
        // StoreSettings raises counter afterwards, and just for created entries, so reused labels
        // keep their names.
        label->get_gameObject()->set_name(tressel::NewString(std::to_string(counter).c_str()));
        label->set_fontSize(fontSize);
        label->set_overflowMethod(UILabel::GrowBoth);
        entry->label = label;
        return entry;
    }
    entry = pooledEntries->Pop();
    entry->time = now;
    // A label can be destroyed while its entry waits in the pool. The entry is handed out all the
    // same, and later steps test the label again before they touch it.
    if (RectAlive(entry->label))
    {
        // A reused label gets a new depth, and its tree has to be switched on again because Delete
        // and Clear switch it off.
        entry->label->set_depth(UIWidgetTools::NextWidgetDepth(get_gameObject()));
        XUITools::SetActiveTree(entry->label->get_gameObject(), true);
        entry->label->set_fontSize(fontSize);
    }
    return entry;
}

void PopupText::StoreSettings(PopupTextEntry* entry, bool created, bool gravity, bool freeFloating,
                              MovraEngine::AnimationCurve* alphaCurve, MovraEngine::AnimationCurve* scaleCurve,
                              float lifetime, float horizontalSpeed, float verticalSpeed, float spare)
{
    entry->lifetime = lifetime;
    entry->horizontalSpeed = horizontalSpeed;
    entry->verticalSpeed = verticalSpeed;
    entry->spare = spare;
    entry->gravity = gravity;
    entry->freeFloating = freeFloating;
    // A null curve keeps the one the entry already has, which for a new entry is the default from
    // New.
    if (alphaCurve != nullptr)
        entry->alphaCurve = alphaCurve;
    if (scaleCurve != nullptr)
        entry->scaleCurve = scaleCurve;
    if (created)
    {
        // Starts a new label at the same tiny size that Update uses as its floor, so it does not
        // appear at full size before the first step.
        if (RectAlive(entry->label))
            entry->label->get_transformCached()->set_localScale(MovraEngine::Vector3(0.001f, 0.001f, 0.001f));
        ++counter;
    }
    // Adding at the end keeps the list in order of appearance, which Update uses to stack the
    // newest popup lowest.
    activeEntries->Add(entry);
}

PopupTextEntry* PopupText::CreateWithRegisteredFont(tressel::String* fontKey, int32_t fontSize, bool gravity,
                                                    bool freeFloating, MovraEngine::AnimationCurve* alphaCurve,
                                                    MovraEngine::AnimationCurve* scaleCurve, float lifetime,
                                                    float horizontalSpeed, float verticalSpeed, float spare)
{
    bool created = false;
    PopupTextEntry* entry = TakeEntry(fontSize, created);
    UIFont* font = FindRegisteredFont(fontKey);
    // An unknown key is no error: the popup goes ahead with whatever font its label has.
    if (font != nullptr && RectAlive(entry->label))
        entry->label->SetAnyFont(font);
    StoreSettings(entry, created, gravity, freeFloating, alphaCurve, scaleCurve, lifetime, horizontalSpeed,
                  verticalSpeed, spare);
    return entry;
}

PopupTextEntry* PopupText::CreateWithDescriptorFont(MovraEngine::Material* material, tressel::String* spriteName,
                                                    MovraEngine::TextAsset* descriptor, int32_t fontSize, bool gravity,
                                                    bool freeFloating, MovraEngine::AnimationCurve* alphaCurve,
                                                    MovraEngine::AnimationCurve* scaleCurve, float lifetime,
                                                    float horizontalSpeed, float verticalSpeed, float spare)
{
    // Checked before TakeEntry, so a null descriptor cannot leave an entry taken from the pool and
    // listed nowhere.
    tressel::CheckNotNull(descriptor);
    bool created = false;
    PopupTextEntry* entry = TakeEntry(fontSize, created);
    if (RectAlive(entry->label))
    {
        MovraEngine::GameObject* owner = entry->label->get_gameObject();
        // The font component sits on the label's own object, so a reused label may bring the one
        // from its last use. A label just created is not searched.
        UIFont* font = created ? nullptr : owner->GetComponent<UIFont>();
        const bool fresh = !MovraEngine::Object::op_Implicit(font);
        if (fresh)
            font = owner->AddComponent<UIFont>();
        // Parsing is skipped when the reused font already has this material and sprite name. The
        // descriptor is not compared, so those two have to identify it.
        if (fresh || font->get_material() != material || !GrowListItemEquals(font->get_spriteName(), spriteName))
        {
            font->set_material(material);
            font->set_spriteName(spriteName);
            LoadFontDescriptor(font->get_glyphTable(), descriptor->get_bytes());
            // Comes after the glyph table is filled, so that the refresh works with the new
            // glyphs.
            font->RefreshUsers();
        }
        entry->label->SetAnyFont(font);
    }
    StoreSettings(entry, created, gravity, freeFloating, alphaCurve, scaleCurve, lifetime, horizontalSpeed,
                  verticalSpeed, spare);
    return entry;
}

// Expects an entry that a Create method has just prepared. The handler is overwritten even with
// null; otherwise a reused entry would call the one from its previous use.
void PopupText::ShowEntry(PopupTextEntry* entry, tressel::String* text, PopupFinishedHandler* onFinished)
{
    entry->onFinished = onFinished;
    if (!RectAlive(entry->label))
        return;
    entry->label->set_color(MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Keeps the text unseen until the first Update takes the alpha from the curve.
    entry->label->set_alpha(0.0f);
    entry->label->set_text(text);
}

void PopupText::ShowWithRegisteredFont(tressel::String* text, tressel::String* fontKey, int32_t fontSize, bool gravity,
                                       bool freeFloating, float lifetime, float horizontalSpeed, float verticalSpeed,
                                       float spare)
{
    // While the component is disabled nothing is taken or shown, as there would be no per-frame
    // step to move or end the popup.
    if (!get_enabled())
        return;
    PopupTextEntry* entry = CreateWithRegisteredFont(fontKey, fontSize, gravity, freeFloating, nullptr, nullptr,
                                                     lifetime, horizontalSpeed, verticalSpeed, spare);
    ShowEntry(entry, text, nullptr);
}

void PopupText::ShowWithDescriptorFont(tressel::String* text, MovraEngine::Material* material,
                                       tressel::String* spriteName, MovraEngine::TextAsset* descriptor,
                                       int32_t fontSize, bool gravity, bool freeFloating, float lifetime,
                                       float horizontalSpeed, float verticalSpeed, float spare,
                                       MovraEngine::AnimationCurve* alphaCurve,
                                       MovraEngine::AnimationCurve* scaleCurve, PopupFinishedHandler* onFinished)
{
    // Without a descriptor there is no font to build: nothing is shown or taken from the pool.
    if (!get_enabled() || !MovraEngine::Object::op_Implicit(descriptor))
        return;
    PopupTextEntry* entry = CreateWithDescriptorFont(material, spriteName, descriptor, fontSize, gravity, freeFloating,
                                                     alphaCurve, scaleCurve, lifetime, horizontalSpeed, verticalSpeed,
                                                     spare);
    ShowEntry(entry, text, onFinished);
}

// Keeps the label's object, switched off, for TakeEntry. The entry must be active: it is added to
// the pool unconditionally, so deleting it twice would let two popups share one label.
void PopupText::Delete(PopupTextEntry* entry)
{
    activeEntries->Remove(entry);
    pooledEntries->Add(entry);
    if (RectAlive(entry->label))
        XUITools::SetActiveTree(entry->label->get_gameObject(), false);
}

// Pools the active entries without calling their finished handlers. The list is emptied after the
// loop, so the indices stay valid while it runs.
void PopupText::Clear()
{
    for (int32_t i = 0; i < activeEntries->count; ++i)
    {
        PopupTextEntry* entry = activeEntries->items->Items()[i];
        pooledEntries->Add(entry);
        if (RectAlive(entry->label))
            XUITools::SetActiveTree(entry->label->get_gameObject(), false);
    }
    activeEntries->Clear();
}

// Works in two passes: the first ages the entries and removes expired ones, the second positions
// those that remain, so a gap in the stack closes in the same step.
void PopupText::Update()
{
    const float now = UIRealTimeClock::get_time();
    // Runs from the end because Delete takes the entry out of the list; going forward, the entry
    // after a deleted one would be skipped.
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        PopupTextEntry* entry = activeEntries->items->Items()[i];
        const float t = now - entry->time;
        float y = entry->verticalSpeed * t;
        // Gravity subtracts 100 times t squared: with a vertical speed of 200, y is 100 - 25 = 75
        // at 0.5 s and peaks at 200 - 100 = 100 at 1 s.
        if (entry->gravity)
            y += t * (t * -100.0f);
        // Computed from the age and not accumulated, so the path does not depend on the frame
        // rate.
        entry->motionOffset = MovraEngine::Vector3(entry->horizontalSpeed * t, y, 0.0f);
        const bool alive = RectAlive(entry->label);
        if (alive)
        {
            entry->label->set_alpha(FloatingTextTiming::Evaluate(entry->alphaCurve, t));
            // The floor keeps the scale above zero; a keyless curve, read as 0, gives 0.001.
            const float s = std::max(FloatingTextTiming::Evaluate(entry->scaleCurve, t), 0.001f);
            entry->label->get_transformCached()->set_localScale(MovraEngine::Vector3(s, s, s));
        }
        // The lifetime alone decides when a popup ends; the length of the curves plays no part.
        if (t > entry->lifetime)
        {
            if (entry->onFinished != nullptr && alive)
            {
                // Read before Delete. The second pass has not run yet in this step, so the handler
                // receives the position set by an earlier one. A popup whose label is gone ends
                // without the call.
                MovraEngine::Vector3 position = entry->label->get_transformCached()->get_localPosition();
                void* arguments[] = {&position};
                tressel::InvokeDelegate(entry->onFinished, arguments);
            }
            Delete(entry);
        }
        else if (alive)
            entry->label->set_enabled(true);
    }
    // Height of the stack so far. The newest stacked popup sits at 0 and older ones go higher by
    // 1.5 times the font size, rounded: three labels of size 20 get 0, 30 and 60 on top of their
    // own motion. Free-floating entries neither use nor raise it.
    float y = 0.0f;
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        PopupTextEntry* entry = activeEntries->items->Items()[i];
        if (!RectAlive(entry->label))
            continue;
        MovraEngine::Transform* t = entry->label->get_transformCached();
        if (entry->freeFloating)
            t->set_localPosition(entry->motionOffset);
        else
        {
            t->set_localPosition(entry->motionOffset + MovraEngine::Vector3(0.0f, y, 0.0f));
            y += MovraEngine::Mathf::Round(static_cast<float>(entry->label->get_fontSize()) * 1.5f);
        }
    }
}

// Hides the labels but keeps their entries active with their start times unchanged; after the
// component is enabled again, Update turns the labels back on or ends them by age. Entries whose
// label is gone are dropped without being pooled, and the backward loop allows that removal.
void PopupText::OnDisable()
{
    for (int32_t i = activeEntries->count - 1; i >= 0; --i)
    {
        PopupTextEntry* entry = activeEntries->items->Items()[i];
        if (RectAlive(entry->label))
            entry->label->set_enabled(false);
        else
            activeEntries->RemoveAt(i);
    }
}

tressel::String* PopupText::GetValueText(tressel::String* token)
{
    tressel::CheckNotNull(token);
    return DescriptorString(DescriptorValueText(std::u16string_view(token->Chars(), static_cast<size_t>(token->length))));
}

// "id=65" gives 65; "id=abc" and a token without an equals sign give 0.
int32_t PopupText::GetValueInt(tressel::String* token)
{
    tressel::CheckNotNull(token);
    return DescriptorInt(DescriptorValueText(std::u16string_view(token->Chars(), static_cast<size_t>(token->length))));
}

// Reads the descriptor line by line. The first token selects the kind of line, and values are
// taken by position, whatever the names before their equals signs. An error that returns early
// leaves in the table what was read up to then; lines with other tags are passed over.
void PopupText::LoadFontDescriptor(GlyphTable* font, tressel::ArrayOf<uint8_t>* bytes)
{
    if (font == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "font");
    // Comes before the test for null bytes, so a call without data still leaves an empty table and
    // not the previous font.
    font->Clear();
    if (bytes == nullptr)
        return;
    TextBytesReader* reader = TextBytesReader::New(bytes);
    while (reader->CanRead())
    {
        tressel::String* read = reader->ReadLine();
        // An empty line ends the reading just as the end of the data does, whereas a line of
        // nothing but spaces is skipped below.
        if (read == nullptr || read->length == 0)
            break;
        const std::u16string_view line(read->Chars(), static_cast<size_t>(read->length));
        const std::vector<std::u16string_view> tokens = DescriptorTokens(line);
        if (tokens.empty())
            continue;
        const std::u16string_view tag = tokens[0];
        if (tag == u"char")
        {
            // The channel is optional; a line with fewer than eleven tokens gets 15.
            const int32_t channel = tokens.size() > 10 ? TokenInt(tokens, 10) : 15;
            // The page token may be missing, but if present it must be below 1, because one page
            // is supported.
            if (tokens.size() > 9 && TokenInt(tokens, 9) >= 1)
            {
                DescriptorError(kDescriptorPageError);
                return;
            }
            // Positions 1 to 8 are read below, so the tag and eight values are required. "char
            // id=65 x=10 y=20 width=8 height=12 xoffset=1 yoffset=2 xadvance=9" has exactly nine
            // tokens and sets advance 9 on glyph 65.
            if (tokens.size() < 9)
            {
                ReportShortLine(kDescriptorShortChar, tokens.size(), line);
                return;
            }
            const int32_t id = TokenInt(tokens, 1);
            GlyphEntry* glyph = font->GetGlyph(id, true);
            if (glyph == nullptr)
            {
                DescriptorError(kDescriptorNoGlyph + DescriptorUtf8(tokens[1]) + kDescriptorNoGlyphId +
                                std::to_string(id) + kDescriptorNoGlyphTail);
                // One glyph that cannot be had does not stop the load, unlike a short line or a
                // wrong page.
                continue;
            }
            glyph->x = TokenInt(tokens, 2);
            glyph->y = TokenInt(tokens, 3);
            glyph->width = TokenInt(tokens, 4);
            glyph->height = TokenInt(tokens, 5);
            glyph->offsetX = TokenInt(tokens, 6);
            glyph->offsetY = TokenInt(tokens, 7);
            glyph->advance = TokenInt(tokens, 8);
            glyph->channel = channel;
        }
        else if (tag == u"kerning")
        {
            if (tokens.size() < 4)
            {
                ReportShortLine(kDescriptorShortKerning, tokens.size(), line);
                return;
            }
            // The pair is stored on its second character: "kerning first=65 second=86 amount=-2"
            // gives glyph 86 the amount -2 for a preceding 65.
            GlyphEntry* glyph = font->GetGlyph(TokenInt(tokens, 2), true);
            if (glyph != nullptr)
                glyph->SetKerning(TokenInt(tokens, 1), TokenInt(tokens, 3));
        }
        else if (tag == u"common")
        {
            if (tokens.size() < 6)
            {
                ReportShortLine(kDescriptorShortCommon, tokens.size(), line);
                return;
            }
            font->lineSize = TokenInt(tokens, 1);
            font->baseline = TokenInt(tokens, 2);
            font->textureWidth = TokenInt(tokens, 3);
            font->textureHeight = TokenInt(tokens, 4);
            const int32_t pages = TokenInt(tokens, 5);
            // Checked after the sizes are stored, so they stay in the table even when the page
            // count ends the load.
            if (pages != 1)
            {
                DescriptorError(kDescriptorPageCountError + std::to_string(pages));
                return;
            }
        }
        else if (tag == u"page" && tokens.size() >= 3)
        {
            // The third token holds the file name: page id=0 file="hud.png" gives the sprite name
            // hud. A page line with fewer tokens is ignored.
            std::u16string name(DescriptorValueText(tokens[2]));
            // Removes the strips wherever they occur, not just at the end. The search resumes at
            // the same index because erasing moves the rest of the name down to it.
            for (std::u16string_view strip : kPageNameStrips)
                for (size_t at = name.find(strip); at != std::u16string::npos; at = name.find(strip, at))
                    name.erase(at, strip.size());
            font->atlasSpriteName = DescriptorString(name);
        }
    }
}
} // namespace XUI
