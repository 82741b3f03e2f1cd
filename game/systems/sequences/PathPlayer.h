#pragma once
// Paths for sequences: a PathComponent's children are its points; a PathFollowerNode (a
// sequence node) moves its own transform, or the main camera, along one at the path's speed;
// the PathPlayer lets Lua run a path found by name under a root and be called at its end.
#include <cstdint>

#include "game/systems/sequences/LuaSequence.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
struct PathComponent : MovraEngine::MovraBehaviour
{
    // Metres per second along the path.
    float speed;
    tressel::ArrayOf<MovraEngine::Vector3>* points;
    float length;

    void Construct();
    // The points from the children's world positions, and the length through them.
    void Prepare();
};

// Modes: 0 places the moved transform, 1 also turns it along the path, 2 runs the path from
// its end to its start.
struct PathFollowerNode : SequenceNodeBase
{
    MovraEngine::Transform* pathObject;
    bool ownTarget;
    int32_t mode;
    float travelled;

    void Construct();
    MovraEngine::Transform* Moved();
    // Moves by `delta` seconds of travel; finishes at the end.
    void Travel(float delta);
};

struct PathPlayer : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kNoRef = -2;

    MovraEngine::Transform* root;
    PathFollowerNode* follower;
    bool waiting;
    int32_t callbackRef;
    tressel::String* pathName;

    void Construct();
    // The player on the component's object, added when it has none.
    static PathPlayer* AddTo(MovraEngine::Component* component);
    // `callback` is a Lua registry reference this call takes over (kNoRef for none).
    void Play(tressel::String* name, int32_t callback);
    void Update();
    void SetRoot(MovraEngine::Transform* transform);
    void Stop();
    // A player that goes while it waits lets its Lua function go.
    void OnDestroy();

private:
    void ReleaseCallback();
};

void LinkPathPlayer();
} // namespace Game
