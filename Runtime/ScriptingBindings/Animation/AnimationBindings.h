#pragma once
// Native bodies of the internal calls of legacy animation (AnimationCurve, AnimationClip,
// Animation, AnimationState). The unit registers its bodies beside them; LinkAnimationBindings
// keeps it in the program and must be called before the run time registers its internal calls.

namespace AnimationBindings
{
void LinkAnimationBindings();
// The least Animator's bodies (called by LinkAnimationBindings).
void LinkAnimatorBindings();
}
