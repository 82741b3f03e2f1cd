#pragma once
// A flip-book on the atlas sprite of its game object: the frames are the atlas's sprites
// whose names begin with a prefix, in sorted order, shown at a fixed rate in unscaled time
// (so it keeps playing while the game is paused or slowed).
#include <cstdint>

#include "game/ui-widgets/sprites/UISprite.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UISpriteAnimation : MovraEngine::MovraBehaviour
{
    int32_t mFPS;
    tressel::String* mPrefix;
    bool mLoop;
    bool mSnap;
    UISprite* mSprite;
    float mDelta;
    int32_t mIndex;
    bool mActive;
    tressel::List<tressel::String*>* mSpriteNames;

    void Ctor();

    int32_t get_frames();
    int32_t get_framesPerSecond() { return mFPS; }
    void set_framesPerSecond(int32_t value) { mFPS = value; }
    tressel::String* get_namePrefix() { return mPrefix; }
    void set_namePrefix(tressel::String* value);
    bool get_loop() { return mLoop; }
    void set_loop(bool value) { mLoop = value; }
    bool get_snapToSprite() { return mSnap; }
    void set_snapToSprite(bool value) { mSnap = value; }
    bool get_isPlaying() { return mActive; }

    void Start() { RebuildSpriteList(); }
    void Update();
    void RebuildSpriteList();
    void Restart();
    // One step of Update with the given unscaled frame time (Update passes the clock's).
    void Advance(float deltaTime);
};

namespace detail
{
void LinkUISpriteAnimation();
}
} // namespace XUI
