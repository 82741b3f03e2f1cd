// The tween members the game's Lua scripts use, bound with the template binder (vectors
// cross as tables, colours and rotations boxed).
#include "game/lua/LuaBinder.h"
#include "game/ui-widgets/tweens/Tweens.h"

namespace XUI
{
// Each derived class names its base by string, so that string has to match the name given to the
// first registration. Renaming the base means changing every Base call below.
void AddTweenLuaBindings()
{
    using Game::LuaClass;
    // The cast pins Play to the form taking one bool, since a template argument must name a single
    // function.
    LuaClass<UITweener>("UITweener")
        .Method<&UITweener::get_amountPerDelta>("get_amountPerDelta")
        .Method<&UITweener::set_amountPerDelta>("set_amountPerDelta")
        .Method<&UITweener::get_tweenFactor>("get_tweenFactor")
        .Method<&UITweener::set_tweenFactor>("set_tweenFactor")
        .Method<&UITweener::get_direction>("get_direction")
        .Method<static_cast<void (UITweener::*)(bool)>(&UITweener::Play)>("Play")
        .Method<&UITweener::PlayForward>("PlayForward")
        .Method<&UITweener::PlayReverse>("PlayReverse")
        .Method<&UITweener::ResetToBeginning>("ResetToBeginning")
        .Method<&UITweener::Toggle>("Toggle")
        .Method<&UITweener::Sample>("Sample")
        .Commit();
    // Both name pairs bind the same two functions, so a script gets identical behaviour from
    // either. The ends are not bound here; StartOn fills them from the current alpha and its
    // argument.
    LuaClass<TweenAlpha>("TweenAlpha")
        .Base("UITweener")
        .Method<&TweenAlpha::get_value>("get_value")
        .Method<&TweenAlpha::set_value>("set_value")
        .Method<&TweenAlpha::get_value>("get_alpha")
        .Method<&TweenAlpha::set_value>("set_alpha")
        .Static<&TweenAlpha::StartOn>("StartOn")
        .Commit();
    // The ends are plain fields here. The update step reads them afresh, so a script's change
    // shows from the next step on.
    LuaClass<TweenColor>("TweenColor")
        .Base("UITweener")
        .Field<&TweenColor::from>("from")
        .Field<&TweenColor::to>("to")
        .Method<&TweenColor::get_value>("get_value")
        .Method<&TweenColor::set_value>("set_value")
        .Method<&TweenColor::get_value>("get_color")
        .Method<&TweenColor::set_value>("set_color")
        .Static<&TweenColor::StartOn>("StartOn")
        .Commit();
    // A value of 0 from get_value can mean that the object has no camera.
    LuaClass<TweenFieldOfView>("TweenFieldOfView")
        .Base("UITweener")
        .Method<&TweenFieldOfView::get_value>("get_value")
        .Method<&TweenFieldOfView::set_value>("set_value")
        .Static<&TweenFieldOfView::StartOn>("StartOn")
        .Commit();
    LuaClass<TweenOrthographicSize>("TweenOrthographicSize")
        .Base("UITweener")
        .Method<&TweenOrthographicSize::get_value>("get_value")
        .Method<&TweenOrthographicSize::set_value>("set_value")
        .Static<&TweenOrthographicSize::StartOn>("StartOn")
        .Commit();
    // Unlike most tweens here, StartOn takes a widget instead of a game object, and the width is a
    // whole number.
    LuaClass<TweenWidth>("TweenWidth")
        .Base("UITweener")
        .Method<&TweenWidth::get_value>("get_value")
        .Method<&TweenWidth::set_value>("set_value")
        .Static<&TweenWidth::StartOn>("StartOn")
        .Commit();
    // StartOn returns null when the widget passed in is not alive, so a script should test the
    // result before using it.
    LuaClass<TweenHeight>("TweenHeight")
        .Base("UITweener")
        .Method<&TweenHeight::get_value>("get_value")
        .Method<&TweenHeight::set_value>("set_value")
        .Static<&TweenHeight::StartOn>("StartOn")
        .Commit();
    // Reading the value is not free of effects: without an audio source it logs an error and
    // switches the tween off.
    LuaClass<TweenVolume>("TweenVolume")
        .Base("UITweener")
        .Method<&TweenVolume::get_value>("get_value")
        .Method<&TweenVolume::set_value>("set_value")
        .Static<&TweenVolume::StartOn>("StartOn")
        .Commit();
    // StartOn reads the start position in the space worldSpace selects at that moment. A script
    // that flips the flag afterwards has to set both ends again in the new space.
    LuaClass<TweenPosition>("TweenPosition")
        .Base("UITweener")
        .Method<&TweenPosition::get_cachedTransform>("get_cachedTransform")
        .Method<&TweenPosition::set_cachedTransform>("set_cachedTransform")
        .Field<&TweenPosition::from>("from")
        .Field<&TweenPosition::to>("to")
        .Method<&TweenPosition::get_value>("get_value")
        .Method<&TweenPosition::set_value>("set_value")
        .Field<&TweenPosition::worldSpace>("worldSpace")
        .Static<&TweenPosition::StartOn>("StartOn")
        .Commit();
    // The ends are vectors of Euler angles, while the value is a quaternion, so the two cannot be
    // assigned to each other directly.
    LuaClass<TweenRotation>("TweenRotation")
        .Base("UITweener")
        .Method<&TweenRotation::get_cachedTransform>("get_cachedTransform")
        .Method<&TweenRotation::set_cachedTransform>("set_cachedTransform")
        .Field<&TweenRotation::from>("from")
        .Field<&TweenRotation::to>("to")
        .Method<&TweenRotation::get_value>("get_value")
        .Method<&TweenRotation::set_value>("set_value")
        .Static<&TweenRotation::StartOn>("StartOn")
        .Commit();
    // The updateTable flag is not bound here, so these bindings give scripts no direct way to ask
    // for container layout.
    LuaClass<TweenScale>("TweenScale")
        .Base("UITweener")
        .Method<&TweenScale::get_cachedTransform>("get_cachedTransform")
        .Method<&TweenScale::set_cachedTransform>("set_cachedTransform")
        .Field<&TweenScale::from>("from")
        .Field<&TweenScale::to>("to")
        .Method<&TweenScale::get_value>("get_value")
        .Method<&TweenScale::set_value>("set_value")
        .Static<&TweenScale::StartOn>("StartOn")
        .Commit();
}
} // namespace XUI
