#pragma once
// Queues layout rebuilds: a request for a rect transform walks up to the topmost rect
// transform of the chain of layout groups above it (the layout root) and queues one entry for
// that root with the canvas update registry. In the registry's layout phase the entry runs
// four passes over the root's subtree: horizontal sizes bottom-up, horizontal placement
// top-down, then the same vertically, so widths are final before heights are computed.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"

namespace MovraEngine
{
struct Component;
struct RectTransform;
struct Transform;
} // namespace MovraEngine

namespace MovraEngine::UI
{
// One queued rebuild of a layout root. The rebuilder keeps one entry per root while it is
// queued, so asking twice for the same root queues it once.
struct LayoutRebuildEntry : tressel::Object
{
    RectTransform* root;
    int32_t cachedHash;

    void Rebuild(CanvasUpdatePhase phase);
    Transform* GetTransform();
    bool IsDestroyed();
    tressel::String* ToString();
    int32_t GetHashCode() { return cachedHash; }
};

struct LayoutRebuilder : tressel::Object
{
    static void RequestLayoutRebuild(RectTransform* rect);
    static void RequestRootRebuild(RectTransform* root);
    static bool HasLayoutGroup(RectTransform* rect);
    static bool HasLayoutDriver(RectTransform* rect);
    static void OnDrivenPropertiesReapplied(RectTransform* rect);
    // The passes over a subtree (the entry's rebuild runs all four).
    static void ComputePass(RectTransform* rect, bool vertical);
    static void DrivePass(RectTransform* rect, bool vertical);
    static void RebuildRoot(RectTransform* root);
    // Installs this rebuilder as the graphics' layout hook.
    static void Install();
};

namespace detail
{
void LinkLayoutRebuilder();
}
} // namespace MovraEngine::UI
