/*
 * Draws what the layout engine asks for as toolkit labels, sprites and game objects, and measures
 * text and images for it. XUIRichDevice hands out cached fonts and images; their Draw methods take
 * a part from a pool or make one, place it under the parent, set it up while disabled and add
 * click handling when it carries a link. RichDrawnItem records the part's kind, by which it later
 * returns to the right pool. Fonts read the view's settings from static fields of XUIHTML, so
 * these must be filled first. Embedded objects skip the pools and are kept by name in the view.
 */
#include "game/rich-text/kit/XUIRichDevice.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "game/rich-text/core/LayoutCompiler.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/RichLinkComponents.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
using MarkupEngine::LinkInfo;
using MarkupEngine::OptionalText;
using MarkupEngine::RichColor;
using MarkupEngine::RichRect;
using MarkupEngine::RichSize;
using MarkupEngine::RichTextSettings;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;

namespace
{
tressel::String* Managed(std::u16string_view text)
{
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Engine objects are tested this way rather than by pointer: a pointer may be non-null and still
// fail, so callers turn such a result into nullptr.
bool DeviceAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

void Warn(const std::string& text) { MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str())); }

MovraEngine::Object* HandleTarget(uint32_t handle)
{
    return static_cast<MovraEngine::Object*>(tressel::GCHandleTarget(handle));
}

// One pool: an inactive root object whose children are parked parts.
struct PoolRoot
{
    const char* name;
    tressel::GCHandle handle = 0;

    Transform* Get() const
    {
        auto* transform = static_cast<Transform*>(tressel::GCHandleTarget(handle));
        return DeviceAlive(transform) ? transform : nullptr;
    }
    void Ensure()
    {
        if (Get() != nullptr)
            return;
        // Reached on first use or when the old root is gone; the old handle is given up before a
        // new one is made, so a pool holds one handle at a time.
        tressel::FreeGCHandle(handle);
        GameObject* go = GameObject::New(name);
        go->SetActive(false);
        handle = tressel::NewGCHandle(go->get_transform());
    }
    GameObject* TakeLast() const
    {
        Transform* root = Get();
        if (root == nullptr || root->get_childCount() == 0)
            return nullptr;
        // The part stays a child of the pool until the caller gives it another parent; a second
        // take before that would return the same one.
        GameObject* go = root->GetChild(root->get_childCount() - 1)->get_gameObject();
        go->SetActive(true);
        return go;
    }
};

// Plain and link parts are kept apart because a link part keeps its collider, link target,
// highlight and relay when parked, which a plain part must not have.
struct Pools
{
    bool setUp = false;
    PoolRoot plain;
    PoolRoot link;
};

Pools s_LabelPools{false, {kRichLabelPoolName}, {kRichLinkLabelPoolName}};
Pools s_SpritePools{false, {kRichSpritePoolName}, {kRichLinkSpritePoolName}};

void SetUp(Pools& pools)
{
    // Runs on each return to a pool, so roots that were destroyed are made again. setUp stays true
    // from then on, and TakeLast copes with a missing root by itself.
    pools.setUp = true;
    pools.plain.Ensure();
    pools.link.Ensure();
}

// Places a drawn part under the parent: layer, parent, position and unit scale.
void PlaceUnder(GameObject* go, Transform* parent, RichRect rect, float z, Vector3 scale)
{
    go->set_layer(parent->get_gameObject()->get_layer());
    // The parent comes first because the local position and scale that follow are relative to it.
    go->get_transform()->set_parent(parent);
    go->get_transform()->set_localPosition(RichPartPosition(rect, z));
    go->get_transform()->set_localScale(scale);
}

template <class T> T* GetOrAdd(GameObject* go)
{
    // A part from a link pool has the component already; adding without looking would give it a
    // second.
    T* component = go->GetComponent<T>();
    return DeviceAlive(component) ? component : go->AddComponent<T>();
}

MovraEngine::BoxCollider* LinkCollider(GameObject* go, Vector3 size)
{
    auto* collider = GetOrAdd<MovraEngine::BoxCollider>(go);
    collider->set_isTrigger(true);
    collider->set_center(Vector3(0.0f, 0.0f, -0.25f));
    collider->set_size(size);
    return collider;
}

MovraEngine::Color Dimmed(MovraEngine::Color c)
{
    // Alpha is kept. With the factor 0.5 that Setup installs, (1.0, 0.8, 0.4, 1.0) becomes (0.5,
    // 0.4, 0.2, 1.0).
    const float f = RichTextSettings::linkDimFactor;
    return MovraEngine::Color(c.r * f, c.g * f, c.b * f, c.a);
}

// Splits a link's target text at '#' into at most three parts.
std::vector<std::u16string> LinkParts(const std::u16string& target)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    // Stops after two cuts, so later marks stay in the last part: "open#Foo#a#b" gives "open",
    // "Foo" and "a#b". The push after the loop yields at least one part, even for empty text, so
    // the caller can read parts[0].
    while (parts.size() < 2)
    {
        const size_t mark = target.find(u'#', start);
        if (mark == std::u16string::npos)
            break;
        parts.push_back(target.substr(start, mark - start));
        start = mark + 1;
    }
    parts.push_back(target.substr(start));
    return parts;
}

// Sets the link target and argument of a drawn link; the component of the second part is
// added only when its name is allowed.
void ConfigureLink(GameObject* go, RichDrawnItem* item, const std::u16string& targetText,
                   const MarkupEngine::StyleScope* owner, bool typeFinder)
{
    RichLinkTarget* target = go->GetComponent<RichLinkTarget>();
    if (!DeviceAlive(target))
        target = go->AddComponent<RichLinkHandler>();
    target->owner = owner;
    const std::vector<std::u16string> parts = LinkParts(targetText);
    target->set_target(Managed(parts[0]));
    if (parts.size() > 1)
    {
        const std::string name = MarkupEngine::RichUtf8(parts[1]);
        // The allow-list is asked before the type is looked up, so a refused name adds no
        // component. An empty second part, as in "a##b", is refused too, because Allow does not
        // store empty names. An added component is noted in the item so that ReleaseDrawnObject
        // can remove it. The typeFinder flag decides just whether a failed lookup is logged:
        // labels pass true and sprites false.
        if (!RichTextAllowList::IsAllowed(parts[1]))
            RichTextSettings::Log(MarkupEngine::kLogWarning, std::string(kRichNameNotAllowed) + "{0}", {name});
        else if (tressel::TypeObject* type = TypeFinder::FindType(parts[1]))
            item->scriptComponent = go->AddComponent(type);
        else if (typeFinder)
            RichTextSettings::Log(MarkupEngine::kLogDetail, std::string(kRichTypeNotFound) + "{0}", {name});
    }
    if (parts.size() > 2)
    {
        // Looked up after the component above was added, since that may be the one that takes the
        // argument. A part without such a component drops the text.
        auto* argument = go->GetComponent<RichArgumentBehaviour>();
        if (DeviceAlive(argument))
            argument->argument = Managed(parts[2]);
    }
}
} // namespace

// ---- Keys ----------------------------------------------------------------------------------

int32_t RichFontKey::FaceHash(std::u16string_view face) { return tressel::StringHashCode(face); }

int32_t RichFontKey::Hash() const
{
    // Unsigned arithmetic wraps on overflow, where signed would be undefined. Starting from a face
    // hash of 7, a size of 16 gives 7 * 31 + 16 = 233, and the further fields are folded in the
    // same way.
    uint32_t h = static_cast<uint32_t>(FaceHash(face));
    for (int32_t field : {size, int32_t(bold), int32_t(italic), spacingX, spacingY, int32_t(markup)})
        h = h * 31u + static_cast<uint32_t>(field);
    return static_cast<int32_t>(h);
}

// ---- Shared helpers -------------------------------------------------------------------------

Transform* RichParentTransform(void* parent)
{
    // The parent arrives as a void pointer, so it has to be null or a tressel object. Its class is
    // checked before the cast, and a destroyed transform counts as no parent.
    auto* object = static_cast<tressel::Object*>(parent);
    if (object == nullptr || !tressel::IsInstanceOf(object, tressel::ClassOf<Transform>()))
        return nullptr;
    auto* transform = static_cast<Transform*>(object);
    return DeviceAlive(transform) ? transform : nullptr;
}

MovraEngine::Color RichToColor(RichColor c)
{
    return MovraEngine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The layout counts y downwards from a part's top left corner, while parts are placed by their
// centre with y upwards. A rect at (10, 20) sized 31 by 15 gives x = 10 + 15 = 25 and y = -7 - 20
// = -27.
Vector3 RichPartPosition(RichRect rect, float z)
{
    // Integer halves truncate toward zero, as the layout's own divisions do.
    return Vector3(static_cast<float>(rect.x + rect.width / 2), static_cast<float>(-(rect.height / 2) - rect.y), z);
}

// ---- Fonts ----------------------------------------------------------------------------------

XUIRichFont::XUIRichFont(std::u16string faceText, int32_t fontSize, bool isBold, bool isItalic, int32_t spacingX,
                         int32_t spacingY, bool markupFlag)
    : RichFont(std::move(faceText), fontSize, isBold, isItalic, spacingX, spacingY, markupFlag)
{
    MovraEngine::Font* font = nullptr;
    bool defaultFace = false;
    // The view's own font stands in for the default face. Other faces, and the default one when
    // the view has no font, go through the finder or, without a finder, the resources.
    if (face == RichTextSettings::defaultFace && DeviceAlive(XUIHTML::currentDefaultFont))
    {
        font = XUIHTML::currentDefaultFont;
        defaultFace = true;
    }
    else if (RichTextSettings::objectFinder)
    {
        auto* found = static_cast<tressel::Object*>(RichTextSettings::objectFinder(face));
        if (found != nullptr && tressel::IsInstanceOf(found, tressel::ClassOf<GameObject>()))
        {
            UIFont* uiFont = static_cast<GameObject*>(found)->GetComponent<UIFont>();
            // A game object without a toolkit font leaves the font unset (reported below).
            if (DeviceAlive(uiFont))
                font = uiFont->get_engineFontSource();
        }
    }
    else
    {
        MovraEngine::Object* loaded = MovraEngine::Resources::Load(
            Managed(std::u16string(kRichFontPathPrefix) + face), MovraEngine::TypeOfClass<MovraEngine::Font>());
        font = MovraEngine::AsInstance<MovraEngine::Font>(loaded);
    }
    // A missing font is reported and the object is still built, with a null font, so the caller
    // gets a font to work with.
    if (!defaultFace && !DeviceAlive(font))
    {
        Warn(kRichFontMissingWarning + MarkupEngine::RichUtf8(face));
        MovraEngine::Debug::LogError(
            tressel::NewString((kRichFontMissingError + MarkupEngine::RichUtf8(face)).c_str()));
        font = nullptr;
    }
    // Handles hold the managed font and style, because the collector does not follow pointers
    // inside this native object; the destructor frees both.
    m_FontHandle = tressel::NewGCHandle(font);
    MovraEngine::GUIStyle* style = MovraEngine::GUIStyle::New();
    style->set_font(font);
    style->set_fontSize(size);
    style->set_fontStyle(StyleFontStyle());
    style->set_wordWrap(false);
    m_StyleHandle = tressel::NewGCHandle(style);
    // Must come after the font handle is set, since Measure reads the font through it. What the
    // two samples have in common cancels out, so widths of 23 and 16 give 7.
    m_WhiteSize = Measure(kRichWhiteSampleWide).width - Measure(kRichWhiteSampleNarrow).width;
}

XUIRichFont::~XUIRichFont()
{
    tressel::FreeGCHandle(m_StyleHandle);
    tressel::FreeGCHandle(m_FontHandle);
}

MovraEngine::Font* XUIRichFont::EngineFont() const
{
    auto* font = static_cast<MovraEngine::Font*>(HandleTarget(m_FontHandle));
    return DeviceAlive(font) ? font : nullptr;
}

// Bold counts 1 and italic 2, so both give 3. The style, the label and Measure share this value,
// which keeps measured and drawn text alike.
int32_t XUIRichFont::StyleFontStyle() const { return bold && italic ? 3 : (bold ? 1 : (italic ? 2 : 0)); }

int32_t XUIRichFont::lineSpacing() const
{
    // The style's line height of its font at this size, rounded half to even.
    auto* style = static_cast<MovraEngine::GUIStyle*>(tressel::GCHandleTarget(m_StyleHandle));
    // Without a style the vertical spacing alone is returned. A line height of 18.5 rounds to 18
    // and 19.5 to 20; with a vertical spacing of 2 that makes 20 and 22.
    const float height = style != nullptr ? style->get_lineHeight() : 0.0f;
    return static_cast<int32_t>(std::nearbyint(height)) + verticalSpacing;
}

RichSize XUIRichFont::Measure(std::u16string_view text) const
{
    // XUIText keeps its settings in static fields, so the ones below are set afresh for each
    // measurement instead of being taken over from an earlier text.
    XUIText::fontSize = size;
    UIRoot* root = XUIHTML::currentRoot;
    // An adjustment of 0 (a screen of no height) would give an infinite density.
    const float adjustment = DeviceAlive(root) ? root->get_pixelSizeAdjustment() : 1.0f;
    // Density is the inverse of the adjustment, so 0.5 gives 2; without a live root both are 1.
    XUIText::pixelDensity = adjustment > 0.0f && std::isfinite(adjustment) ? 1.0f / adjustment : 1.0f;
    XUIText::fontStyle = StyleFontStyle();
    XUIText::rectWidth = 2147483647;
    XUIText::rectHeight = 2147483647;
    XUIText::maxLines = 0;
    XUIText::gradient = false;
    XUIText::gradientTop = MovraEngine::Color(1, 1, 1, 1);
    XUIText::gradientBottom = MovraEngine::Color(1, 1, 1, 1);
    XUIText::parseMarkup = markup;
    XUIText::alignment = XUIText::Left;
    XUIText::symbolMode = XUIText::SymbolsOff;
    XUIText::spacingX = static_cast<float>(horizontalSpacing);
    XUIText::spacingY = static_cast<float>(verticalSpacing);
    XUIText::bitmapFont = nullptr;
    XUIText::engineFont = EngineFont();
    XUIText::fontScale = 1.0f;
    XUIText::ApplySettings(false);
    const MovraEngine::Vector2 measured = XUIText::MeasureText(text);
    XUIText::ClearFonts();
    // The casts drop fractions: a measured width of 45.8 becomes 45.
    return RichSize{static_cast<int32_t>(measured.x), static_cast<int32_t>(measured.y)};
}

void XUIRichFont::Draw(const MarkupEngine::StyleScope* scope, const OptionalText& name, RichRect rect, RichColor color,
                       std::u16string_view text, bool skip, int32_t effect, RichColor effectColor,
                       int32_t effectDistance, const LinkInfo* link, void* parent) const
{
    // Skipped text and a bad parent return before a pool is touched, so no part is taken and then
    // left unused.
    if (skip)
        return;
    Transform* transform = RichParentTransform(parent);
    if (transform == nullptr)
    {
        RichTextSettings::Log(MarkupEngine::kLogError, kRichParentError);
        return;
    }
    // A link with no target or an empty one is drawn as plain text and uses the plain pool.
    const bool isLink = link != nullptr && link->target && !link->target->empty();
    tressel::String* objectName = name && !name->empty() ? Managed(*name) : tressel::NewString(kRichDefaultLabelName);
    GameObject* go = TakePooledLabel(isLink);
    RichDrawnItem* item = nullptr;
    UILabel* label = nullptr;
    if (go == nullptr)
    {
        go = GameObject::New();
        go->set_name(objectName);
        label = go->AddComponent<UILabel>();
        item = go->AddComponent<RichDrawnItem>();
        // Set once, when the label is made: a pooled label was parked by this kind, so it already
        // has the right one.
        item->kind = isLink ? RichDrawnItem::LinkLabel : RichDrawnItem::PlainLabel;
    }
    else
    {
        item = go->GetComponent<RichDrawnItem>();
        label = go->GetComponent<UILabel>();
        go->set_name(objectName);
    }
    PlaceUnder(go, transform, rect, 0.0f, Vector3(1, 1, 1));

    label->set_enabled(false);
    label->set_pivot(UIWidget::Pivot::Center);
    label->set_markupEnabled(markup);
    label->set_fontSize(size);
    label->set_fontStyle(StyleFontStyle());
    label->set_color(RichToColor(color));
    label->set_spacingX(horizontalSpacing);
    label->set_spacingY(verticalSpacing);
    label->set_effectStyle(effect == 1 ? 1 : (effect == 2 ? 2 : 0));
    label->set_effectColor(RichToColor(effectColor));
    label->set_effectDistance(
        MovraEngine::Vector2(static_cast<float>(effectDistance), static_cast<float>(effectDistance)));
    int32_t w = 0, h = 0;
    if (XUIHTML::currentOverflow == 0 && XUIHTML::currentCrispness != 0)
    {
        // Adds 5 percent, at least 1: a rect of 100 by 20 gives 105 by 21, and a width of 10 gives
        // 11 because its half unit is cut to 0. In the other modes both sizes stay 0.
        w = rect.width + std::max(1, static_cast<int32_t>(rect.width * 0.05));
        h = rect.height + std::max(1, static_cast<int32_t>(rect.height * 0.05));
    }
    label->set_width(w);
    label->set_height(h);
    label->set_depth(XUIHTML::currentDepth);
    label->set_overflowMethod(XUIHTML::currentOverflow);
    label->crispnessMode = XUIHTML::currentCrispness;
    label->set_engineFont(EngineFont());
    label->set_enabled(true);

    std::u16string run(text);
    if (label->get_markupEnabled())
    {
        std::u16string escaped;
        const std::u16string_view from = kRichMarkupEscapeFrom;
        // One pass over the original text, so a replacement is not itself searched again. The
        // searched sequence must not be empty, or i would not advance.
        for (size_t i = 0; i < run.size();)
            if (run.compare(i, from.size(), from) == 0)
            {
                escaped += kRichMarkupEscapeTo;
                i += from.size();
            }
            else
                escaped += run[i++];
        run = std::move(escaped);
    }
    label->set_text(Managed(run));
    label->MakePixelPerfect();

    if (!isLink)
        return;
    // Made after the text is set and MakePixelPerfect has run, so the collider takes the label's
    // own size rather than the layout rect.
    LinkCollider(go, Vector3(static_cast<float>(label->get_width()), static_cast<float>(label->get_height()), 1.0f));
    ConfigureLink(go, item, *link->target, scope, true);
    auto* highlight = GetOrAdd<RichLabelLinkHighlight>(go);
    // The labels of one link join the list on its record, so the highlight component of each can
    // get at the whole link when it wraps over lines.
    highlight->group = XUIHTML::LinkGroup(link);
    highlight->group->Add(go);
    highlight->highlightColor = RichToColor(RichTextSettings::linkColor);
    highlight->normalColor = Dimmed(label->get_color());
    // A pooled label may have been parked while highlighted, so the flag is cleared along with
    // setting new colours.
    highlight->highlighted = false;
    auto* relay = GetOrAdd<RichClickRelay>(go);
    // The relay is pointed at the object the text is drawn under, with the message name that Setup
    // chose.
    relay->target = transform->get_gameObject();
    relay->messageName = Managed(RichTextSettings::linkMessage);
}

GameObject* XUIRichFont::TakePooledLabel(bool link)
{
    if (!s_LabelPools.setUp)
        return nullptr;
    return (link ? s_LabelPools.link : s_LabelPools.plain).TakeLast();
}

void XUIRichFont::SetUpPools() { SetUp(s_LabelPools); }

void XUIRichFont::ReturnToPool(GameObject* go, int32_t kind)
{
    // SetUp comes first so that a root to park under exists. Moving the part beneath that inactive
    // root is what parks it; the part itself is not switched off.
    SetUp(s_LabelPools);
    go->get_transform()->set_parent((kind == RichDrawnItem::LinkLabel ? s_LabelPools.link : s_LabelPools.plain).Get());
}

Transform* XUIRichFont::PlainRoot() { return s_LabelPools.plain.Get(); }
Transform* XUIRichFont::LinkRoot() { return s_LabelPools.link.Get(); }

// ---- Images ---------------------------------------------------------------------------------

XUIRichImage::XUIRichImage(const std::u16string& source, int32_t rate, int32_t snap, int32_t w, int32_t h)
{
    // Lower-casing touches A to Z and serves just the clock test; atlas and sprite names are taken
    // from the source as written.
    std::u16string lowered(source);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; });
    if (lowered == kRichClockSource)
    {
        isClock = true;
        // Without a device the clock has no font and Draw shows nothing, though the layout still
        // reserves its size.
        if (MarkupEngine::RichDevice* device = RichTextSettings::get_device())
            clockFont = device->GetFont(kRichClockFace, 16, false, false, 0, 0, false);
        return;
    }
    // Split at the first colon: "Icons:gem:2" means atlas "Icons" and sprite "gem:2". Without a
    // colon no atlas is loaded, so the image measures 1 by 1 and is not drawn.
    const size_t colon = source.find(u':');
    if (colon == std::u16string::npos)
    {
        // Refused here rather than by an argument error in the middle of a draw.
        Warn(kRichSourceWithoutAtlas + MarkupEngine::RichUtf8(source));
        return;
    }
    const std::u16string atlasName = source.substr(0, colon);
    spriteName = source.substr(colon + 1);
    // A rate of 0 or more makes an animation, and spriteName is then a prefix shared by its
    // frames; a negative rate means a still sprite of exactly that name.
    animated = rate >= 0;
    frameRate = rate;
    pixelSnap = snap;
    storedWidth = w;
    storedHeight = h;
    UIAtlas* atlas = nullptr;
    if (RichTextSettings::objectFinder)
    {
        auto* found = static_cast<tressel::Object*>(RichTextSettings::objectFinder(atlasName));
        if (found != nullptr && tressel::IsInstanceOf(found, tressel::ClassOf<GameObject>()))
            atlas = static_cast<GameObject*>(found)->GetComponent<UIAtlas>();
    }
    else
        atlas = MovraEngine::AsInstance<UIAtlas>(
            MovraEngine::Resources::Load(Managed(atlasName), MovraEngine::TypeOfClass<UIAtlas>()));
    if (!DeviceAlive(atlas))
    {
        Warn(kRichAtlasMissingWarning + MarkupEngine::RichUtf8(atlasName) + kRichAtlasSeparator +
             MarkupEngine::RichUtf8(spriteName));
        atlas = nullptr;
    }
    m_AtlasHandle = tressel::NewGCHandle(atlas);
}

XUIRichImage::~XUIRichImage() { tressel::FreeGCHandle(m_AtlasHandle); }

UIAtlas* XUIRichImage::Atlas() const
{
    auto* atlas = static_cast<UIAtlas*>(HandleTarget(m_AtlasHandle));
    return DeviceAlive(atlas) ? atlas : nullptr;
}

int32_t XUIRichImage::EntrySize(bool wantWidth, int32_t clockSize) const
{
    if (isClock)
        return clockSize;
    UIAtlas* atlas = Atlas();
    if (atlas == nullptr)
        return 1;
    UISpriteEntry* entry = nullptr;
    if (animated)
    {
        tressel::List<UISpriteEntry*>* list = atlas->get_spriteList();
        const int32_t count = list != nullptr && list->items != nullptr ? list->size : 0;
        for (int32_t i = 0; i < count && entry == nullptr; ++i)
        {
            UISpriteEntry* candidate = list->items->Items()[i];
            if (candidate == nullptr)
                continue;
            const std::u16string_view name = XUIText::View(candidate->name);
            // The first sprite whose name starts with the prefix stands for the whole animation:
            // "run" matches "run_01". An empty prefix matches the first entry that is not null. A
            // name shorter than the prefix gives a shorter substring and so does not match.
            if (spriteName.empty() || name.substr(0, spriteName.size()) == spriteName)
                entry = candidate;
        }
    }
    else
        entry = atlas->FindSprite(Managed(spriteName));
    if (entry == nullptr)
        return 1;
    return wantWidth ? entry->width : entry->height;
}

int32_t XUIRichImage::width() const { return EntrySize(true, 120); }
int32_t XUIRichImage::height() const { return EntrySize(false, 20); }

std::string XUIRichImage::ClockText(int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    char text[32];
    // Zero padding keeps the length steady: 7, 5, 9 and 42 give "07:05:09.042". snprintf cuts off
    // rather than writing past the 32 characters.
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", hour, minute, second, millisecond);
    return text;
}

void XUIRichImage::Draw(const OptionalText& name, RichRect rect, RichColor tint, const LinkInfo* link,
                        void* parent) const
{
    if (isClock)
    {
        if (!clockFont)
            return;
        // The text holds the time of this call, so the clock moves on when it is drawn again.
        // Seconds and milliseconds come from the same instant and therefore belong together.
        const auto now = std::chrono::system_clock::now();
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        const int32_t millis = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        const std::u16string text =
            MarkupEngine::RichUtf16(ClockText(local.tm_hour, local.tm_min, local.tm_sec, millis));
        // Going through the font's Draw makes the result a label part, which later returns to the
        // label pools. The link is passed on, so a clock can be clicked like other text.
        clockFont->Draw(nullptr, MarkupEngine::RichUtf16(kRichClockLabelName), rect, tint, text, false, 0, RichColor::Table(2), 0,
                        link, parent);
        return;
    }
    UIAtlas* atlas = Atlas();
    if (atlas == nullptr)
        return;
    Transform* transform = RichParentTransform(parent);
    if (transform == nullptr)
    {
        RichTextSettings::Log(MarkupEngine::kLogError, kRichParentError);
        return;
    }
    const bool isLink = link != nullptr && link->target && !link->target->empty();
    tressel::String* objectName =
        name && !name->empty() ? Managed(*name) : tressel::NewString(kRichDefaultSpriteName);
    GameObject* go = TakePooledSprite(isLink);
    RichDrawnItem* item = nullptr;
    UISprite* sprite = nullptr;
    if (go == nullptr)
    {
        go = GameObject::New();
        go->set_name(objectName);
        sprite = go->AddComponent<UISprite>();
        item = go->AddComponent<RichDrawnItem>();
        item->kind = isLink ? RichDrawnItem::LinkSprite : RichDrawnItem::PlainSprite;
    }
    else
    {
        item = go->GetComponent<RichDrawnItem>();
        sprite = go->GetComponent<UISprite>();
        go->set_name(objectName);
    }
    PlaceUnder(go, transform, rect, -1.0f, Vector3(1, 1, 1));
    // Disabled while it is set up, so that enabling it finds the panel of its new parent.
    sprite->set_enabled(false);
    sprite->set_pivot(UIWidget::Pivot::Center);
    sprite->set_atlas(atlas);
    sprite->set_color(RichToColor(tint));
    sprite->set_type(0);
    // A zero width or height becomes 1.
    sprite->set_width(rect.width != 0 ? rect.width : 1);
    sprite->set_height(rect.height != 0 ? rect.height : 1);
    sprite->set_depth(XUIHTML::currentDepth);
    if (animated)
    {
        // Added without looking for an existing one, because ReleaseDrawnObject removes the
        // animation, through the reference kept in the item, before a sprite is pooled. Prefix and
        // rate go in before Restart.
        auto* animation = go->AddComponent<UISpriteAnimation>();
        animation->set_framesPerSecond(frameRate);
        animation->set_namePrefix(Managed(spriteName));
        animation->mSnap = pixelSnap != 0;
        animation->set_loop(true);
        animation->Restart();
        item->spriteAnimation = animation;
    }
    else
        sprite->set_atlasSpriteName(Managed(spriteName));
    sprite->set_enabled(true);
    if (!isLink)
        return;
    // The unit box is a start value: the collider has to exist before ResizeCollider can fit it to
    // the sprite.
    LinkCollider(go, Vector3(1, 1, 1));
    sprite->autoResizeCollider = true;
    sprite->ResizeCollider();
    ConfigureLink(go, item, *link->target, nullptr, false);
    auto* highlight = GetOrAdd<RichSpriteLinkHighlight>(go);
    // The highlight is given this sprite alone; unlike a label, a sprite does not join the link's
    // list.
    highlight->target = go;
    highlight->highlightColor = RichToColor(RichTextSettings::linkColor);
    highlight->normalColor = Dimmed(sprite->get_color());
    highlight->highlighted = false;
    auto* relay = GetOrAdd<RichClickRelay>(go);
    relay->target = transform->get_gameObject();
    relay->messageName = Managed(RichTextSettings::linkMessage);
}

GameObject* XUIRichImage::TakePooledSprite(bool link)
{
    if (!s_SpritePools.setUp)
        return nullptr;
    return (link ? s_SpritePools.link : s_SpritePools.plain).TakeLast();
}

void XUIRichImage::SetUpPools() { SetUp(s_SpritePools); }

void XUIRichImage::ReturnToPool(GameObject* go, int32_t kind)
{
    SetUp(s_SpritePools);
    go->get_transform()->set_parent(
        (kind == RichDrawnItem::LinkSprite ? s_SpritePools.link : s_SpritePools.plain).Get());
}

Transform* XUIRichImage::PlainRoot() { return s_SpritePools.plain.Get(); }
Transform* XUIRichImage::LinkRoot() { return s_SpritePools.link.Get(); }

// ---- Device ---------------------------------------------------------------------------------

std::shared_ptr<MarkupEngine::RichFont> XUIRichDevice::GetFont(const std::u16string& face, int32_t size, bool bold,
                                                              bool italic, int32_t spacingX, int32_t spacingY,
                                                              bool markup)
{
    // The seven values together form the key, so bold and plain text of one face and size are two
    // fonts. A font whose face could not be loaded is cached too, so its warning is not repeated
    // on each layout.
    RichFontKey key{face, size, bold, italic, spacingX, spacingY, markup};
    auto found = m_Fonts.find(key);
    if (found != m_Fonts.end())
        return found->second;
    auto font = std::make_shared<XUIRichFont>(face, size, bold, italic, spacingX, spacingY, markup);
    m_Fonts.emplace(std::move(key), font);
    return font;
}

std::shared_ptr<MarkupEngine::RichImage> XUIRichDevice::GetImage(const OptionalText& source, int32_t frameRate)
{
    return GetImage(source, frameRate, false, 0, 0);
}

std::shared_ptr<MarkupEngine::RichImage> XUIRichDevice::GetImage(const OptionalText& source, int32_t frameRate,
                                                                bool pixelSnap, int32_t width, int32_t height)
{
    // A null source becomes the empty key, which has no colon and so gives an image that draws
    // nothing.
    const std::u16string key = source ? *source : std::u16string();
    auto found = m_Images.find(key);
    if (found != m_Images.end())
        return found->second;
    auto image = std::make_shared<XUIRichImage>(key, frameRate, pixelSnap ? 1 : 0, width, height);
    m_Images.emplace(key, image);
    return image;
}

void XUIRichDevice::FillRect(RichRect rect, RichColor color, void* parent)
{
    Transform* transform = RichParentTransform(parent);
    if (transform == nullptr)
    {
        RichTextSettings::Log(MarkupEngine::kLogError, kRichRectParentError);
        return;
    }
    // Made new each time and without a RichDrawnItem, so ReleaseDrawnObject destroys it instead of
    // pooling it.
    GameObject* go = GameObject::New(kRichRectObjectName);
    auto* sprite = go->AddComponent<UISprite>();
    // The scale halves the height: a rect of 100 by 4 shows as 100 by 2 around the same centre.
    PlaceUnder(go, transform, rect, 0.0f, Vector3(1.0f, 0.5f, 1.0f));
    sprite->set_enabled(false);
    sprite->set_pivot(UIWidget::Pivot::Center);
    sprite->set_atlas(MovraEngine::AsInstance<UIAtlas>(
        MovraEngine::Resources::Load(Managed(kRichRectAtlas), MovraEngine::TypeOfClass<UIAtlas>())));
    sprite->set_atlasSpriteName(Managed(kRichRectSprite));
    sprite->set_color(RichToColor(color));
    sprite->set_type(1);
    sprite->set_width(rect.width != 0 ? rect.width : 1);
    sprite->set_height(rect.height != 0 ? rect.height : 1);
    sprite->set_depth(XUIHTML::currentDepth);
    sprite->set_enabled(true);
}

void XUIRichDevice::Release()
{
    for (auto& entry : m_Fonts)
        entry.second->Release();
}

// ---- Embedded objects -----------------------------------------------------------------------

void DrawRichEmbeddedObject(const MarkupEngine::RichEmbeddedObject& object, const OptionalText& name,
                            RichRect rect, void* parent)
{
    Transform* transform = RichParentTransform(parent);
    if (transform == nullptr)
        return;
    const std::u16string objectName = name ? *name : std::u16string();
    // Looked up on the parent itself. Without a view there is no table, so the object is made anew
    // and not recorded.
    XUIHTML* view = transform->get_gameObject()->GetComponent<XUIHTML>();
    if (!DeviceAlive(view))
        view = nullptr;
    GameObject* go = view != nullptr ? view->FindObject(view->objectsByName, objectName) : nullptr;
    const bool reused = go != nullptr;
    if (reused)
        view->RecordObject(view->objectsInUse, go);
    else
    {
        go = GameObject::New();
        go->set_name(Managed(objectName));
        if (view != nullptr)
        {
            // The by-name table lets ReleaseDrawnObject park the object instead of destroying it,
            // and lets the next layout find it.
            view->RecordObject(view->objectsByName, go);
            view->RecordObject(view->objectsInUse, go);
        }
    }
    go->set_layer(transform->get_gameObject()->get_layer());
    go->get_transform()->set_parent(transform);
    go->get_transform()->set_localPosition(RichPartPosition(rect, -1.0f));
    // The size is given as scale, so the unit collider below covers a rect of 64 by 32 without a
    // size of its own.
    go->get_transform()->set_localScale(
        Vector3(static_cast<float>(rect.width), static_cast<float>(rect.height), 1.0f));
    // A reused object still has the collider, relay and component from its first draw; going on
    // would add the relay and the component again.
    if (reused)
        return;
    if (object.clickable)
    {
        LinkCollider(go, Vector3(1, 1, 1));
        auto* relay = go->AddComponent<RichClickRelay>();
        if (object.target && !object.target->empty())
        {
            // An allowed target makes the object itself receive that message. A refused one is
            // logged and, like a missing one, falls back to the parent object and the general link
            // message.
            if (RichTextAllowList::IsAllowed(*object.target))
            {
                relay->target = go;
                relay->messageName = Managed(*object.target);
            }
            else
            {
                RichTextSettings::Log(MarkupEngine::kLogWarning, std::string(kRichNameNotAllowed) + "{0}",
                                      {MarkupEngine::RichUtf8(*object.target)});
                relay->target = transform->get_gameObject();
                relay->messageName = Managed(RichTextSettings::linkMessage);
            }
        }
        else
        {
            relay->target = transform->get_gameObject();
            relay->messageName = Managed(RichTextSettings::linkMessage);
        }
    }
    if (object.componentName && !object.componentName->empty())
    {
        if (!RichTextAllowList::IsAllowed(*object.componentName))
        {
            RichTextSettings::Log(MarkupEngine::kLogWarning, std::string(kRichNameNotAllowed) + "{0}",
                                  {MarkupEngine::RichUtf8(*object.componentName)});
            return;
        }
        // The engine resolves only its own classes by name; the game's come from the type finder.
        tressel::TypeObject* type = TypeFinder::FindType(*object.componentName);
        // A type that is not found leaves the object without a component, and nothing is logged
        // here.
        MovraEngine::Component* component = type != nullptr ? go->AddComponent(type) : nullptr;
        // The class test guards the cast; a component of another class just gets no argument.
        if (component != nullptr && tressel::IsInstanceOf(component, tressel::ClassOf<RichArgumentBehaviour>()))
            static_cast<RichArgumentBehaviour*>(component)->argument =
                object.componentArgument ? Managed(*object.componentArgument) : nullptr;
    }
}
} // namespace XUI
