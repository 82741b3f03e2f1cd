#pragma once
// The toolkit's two springs. A spring panel glides a clipped panel's object to a local
// position while shifting the panel's clip offset back by the same amount, so the content
// stays where it is on screen and the window slides over it. A spring position moves a
// transform towards a target, covering a share of the rest each frame that depends only on
// the time passed, snaps when close and reports its arrival.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;
struct UIScrollView;

struct SpringPanel : MovraEngine::MovraBehaviour
{
    // Parameterless; called once on arrival.
    struct OnFinished : tressel::MulticastDelegate
    {
    };
    // (int state, Vector3 local position): 0 on start, 1 on each moving step, 2 on arrival.
    struct OnProgress : tressel::MulticastDelegate
    {
    };

    MovraEngine::Vector3 target;
    float strength;
    OnFinished* onFinished;
    OnProgress* onProgress;
    UIPanel* mPanel;
    MovraEngine::Transform* mTrans;
    UIScrollView* mDrag;

    static SpringPanel* current;

    void Ctor();
    static SpringPanel* StartOn(MovraEngine::GameObject* gameObject, MovraEngine::Vector3 position, float strength);
    void Start();
    // Steps through AdvanceTowardsPosition's slot, so a managed subclass's override runs.
    void Update();
    // One step of the glide with the toolkit's unscaled frame time; the class's first
    // overridable member.
    void AdvanceTowardsPosition();

private:
    void Progress(int32_t state, MovraEngine::Vector3 position);
};

struct SpringPosition : MovraEngine::MovraBehaviour
{
    struct OnFinished : tressel::MulticastDelegate
    {
    };

    MovraEngine::Vector3 target;
    float strength;
    bool worldSpace;
    bool ignoreTimeScale;
    bool updateScrollView;
    OnFinished* onFinished;
    MovraEngine::GameObject* finishReceiver;
    tressel::String* finishMessage;
    MovraEngine::Transform* mTrans;
    float mThreshold;
    UIScrollView* mSv;

    static SpringPosition* current;

    void Ctor();
    static SpringPosition* StartOn(MovraEngine::GameObject* gameObject, MovraEngine::Vector3 position, float strength);
    void Start();
    void Update();
    // The step with an explicit frame time (the per-frame message picks the clock).
    void Step(float delta);
    void NotifyListeners();
};

namespace detail
{
void LinkSprings();
}
} // namespace XUI
