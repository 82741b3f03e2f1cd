/*
 * Plays atlas sprites as a flip-book on the UISprite of the same object: the frames are the
 * atlas's sprite names that begin with a prefix, in sorted order, and elapsed time moves an index
 * through them. Rebuilding the list also finds the widget, so it has to run before Advance or
 * Restart can show a frame. Both show one by setting the widget's sprite name, which makes the
 * widget look up its record anew.
 */
#include "game/ui-widgets/sprites/UISpriteAnimation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UISpriteAnimation, MovraEngine::MovraBehaviour> s_UISpriteAnimation(
    kToolkitImage, kToolkitNamespace, "UISpriteAnimation",
    [](tressel::ClassBuilder<UISpriteAnimation>& c)
    {
        c.Field("mFPS", &UISpriteAnimation::mFPS, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mPrefix", &UISpriteAnimation::mPrefix, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mLoop", &UISpriteAnimation::mLoop, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSnap", &UISpriteAnimation::mSnap, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSprite", &UISpriteAnimation::mSprite, tressel::kFieldPrivate);
        c.Field("mDelta", &UISpriteAnimation::mDelta, tressel::kFieldPrivate);
        c.Field("mIndex", &UISpriteAnimation::mIndex, tressel::kFieldPrivate);
        c.Field("mActive", &UISpriteAnimation::mActive, tressel::kFieldPrivate);
        c.Field("mSpriteNames", &UISpriteAnimation::mSpriteNames, tressel::kFieldPrivate);
        c.Constructor<&UISpriteAnimation::Ctor>();
        c.Method<&UISpriteAnimation::get_frames>("get_frames");
        c.Method<&UISpriteAnimation::get_framesPerSecond>("get_framesPerSecond");
        c.Method<&UISpriteAnimation::set_framesPerSecond>("set_framesPerSecond");
        c.Method<&UISpriteAnimation::get_namePrefix>("get_namePrefix");
        c.Method<&UISpriteAnimation::set_namePrefix>("set_namePrefix");
        c.Method<&UISpriteAnimation::get_loop>("get_loop");
        c.Method<&UISpriteAnimation::set_loop>("set_loop");
        c.Method<&UISpriteAnimation::get_snapToSprite>("get_snapToSprite");
        c.Method<&UISpriteAnimation::set_snapToSprite>("set_snapToSprite");
        c.Method<&UISpriteAnimation::get_isPlaying>("get_isPlaying");
        c.Method<&UISpriteAnimation::RebuildSpriteList>("RebuildSpriteList");
        c.Method<&UISpriteAnimation::Restart>("Restart");
        c.Method<&UISpriteAnimation::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UISpriteAnimation::Update>("Update", MovraEngine::kPrivateMethod);
    });

std::u16string FlipBookText(tressel::String* text)
{
    return text == nullptr ? std::u16string() : std::u16string(text->Chars(), text->Chars() + text->length);
}
} // namespace

void UISpriteAnimation::Ctor()
{
    mFPS = 30;
    mPrefix = tressel::NewString("");
    mLoop = true;
    mSnap = true;
    mActive = true;
    mSpriteNames = tressel::NewList<tressel::String*>();
}

int32_t UISpriteAnimation::get_frames() { return tressel::ListCount(mSpriteNames); }

void UISpriteAnimation::set_namePrefix(tressel::String* value)
{
    // FlipBookText gives empty text for null, so the second test is what tells a null prefix from
    // an empty one.
    if (FlipBookText(mPrefix) == FlipBookText(value) && (mPrefix == nullptr) == (value == nullptr))
        return;
    mPrefix = value;
    RebuildSpriteList();
}

void UISpriteAnimation::RebuildSpriteList()
{
    if (!RectAlive(mSprite))
        mSprite = GetComponent<UISprite>();
    if (mSpriteNames == nullptr)
        mSpriteNames = tressel::NewList<tressel::String*>();
    // Cleared before the checks, so a missing widget or atlas leaves no frames. mIndex is kept: if
    // it lies past the end of a shorter new list, the next step in Advance wraps it to 0.
    tressel::ListClear(mSpriteNames);
    if (!RectAlive(mSprite) || !RectAlive(mSprite->get_atlas()))
        return;
    tressel::List<UISpriteEntry*>* list = mSprite->get_atlas()->get_spriteList();
    const std::u16string prefix = FlipBookText(mPrefix);
    std::vector<tressel::String*> names;
    for (int32_t i = 0; i < tressel::ListCount(list); ++i)
    {
        UISpriteEntry* entry = list->items->Items()[i];
        if (entry == nullptr || entry->name == nullptr)
            continue;
        // A name shorter than the prefix compares unequal and is left out.
        if (prefix.empty() || FlipBookText(entry->name).compare(0, prefix.size(), prefix) == 0)
            names.push_back(entry->name);
    }
    // Order is by UTF-16 code unit, not by number: walk_10 comes before walk_2, so numbered frames
    // need leading zeros, as in walk_02.
    std::stable_sort(names.begin(), names.end(),
                     [](tressel::String* a, tressel::String* b) { return FlipBookText(a) < FlipBookText(b); });
    for (tressel::String* name : names)
        tressel::ListAdd(mSpriteNames, name);
}

void UISpriteAnimation::Update() { Advance(UIRealTimeClock::get_deltaTime()); }

// Moves at most one frame per call and keeps the time left over. At 10 frames per second the
// period is 0.1: a call with 0.25 from zero steps once and leaves 0.15, so the next call steps
// again however short it is.
void UISpriteAnimation::Advance(float deltaTime)
{
    if (!mActive || get_frames() < 2 || !MovraEngine::Application::get_isPlaying() || mFPS < 1)
        return;
    mDelta += deltaTime;
    const float rate = 1.0f / static_cast<float>(mFPS);
    if (!(mDelta > rate))
        return;
    mDelta = rate > 0.0f ? mDelta - rate : 0.0f;
    if (++mIndex >= get_frames())
    {
        // When a run that does not loop ends, mActive turns false and the block below is skipped,
        // so the last frame stays on the widget although mIndex is back at 0.
        mIndex = 0;
        mActive = mLoop;
    }
    if (mActive && RectAlive(mSprite))
    {
        mSprite->set_atlasSpriteName(tressel::ListAt(mSpriteNames, mIndex));
        // Sizing has to follow the name change, because MakePixelPerfect measures the sprite that
        // the new name resolves to.
        if (mSnap)
            mSprite->MakePixelPerfect();
    }
}

// Also revives a run that ended without looping. With no frames the state is reset but the widget
// keeps its picture.
void UISpriteAnimation::Restart()
{
    mActive = true;
    mIndex = 0;
    if (RectAlive(mSprite) && get_frames() > 0)
    {
        mSprite->set_atlasSpriteName(tressel::ListAt(mSpriteNames, 0));
        if (mSnap)
            mSprite->MakePixelPerfect();
    }
}

void detail::LinkUISpriteAnimation() {}
} // namespace XUI
