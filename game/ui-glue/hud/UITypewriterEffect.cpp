/*
 * Update does the revealing. A pending reset captures the label's processed text, then each pass
 * moves the offset past the characters that are due and writes a newly built string to the label.
 * With a fade time, due pieces wait in the fade list, and the string is joined from the opaque
 * part, the fading pieces and, at full size, the hidden rest. Every rebuild starts from the
 * captured text, so a text set on the label during a run is overwritten by the next step. A run
 * ends in Update or early in Finish, and both call RunFinished.
 */
#include "game/ui-glue/hud/UITypewriterEffect.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UITypewriterEffect::FadeEntry> s_TypewriterFadeEntry(
    kToolkitImage, kToolkitNamespace, "UITypewriterEffect/FadeEntry",
    [](tressel::ClassBuilder<UITypewriterEffect::FadeEntry>& c)
    {
        c.Field("index", &UITypewriterEffect::FadeEntry::index);
        c.Field("text", &UITypewriterEffect::FadeEntry::text);
        c.Field("alpha", &UITypewriterEffect::FadeEntry::alpha);
    });

tressel::ClassDef<UITypewriterEffect, MovraEngine::MovraBehaviour> s_UITypewriterEffect(
    kToolkitImage, kToolkitNamespace, "UITypewriterEffect",
    [](tressel::ClassBuilder<UITypewriterEffect>& c)
    {
        GrowList<UITypewriterEffect::FadeEntry>::ListClass();
        c.Constructor<&UITypewriterEffect::Ctor>();
        c.Field("charactersPerSecond", &UITypewriterEffect::charactersPerSecond);
        c.Field("fadeTime", &UITypewriterEffect::fadeTime);
        c.Field("punctuationDelay", &UITypewriterEffect::punctuationDelay);
        c.Field("lineBreakDelay", &UITypewriterEffect::lineBreakDelay);
        c.Field("scrollView", &UITypewriterEffect::scrollView);
        c.Field("keepFullSize", &UITypewriterEffect::keepFullSize);
        c.Field("onFinished", &UITypewriterEffect::onFinished);
        c.Field("label", &UITypewriterEffect::label, tressel::kFieldPrivate);
        c.Field("fullText", &UITypewriterEffect::fullText, tressel::kFieldPrivate);
        c.Field("offset", &UITypewriterEffect::offset, tressel::kFieldPrivate);
        c.Field("nextCharTime", &UITypewriterEffect::nextCharTime, tressel::kFieldPrivate);
        c.Field("resetPending", &UITypewriterEffect::resetPending, tressel::kFieldPrivate);
        c.Field("active", &UITypewriterEffect::active, tressel::kFieldPrivate);
        c.Field("fades", &UITypewriterEffect::fades, tressel::kFieldPrivate);
        c.StaticField("current", &UITypewriterEffect::current);
        c.Method<&UITypewriterEffect::get_isActive>("get_isActive");
        c.Method<&UITypewriterEffect::ResetToStart>("ResetToStart");
        c.Method<&UITypewriterEffect::Finish>("Finish");
        c.Method<&UITypewriterEffect::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UITypewriterEffect::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UITypewriterEffect::Update>("Update", MovraEngine::kPrivateMethod);
    });

// A null string gives an empty view. The view borrows the string's characters, so it must not
// outlive the string.
std::u16string_view TypewriterChars(tressel::String* s)
{
    return s != nullptr ? std::u16string_view(s->Chars(), static_cast<size_t>(s->length)) : std::u16string_view();
}

tressel::String* TypewriterString(std::u16string_view text)
{
    return tressel::NewStringUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Widens byte by byte, which is correct for ASCII only; here it is used for colour codes, not for
// player text.
std::u16string TypewriterAscii(const std::string& text) { return std::u16string(text.begin(), text.end()); }
} // namespace

UITypewriterEffect* UITypewriterEffect::current = nullptr;

// The default of 20 characters per second gives 0.05 s per character. The pending reset makes the
// first Update capture the text.
void UITypewriterEffect::Ctor()
{
    charactersPerSecond = 20;
    onFinished = tressel::NewList<EventDelegate*>();
    fullText = tressel::NewString("");
    resetPending = true;
    fades = GrowList<FadeEntry>::New();
}

// The label found or added here is not stored; Update looks it up again at each reset.
void UITypewriterEffect::Awake()
{
    MovraEngine::GameObject* owner = get_gameObject();
    if (owner != nullptr && !RectAlive(owner->GetComponent<UILabel>()))
        owner->AddComponent<UILabel>();
}

// Every enable restarts the reveal, even after a finished run. The text is read in the next
// Update, so it can still be set until then.
void UITypewriterEffect::OnEnable()
{
    resetPending = true;
    active = true;
}

// The offset is clamped to the text. With "Hello" and offset 2 the result is "He", or "He[00]llo"
// when the rest is hidden; the hidden part still takes up room, so the label keeps its final size.
tressel::String* UITypewriterEffect::RevealedText(bool hideRest)
{
    const std::u16string_view text = TypewriterChars(fullText);
    const size_t shown = std::min(static_cast<size_t>(std::max(offset, 0)), text.size());
    std::u16string result(text.substr(0, shown));
    if (hideRest)
    {
        result += TypewriterAscii(kTypewriterHiddenTag);
        result += text.substr(shown);
    }
    return TypewriterString(result);
}

void UITypewriterEffect::SetLabelText(tressel::String* text)
{
    if (RectAlive(label))
        label->set_text(text);
}

void UITypewriterEffect::UpdateScrollView()
{
    if (scrollView != nullptr && MovraEngine::Object::op_Implicit(scrollView))
        scrollView->UpdatePosition();
}

// The static is set only while the callbacks run, so that they can tell which component has
// finished.
void UITypewriterEffect::RunFinished()
{
    current = this;
    EventDelegate::RunList(onFinished);
    current = nullptr;
}

void UITypewriterEffect::Update()
{
    if (!active)
        return;
    if (resetPending)
    {
        offset = 0;
        resetPending = false;
        // A restart starts from the first character: the due time of the earlier run would
        // make every character since then due at once.
        nextCharTime = 0.0f;
        label = get_gameObject()->GetComponent<UILabel>();
        // Without a label there is nothing to reveal: the text counts as empty.
        tressel::String* processed = RectAlive(label) ? label->get_processedText() : nullptr;
        // An empty text skips the reveal loop, and the finished list runs in this same Update.
        fullText = processed != nullptr ? processed : tressel::NewString("");
        fades->Clear();
        // At full size the hidden rest keeps the label's extent constant, so one scroll view
        // update at the start is enough for the reveal.
        if (keepFullSize)
            UpdateScrollView();
    }

    const std::u16string_view text = TypewriterChars(fullText);
    const int32_t length = static_cast<int32_t>(text.size());
    // A long frame releases several characters: at 20 per second, a frame of 0.1 s shows about
    // two. A due time of 0 means that none is set yet, so the first character appears at once.
    while (offset < length && nextCharTime <= UIRealTimeClock::get_time())
    {
        const int32_t start = offset;
        // Keeps the divisor below at 1 or more; the corrected value is written back to the field.
        charactersPerSecond = std::max(charactersPerSecond, 1);
        // Tags in a row are all passed before one character is added. With a three-character tag
        // before "Hi", the offset goes from 0 to 3 and then to 4. A text that ends in a tag stays
        // at its length through the min.
        while (XUIText::SkipMarkup(text, offset))
        {
        }
        offset = std::min(offset + 1, length);

        float delay = 1.0f / static_cast<float>(charactersPerSecond);
        const char16_t at = start < length ? text[static_cast<size_t>(start)] : u'\n';
        if (at == u'\n')
            delay += lineBreakDelay;
        else if (start + 1 == length || text[static_cast<size_t>(start) + 1] <= u' ')
        {
            // A mark counts only before a space, a control character or the end of the text: "3.5"
            // has no extra pause, and "..." pauses after its last point only.
            if (at == u'.' || at == u'!' || at == u'?')
                delay += punctuationDelay;
        }
        // Later due times build on the previous due time and not on the clock, so frame lengths do
        // not slow the average rate.
        nextCharTime = nextCharTime == 0.0f ? UIRealTimeClock::get_time() + delay : nextCharTime + delay;

        if (fadeTime != 0.0f)
            fades->Add(FadeEntry{start, TypewriterString(text.substr(static_cast<size_t>(start),
                                                                     static_cast<size_t>(offset - start))),
                                 0.0f});
        else
        {
            SetLabelText(RevealedText(keepFullSize));
            if (!keepFullSize)
                UpdateScrollView();
        }
    }

    if (fades->count > 0)
    {
        // With a fade time of 0.5 s, a frame of 0.1 s adds 0.2, so a piece takes about five
        // frames.
        const float step = UIRealTimeClock::get_deltaTime() / fadeTime;
        for (int32_t i = 0; i < fades->count;)
        {
            // The entry is a copy and has to be written back. The index moves on only when the
            // entry stays, because a removal shifts the next one into its place.
            FadeEntry entry = fades->items->Items()[i];
            entry.alpha += step;
            if (entry.alpha < 1.0f)
            {
                fades->items->Items()[i] = entry;
                ++i;
            }
            else
                fades->RemoveAt(i);
        }
        // When the last piece turns opaque, the label gets the plain text without alpha codes, and
        // the finished list waits for the next Update.
        if (fades->count > 0)
        {
            const FadeEntry* entries = fades->items->Items();
            // Pieces are added in text order and gain the same step, so the oldest leave first.
            // The list therefore covers the text from its first index up to the offset without
            // gaps, and all before it is opaque.
            const size_t first = std::min(static_cast<size_t>(std::max(entries[0].index, 0)), text.size());
            std::u16string built(text.substr(0, first));
            for (int32_t i = 0; i < fades->count; ++i)
            {
                built += u'[';
                built += TypewriterAscii(XUIText::EncodeAlphaCode(entries[i].alpha));
                built += u']';
                built += TypewriterChars(entries[i].text);
            }
            if (keepFullSize)
            {
                built += TypewriterAscii(kTypewriterHiddenTag);
                built += text.substr(static_cast<size_t>(offset));
            }
            SetLabelText(TypewriterString(built));
        }
        else
            SetLabelText(RevealedText(keepFullSize));
    }
    else if (offset == length)
    {
        RunFinished();
        active = false;
    }
}

void UITypewriterEffect::Finish()
{
    if (!active)
        return;
    // Cleared before the callbacks run, so a callback that calls Finish again returns at once.
    active = false;
    // While a reset is pending, the captured text belongs to an earlier run or is empty; writing
    // it would replace the label's current text.
    if (!resetPending)
    {
        offset = static_cast<int32_t>(TypewriterChars(fullText).size());
        fades->Clear();
        SetLabelText(fullText);
    }
    if (keepFullSize)
        UpdateScrollView();
    RunFinished();
}
} // namespace XUI
