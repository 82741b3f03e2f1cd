#pragma once
// Reveals the text of the label on its own game object character by character on the
// toolkit's real-time clock (so it runs while the game is paused), with extra pauses after
// line breaks and sentence ends and an optional fade-in of each revealed piece. Markup
// tags appear whole, together with the character after them. Works on the label's
// processed (wrapped) text so lines break where the final text breaks.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UILabel;
struct UIScrollView;

struct UITypewriterEffect : MovraEngine::MovraBehaviour
{
    struct FadeEntry
    {
        int32_t index;
        tressel::String* text;
        float alpha;
        bool operator==(const FadeEntry& other) const
        {
            return index == other.index && text == other.text && alpha == other.alpha;
        }
    };

    int32_t charactersPerSecond;
    float fadeTime;
    float punctuationDelay;
    float lineBreakDelay;
    UIScrollView* scrollView;
    bool keepFullSize;
    EventDelegate::List* onFinished;
    UILabel* label;
    tressel::String* fullText;
    int32_t offset;
    float nextCharTime;
    bool resetPending;
    bool active;
    GrowList<FadeEntry>* fades;

    // The component whose finished list is running; null otherwise.
    static UITypewriterEffect* current;

    void Ctor();
    bool get_isActive() { return active; }
    void ResetToStart() { resetPending = true; }
    void Finish();
    // A label comes with the component.
    void Awake();
    void OnEnable();
    void Update();

private:
    tressel::String* RevealedText(bool hideRest);
    void SetLabelText(tressel::String* text);
    void UpdateScrollView();
    void RunFinished();
};

// Makes the text after it fully transparent (an alpha code).
inline constexpr const char* kTypewriterHiddenTag = "[00]";
} // namespace XUI
