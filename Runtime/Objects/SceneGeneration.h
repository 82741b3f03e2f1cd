#pragma once
// The count of changes that can change what a walk up a game object's parents meets: a
// transform's parent, a game object's component list or activity, a behaviour's enabled
// state, a script bound to or released from a behaviour, a managed wrapper bound or unbound,
// an object registered, loaded, repaired or destroyed. An answer found by such a walk and
// remembered under one count holds while the count stays.
#include <atomic>
#include <cstdint>

namespace SceneGenerationDetail
{
extern std::atomic<uint64_t> g_SceneGeneration;
} // namespace SceneGenerationDetail

inline uint64_t SceneGeneration() { return SceneGenerationDetail::g_SceneGeneration.load(std::memory_order_relaxed); }

// Loading threads register objects too, so the count moves atomically; no ordering is needed
// beyond that: the answers it guards are asked on the main thread.
inline void NoteSceneChanged() { SceneGenerationDetail::g_SceneGeneration.fetch_add(1, std::memory_order_relaxed); }
