#pragma once
// Key-level editing of clip curves (float, vector and quaternion keys alike): cutting a time
// range out of a curve, splitting a Hermite segment, closing a loop with a copy of the first
// key, and copying a clip's time range into another clip.
#include "Runtime/Animation/AnimationClip.h"

// The key at t on the Hermite segment from a to b (its slope as both slopes); before or past
// the segment, the nearer end's value with flat slopes; a stepped segment (an infinite slope on
// either side) holds a's value. Key editing and the clip's curve merge both split with it.
Keyframe SplitKey(const Keyframe& a, const Keyframe& b, float t);
Vector3Keyframe SplitKey(const Vector3Keyframe& a, const Vector3Keyframe& b, float t);
QuaternionKeyframe SplitKey(const QuaternionKeyframe& a, const QuaternionKeyframe& b, float t);

// The first key at or after t, or the one before it when that lies nearer (the earlier on a
// tie); the last key when none lies at or after t. -1 for an empty curve.
int FindNearestKey(const AnimationCurve& curve, float t);
int FindNearestKey(const Vector3AnimationCurve& curve, float t);
int FindNearestKey(const QuaternionAnimationCurve& curve, float t);

// The keys of source within [start, stop], split at the ends and shifted to begin at `start`,
// replace target's keys; false (target untouched) for fewer than two keys or a range shorter
// than a millisecond once clamped to the keys.
bool ExtractCurveRange(const AnimationCurve& source, AnimationCurve& target, float start, float stop);
bool ExtractCurveRange(const Vector3AnimationCurve& source, Vector3AnimationCurve& target, float start, float stop);
bool ExtractCurveRange(const QuaternionAnimationCurve& source, QuaternionAnimationCurve& target, float start,
                       float stop);

// Adds a copy of the first key at t (unless a key is there) and smooths the first and last
// keys' slopes across the loop.
void AddLoopFrame(AnimationCurve& curve, float t);
void AddLoopFrame(Vector3AnimationCurve& curve, float t);
void AddLoopFrame(QuaternionAnimationCurve& curve, float t);

// The last key takes the hemisphere of the one before it; its slopes continue the loop.
void FixLastQuaternionKey(QuaternionAnimationCurve& curve);

// Copies the curves of [min(a, b), max(a, b)] of source into target, starting at time 0; with
// addLoopFrame each copied curve closes its loop one sample after its end.
void CopyClipTimeRange(AnimationClip& source, AnimationClip& target, bool addLoopFrame, float a, float b);
