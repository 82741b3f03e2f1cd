/*
 * Polls the keyboard each frame and starts a full-screen movie when the key goes down.
 */
#include "data/demo/scripts/DemoMovie.h"

#include "Runtime/Input/InputManager.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoMovie : MovraEngine::MovraBehaviour
{
    void Update()
    {
        // Tests for the press and not the held state, so holding the key does not ask for the
        // movie again every frame.
        if (!InputImpl::GetKeyDownString("m"))
            return;
        // Opaque black fills what AspectFit leaves free when the movie's shape differs from the
        // screen's.
        MovraEngine::Handheld::PlayFullScreenMovie(tressel::NewString("movies/demo_intro.mp4"),
                                                   MovraEngine::Color(0.0f, 0.0f, 0.0f, 1.0f),
                                                   MovraEngine::FullScreenMovieControlMode::CancelOnInput,
                                                   MovraEngine::FullScreenMovieScalingMode::AspectFit);
    }
};

tressel::ClassDef<DemoMovie, MovraEngine::MovraBehaviour> s_DemoMovie(
    "Game.dll", "Demo", "DemoMovie", [](tressel::ClassBuilder<DemoMovie>& c) { c.Method<&DemoMovie::Update>("Update"); });
} // namespace
} // namespace Demo

void RegisterDemoMovie() {}
