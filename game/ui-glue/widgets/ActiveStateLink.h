#pragma once
// Scene-set activity links: once per frame a link combines the activity of its sources (all or
// any, optionally inverted) and switches its targets with the result. A source carrying a link
// of its own counts with that link's result, so links chain; each link evaluates at most once a
// frame, which also ends cycles (the inner link of a cycle reads the outer one's last result).
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct ActiveStateLink : MovraEngine::MovraBehaviour
{
    bool anyActive;
    tressel::ArrayOf<MovraEngine::GameObject*>* sources;
    tressel::ArrayOf<ActiveStateLink*>* sourceLinks;
    bool invertSources;
    tressel::ArrayOf<MovraEngine::GameObject*>* targets;
    int32_t lastEvaluatedFrame;
    bool isActive;
    bool linksCached;

    // The frame number evaluations compare against (a test hook; the engine's frame count).
    static int32_t (*frameNumber)();

    void Ctor() { lastEvaluatedFrame = -1; }
    bool get_isActive() { return isActive; }
    void Invalidate() { lastEvaluatedFrame = -1; }
    void CacheSourceLinks();
    void Evaluate();
    static bool IsSourceActive(MovraEngine::GameObject* gameObject, ActiveStateLink* link);

    // Engine messages: links are cached at start-up and evaluated every frame; a link that is
    // switched on again evaluates afresh.
    void Start() { CacheSourceLinks(); }
    void OnEnable() { Invalidate(); }
    void LateUpdate() { Evaluate(); }
};

namespace detail
{
void LinkActiveStateLink();
}
} // namespace XUI
