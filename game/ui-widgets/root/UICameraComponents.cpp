/*
 * Keeps a camera's view in step with the screen. One component sets its camera's orthographic size
 * from the pixel height of its viewport; the other fits its camera's viewport to two corner
 * transforms as seen by a source camera. Start finds the cameras, and Refresh does the work,
 * writing to the camera only on a change and returning early while something it needs is absent.
 */
#include "game/ui-widgets/root/UICameraComponents.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRoot.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UIOrthographicCamera, MovraEngine::MovraBehaviour> s_UIOrthographicCamera(
    kToolkitImage, kToolkitNamespace, "UIOrthographicCamera",
    [](tressel::ClassBuilder<UIOrthographicCamera>& c)
    {
        // The registered names mCam and mTrans stand for camera and cachedTransform, so a renamed
        // member must keep its string.
        c.Field("mCam", &UIOrthographicCamera::camera, tressel::kFieldPrivate);
        c.Field("mTrans", &UIOrthographicCamera::cachedTransform, tressel::kFieldPrivate);
        c.Method<&UIOrthographicCamera::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIOrthographicCamera::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIOrthographicCamera::Refresh>("Refresh");
    });

tressel::ClassDef<UIViewportCamera, MovraEngine::MovraBehaviour> s_UIViewportCamera(
    kToolkitImage, kToolkitNamespace, "UIViewportCamera",
    [](tressel::ClassBuilder<UIViewportCamera>& c)
    {
        c.Constructor<&UIViewportCamera::Ctor>();
        c.Field("sourceCamera", &UIViewportCamera::sourceCamera);
        c.Field("topLeftCorner", &UIViewportCamera::topLeftCorner);
        c.Field("bottomRightCorner", &UIViewportCamera::bottomRightCorner);
        c.Field("fullSize", &UIViewportCamera::fullSize);
        c.Field("mCam", &UIViewportCamera::camera, tressel::kFieldPrivate);
        c.Method<&UIViewportCamera::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIViewportCamera::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
        c.Method<&UIViewportCamera::Refresh>("Refresh");
    });

bool CameraAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
} // namespace

void UIOrthographicCamera::Start()
{
    camera = GetComponent<MovraEngine::Camera>();
    cachedTransform = get_transform();
    if (CameraAlive(camera))
        camera->set_orthographic(true);
}

void UIOrthographicCamera::Refresh()
{
    if (!CameraAlive(camera) || !CameraAlive(cachedTransform))
        return;
    const MovraEngine::Rect r = camera->get_rect();
    const float h = static_cast<float>(MovraEngine::Screen::get_height());
    // Orthographic size is half the visible height, so at scale 1 one world unit covers one pixel.
    // A full viewport on a 1080 pixel screen gives 540, and one half as tall gives 270.
    const float size = (r.get_yMax() * h - r.get_yMin() * h) * 0.5f * cachedTransform->get_lossyScale().y;
    // The tolerance avoids rewriting the camera for mere rounding noise.
    if (!MovraEngine::Mathf::Approximately(camera->get_orthographicSize(), size))
        camera->set_orthographicSize(size);
}

// This is the orthographic size for a viewport as tall as the screen; Refresh scales it down for a
// shorter one.
void UIViewportCamera::Ctor() { fullSize = 1.0f; }

void UIViewportCamera::Start()
{
    camera = GetComponent<MovraEngine::Camera>();
    // The main camera is only a fallback; an assigned source camera is kept.
    if (!CameraAlive(sourceCamera))
        sourceCamera = MovraEngine::Camera::get_main();
}

void UIViewportCamera::Refresh()
{
    if (!CameraAlive(topLeftCorner) || !CameraAlive(bottomRightCorner) || !CameraAlive(sourceCamera) ||
        !CameraAlive(camera))
        return;
    const MovraEngine::Vector3 tl = sourceCamera->WorldToScreenPoint(topLeftCorner->get_position());
    const MovraEngine::Vector3 br = sourceCamera->WorldToScreenPoint(bottomRightCorner->get_position());
    const float w = static_cast<float>(MovraEngine::Screen::get_width());
    const float h = static_cast<float>(MovraEngine::Screen::get_height());
    // Both sizes are divisors below, so an empty screen leaves the camera as it was.
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Screen y grows upwards, so the bottom right corner gives the lower edge. Corners at (480,
    // 810) and (1440, 270) on a 1920 x 1080 screen give x and y of 0.25 and a width and height of
    // 0.5.
    const MovraEngine::Rect rect(tl.x / w, br.y / h, (br.x - tl.x) / w, (tl.y - br.y) / h);
    const MovraEngine::Rect current = camera->get_rect();
    if (current.get_x() != rect.get_x() || current.get_y() != rect.get_y() ||
        current.get_width() != rect.get_width() || current.get_height() != rect.get_height())
        camera->set_rect(rect);
    // Shrinking the size with the viewport keeps the contents equally large on screen: half the
    // height shows half as many world units.
    const float size = fullSize * rect.get_height();
    if (camera->get_orthographicSize() != size)
        camera->set_orthographicSize(size);
}

void detail::LinkUICameraComponents()
{
    // Stores a function rather than the type itself, so the class is looked up when the function
    // is called, not when this line runs.
    UIRoot::orthographicCameraType = [] { return MovraEngine::TypeOfClass<UIOrthographicCamera>(); };
}
} // namespace XUI
