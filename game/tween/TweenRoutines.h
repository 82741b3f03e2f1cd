#pragma once
// The resumable routines of a tween: the start routine made by Start, the delay routine
// started by name (so a pause can stop it by that name) and the restart routine of repeats.
// Each ends after one BeginRun. Classes of "Game.dll".
#include <cstdint>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/CoreLibrary.h"

namespace Game
{
struct TweenRoutine : tressel::Object
{
    // 0 when made, 1 after the first yield, -1 when finished or disposed.
    int32_t state;
    tressel::Object* current;
    ObjectTween* tween;

    tressel::Object* get_Current() { return current; }
    void Dispose() { state = -1; }
    // Routines are never rewound: NotSupportedException.
    void Reset();
};

struct StartRoutine : TweenRoutine
{
    bool MoveNext();
};

struct DelayRoutine : TweenRoutine
{
    bool MoveNext();
};

struct RestartRoutine : TweenRoutine
{
    bool MoveNext();
};
} // namespace Game
