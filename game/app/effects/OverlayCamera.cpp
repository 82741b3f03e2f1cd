/*
 * Keeps a second camera in step with the source camera and renders it twice by hand. BindCamera
 * has to find the source first; RenderPasses then copies its settings anew on each call, so a
 * change to the source reaches the overlay the next time the passes run.
 */
#include "game/app/effects/OverlayCamera.h"

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
namespace
{
bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
} // namespace

void OverlayCamera::BindCamera() { sourceCamera = get_gameObject()->GetComponent<MovraEngine::Camera>(); }

void OverlayCamera::RenderPasses()
{
    // Without a source or a second camera there is nothing to draw; drawing with the source
    // camera itself would render it from inside its own render and then switch it off.
    if (!Alive(sourceCamera) || !Alive(overlayCamera) || overlayCamera == sourceCamera)
        return;
    if (sourceCamera->get_cullingMask() == 0)
        return;
    overlayCamera->set_enabled(true);
    // The copy overwrites the overlay camera's settings, so the masks, clear flags and occlusion
    // setting have to be set after it.
    overlayCamera->CopyFrom(sourceCamera);

    overlayCamera->set_cullingMask(replacementMask);
    overlayCamera->set_clearFlags(kClearNothing);
    overlayCamera->set_useOcclusionCulling(false);
    overlayCamera->RenderWithShader(replacementShader, tressel::NewString(""));

    // The clear flags set for the first pass still hold here, so this pass keeps what the first
    // one drew.
    overlayCamera->set_cullingMask(normalMask);
    overlayCamera->set_useOcclusionCulling(sourceCamera->get_useOcclusionCulling());
    overlayCamera->Render();

    overlayCamera->set_enabled(false);
}

namespace
{
tressel::ClassDef<OverlayCamera, MovraEngine::MovraBehaviour> s_OverlayCamera(
    "Game.dll", "Game", "OverlayCamera", [](tressel::ClassBuilder<OverlayCamera>& c) {
        c.Field("replacementShader", &OverlayCamera::replacementShader);
        c.Field("normalMask", &OverlayCamera::normalMask);
        c.Field("replacementMask", &OverlayCamera::replacementMask);
        c.Field("overlayCamera", &OverlayCamera::overlayCamera);
        c.Field("sourceCamera", &OverlayCamera::sourceCamera);
        c.Method<&OverlayCamera::Start>("Start");
        c.Method<&OverlayCamera::OnPostRender>("OnPostRender");
        c.Method<&OverlayCamera::BindCamera>("BindCamera");
        c.Method<&OverlayCamera::RenderPasses>("RenderPasses");
    });
} // namespace

// The empty body is enough: a call makes the linker keep this object file, whose static definition
// above registers the class.
void RegisterOverlayCamera() {}
} // namespace Game
