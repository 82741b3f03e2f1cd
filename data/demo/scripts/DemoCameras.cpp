/*
 * Drives four camera behaviours, which the engine calls through the method names registered at the
 * bottom, and writes their progress to the log. Two of them count their own updates and act when
 * the count equals a fixed number. Two filter a camera's image with a material that is made at the
 * first image for which a shader is found and then kept. Cameras are reached through CameraOf,
 * whose null result means there is no camera to work on. The behaviours share helpers but no
 * state.
 */
#include "data/demo/scripts/DemoCameras.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/Camera.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
constexpr const char* kCamerasImage = "Game.dll";
// Frames of the corner camera's turn: away at the first, back at the second.
constexpr int32_t kTurnAwayFrame = 15;
// Both numbers are compared with the script's own update count, not with the engine's frame
// number, so they shift if the script starts late.
constexpr int32_t kTurnBackFrame = 35;

void LogCameras(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Tests the object and its camera with op_Implicit, the engine's own truth test, and turns a
// camera that fails it into nullptr. Callers can then make do with a plain null check.
MovraEngine::Camera* CameraOf(MovraEngine::GameObject* gameObject)
{
    if (!MovraEngine::Object::op_Implicit(gameObject))
        return nullptr;
    auto* camera = static_cast<MovraEngine::Camera*>(gameObject->get_camera());
    return MovraEngine::Object::op_Implicit(camera) ? camera : nullptr;
}

struct DemoCameras : MovraEngine::MovraBehaviour
{
    // Updates seen so far. Nothing here sets it to zero: the count relies on the object's fields
    // starting zeroed.
    int32_t frames;
    // Made at the first filtered image and kept for later ones, so that a material is not created
    // per image.
    MovraEngine::Material* tint;

    void Start()
    {
        MovraEngine::Camera* corner = CameraOf(get_gameObject());
        if (corner != nullptr)
        {
            // The greater depth puts this camera's picture over the main camera's. The rectangle
            // is in fractions of the screen: on 1280x720 it covers 320x180 pixels, starting 960
            // from the left at the bottom edge.
            corner->set_depth(1.0f);
            corner->set_rect(MovraEngine::Rect(0.75f, 0.0f, 0.25f, 0.25f));
        }
        LogCameras(FormatString("DemoCameras: %d cameras", MovraEngine::Camera::get_allCamerasCount()));
        MovraEngine::Camera* main = CameraOf(MovraEngine::GameObject::Find(tressel::NewString("Main Camera")));
        // What follows needs the main camera; the corner camera is already placed by now and keeps
        // its place.
        if (main == nullptr)
        {
            LogCameras("DemoCameras: no main camera");
            return;
        }
        const MovraEngine::Vector3 cube = main->WorldToScreenPoint(MovraEngine::Vector3(0.0f, 0.0f, 0.0f));
        LogCameras(FormatString("DemoCameras: cube on screen at (%.1f, %.1f, %.1f)", static_cast<double>(cube.x),
                                static_cast<double>(cube.y), static_cast<double>(cube.z)));
        // Viewport coordinates run from 0 to 1, so (0.5, 0.5) is the centre at any resolution.
        const MovraEngine::Ray ray = main->ViewportPointToRay(MovraEngine::Vector3(0.5f, 0.5f, 0.0f));
        LogCameras(FormatString("DemoCameras: centre ray from (%.2f, %.2f, %.2f) along (%.2f, %.2f, %.2f)",
                                static_cast<double>(ray.m_Origin.x), static_cast<double>(ray.m_Origin.y),
                                static_cast<double>(ray.m_Origin.z), static_cast<double>(ray.m_Direction.x),
                                static_cast<double>(ray.m_Direction.y), static_cast<double>(ray.m_Direction.z)));
    }

    void Update()
    {
        ++frames;
        if (frames != kTurnAwayFrame && frames != kTurnBackFrame)
            return;
        // The rotation is relative to the current pose. Two half turns add up to 360 degrees, so
        // the second call restores the first pose; changing one angle alone would leave the camera
        // askew.
        get_gameObject()->get_transform()->Rotate(MovraEngine::Vector3(0.0f, 180.0f, 0.0f));
        LogCameras(frames == kTurnAwayFrame ? "DemoCameras: corner camera turns away"
                                            : "DemoCameras: corner camera turns back");
    }

    // The corner camera's image filter: its picture tinted warm through Graphics.Blit.
    void OnRenderImage(MovraEngine::RenderTexture* source, MovraEngine::RenderTexture* destination)
    {
        if (!MovraEngine::Object::op_Implicit(tint))
        {
            // The shader is looked up by name until it is found; after that the kept material
            // skips this branch, so the log line below appears once per material.
            MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("Hidden/DemoTint"));
            if (!MovraEngine::Object::op_Implicit(shader))
                return;
            tint = MovraEngine::Material::New(shader);
            LogCameras("DemoCameras: corner camera tinted");
        }
        MovraEngine::Graphics::Blit(source, destination, tint, -1);
    }
};

// The World corner camera's first filter (its bloom comes after it): the same warm tint.
struct DemoTintFilter : MovraEngine::MovraBehaviour
{
    MovraEngine::Material* tint;

    void OnRenderImage(MovraEngine::RenderTexture* source, MovraEngine::RenderTexture* destination)
    {
        if (!MovraEngine::Object::op_Implicit(tint))
        {
            // Without the tint the picture is passed on as it is.
            MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("Hidden/DemoTint"));
            // The plain copy shader is tried when the tint is absent. Whichever is found first
            // stays in the material, and the choice is not made again while that material lives.
            if (!MovraEngine::Object::op_Implicit(shader))
                shader = MovraEngine::Shader::Find(tressel::NewString("Hidden/BlitCopy"));
            if (!MovraEngine::Object::op_Implicit(shader))
                return;
            tint = MovraEngine::Material::New(shader);
            LogCameras("DemoTintFilter: corner camera tinted before its bloom");
        }
        MovraEngine::Graphics::Blit(source, destination, tint, -1);
    }
};

// Needs no state: the engine sends these messages when the renderer's visibility changes, and the
// log shows their order.
struct DemoVisibility : MovraEngine::MovraBehaviour
{
    void OnBecameVisible() { LogCameras("DemoVisibility: OnBecameVisible"); }
    void OnBecameInvisible() { LogCameras("DemoVisibility: OnBecameInvisible"); }
};

// On the crate behind World's wall: World Camera culls without its occlusion data from the
// script's first switching update to its second, so the crate is drawn (hidden behind the
// wall by depth) only then.
struct DemoOcclusion : MovraEngine::MovraBehaviour
{
    // Culling is off from update 20 up to update 29 and on again at 30, ten updates in all.
    static constexpr int32_t kOffFrame = 20;
    static constexpr int32_t kOnFrame = 30;
    int32_t frames;

    void Update()
    {
        ++frames;
        if (frames != kOffFrame && frames != kOnFrame)
            return;
        // Found by name at each of the two switches instead of being kept, so a camera replaced in
        // between is still picked up.
        MovraEngine::Camera* world = CameraOf(MovraEngine::GameObject::Find(tressel::NewString("World Camera")));
        if (world == nullptr)
        {
            LogCameras("DemoOcclusion: no World Camera");
            return;
        }
        // One comparison serves both switches: at count 20 it gives false, at 30 true.
        world->set_useOcclusionCulling(frames == kOnFrame);
        // The message follows the value read back from the camera, not the one just passed in.
        LogCameras(world->get_useOcclusionCulling() ? "DemoOcclusion: World Camera occlusion culling on"
                                                    : "DemoOcclusion: World Camera occlusion culling off");
    }
};

// These static objects describe the classes to the run time while the program's statics are
// constructed. The strings are the names the engine finds the messages by, so renaming a method
// means keeping its string.
tressel::ClassDef<DemoCameras, MovraEngine::MovraBehaviour> s_DemoCameras(
    kCamerasImage, "Demo", "DemoCameras", [](tressel::ClassBuilder<DemoCameras>& c) {
        c.Field("frames", &DemoCameras::frames, tressel::kFieldPrivate);
        c.Field("tint", &DemoCameras::tint, tressel::kFieldPrivate);
        c.Method<&DemoCameras::Start>("Start");
        c.Method<&DemoCameras::Update>("Update");
        c.Method<&DemoCameras::OnRenderImage>("OnRenderImage");
    });

tressel::ClassDef<DemoTintFilter, MovraEngine::MovraBehaviour> s_DemoTintFilter(
    kCamerasImage, "Demo", "DemoTintFilter", [](tressel::ClassBuilder<DemoTintFilter>& c) {
        c.Field("tint", &DemoTintFilter::tint, tressel::kFieldPrivate);
        c.Method<&DemoTintFilter::OnRenderImage>("OnRenderImage");
    });

tressel::ClassDef<DemoVisibility, MovraEngine::MovraBehaviour> s_DemoVisibility(
    kCamerasImage, "Demo", "DemoVisibility", [](tressel::ClassBuilder<DemoVisibility>& c) {
        c.Method<&DemoVisibility::OnBecameVisible>("OnBecameVisible");
        c.Method<&DemoVisibility::OnBecameInvisible>("OnBecameInvisible");
    });

tressel::ClassDef<DemoOcclusion, MovraEngine::MovraBehaviour> s_DemoOcclusion(
    kCamerasImage, "Demo", "DemoOcclusion", [](tressel::ClassBuilder<DemoOcclusion>& c) {
        c.Field("frames", &DemoOcclusion::frames, tressel::kFieldPrivate);
        c.Method<&DemoOcclusion::Update>("Update");
    });
} // namespace
} // namespace Demo

// Empty on purpose: calling it makes the linker keep this unit, and with it the static class
// definitions above.
void RegisterDemoCameras() {}
