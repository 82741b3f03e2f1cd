#pragma once
// Plays a legacy animation or an animator state forwards or backwards on the toolkit's
// real-time clock, so that interface animations run while the game's time scale is 0, and
// reports the end of a play through its finish list. Added on demand to the object that carries the animation; it stays
// enabled while a play runs and disables itself when the play ends.
#include <cstdint>

#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Animation/Animator.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

class Animation;

namespace XUI
{
struct ActiveAnimation : MovraEngine::MovraBehaviour
{
    EventDelegate::List* onFinished;
    MovraEngine::GameObject* finishReceiver;
    tressel::String* finishMessage;
    MovraEngine::Animation* animation;
    int32_t lastDirection;
    int32_t disableDirection;
    bool notifyPending;
    MovraEngine::Animator* animator;
    tressel::String* clipName;

    static ActiveAnimation* current;
    // Brings the panels below a just-activated object up to date at once (installed by the
    // widget library; none while it is absent).
    static void (*refreshPanels)(MovraEngine::GameObject* gameObject);

    void Ctor();

    static ActiveAnimation* Play(MovraEngine::Animation* animation, tressel::String* clipName, int32_t direction,
                                 int32_t enableCondition, int32_t disableCondition);
    static ActiveAnimation* Play(MovraEngine::Animation* animation, tressel::String* clipName, int32_t direction)
    {
        return Play(animation, clipName, direction, 0, 0);
    }
    static ActiveAnimation* Play(MovraEngine::Animation* animation, int32_t direction)
    {
        return Play(animation, nullptr, direction, 0, 0);
    }
    static ActiveAnimation* Play(MovraEngine::Animator* animator, tressel::String* stateName, int32_t direction,
                                 int32_t enableCondition, int32_t disableCondition);

    bool get_isPlaying();
    // The animator's normalised time on layer 0, clamped to 0..1.
    float get_playbackTime();
    void Finish();
    void Reset();

    // Engine messages.
    void Start();
    void Update();

private:
    static ActiveAnimation* Prepare(MovraEngine::Component* target, int32_t enableCondition);
    void PlayInstance(tressel::String* clip, int32_t direction);
    // The end of a play: disabled, the finish list and message, the disable condition.
    void Report();
    ::Animation* Native();
};

namespace detail
{
void LinkActiveAnimation();
}
} // namespace XUI
