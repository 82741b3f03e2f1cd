// Drawing of point lists with the engine's gizmo lines (or, for the editor-only forms, a
// logged error per line), and the one full-screen GUI texture the screen fades animate.
#include "game/tween/ObjectTween.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace Game
{
namespace
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Curve smoothness grows with the list: 3 points give 60 segments, 10 points give 200.
constexpr int32_t kTraceSamplesPerPoint = 20;
constexpr int32_t kScreenTextureFormat = 5; // ARGB32
// Mid grey and fully transparent: a new fade starts invisible.
constexpr Color kFadeStartColour{0.5f, 0.5f, 0.5f, 0.0f};
constexpr Color kFadeBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Raises on a null list, so callers that ask for the count first need no null check of their own.
int32_t TracePointCount(Vector3Array* points)
{
    if (points == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return static_cast<int32_t>(points->length);
}

// The common path of the public trace forms. An empty list returns here, before the curve code
// would evaluate a spline with no points.
void TracePoints(Vector3Array* points, Color colour, TraceBackend backend, bool curve)
{
    if (TracePointCount(points) == 0)
        return;
    if (curve)
        ObjectTween::TraceCurveWith(points, colour, backend);
    else
        ObjectTween::TracePolylineWith(points, colour, backend);
}

// Null and empty are settled before the positions are read; after that the transforms are handled
// as a plain point list.
void TracePoints(TransformArray* points, Color colour, TraceBackend backend, bool curve)
{
    if (points == nullptr)
        tressel::RaiseNullReferenceEmpty();
    if (points->length == 0)
        return;
    TracePoints(ObjectTween::PositionsOf(points), colour, backend, curve);
}

// Both tests are needed: ScreenFadeDestroy leaves the static field set, so a non-null reference
// may point to an object that is already destroyed.
bool FadeObjectExists()
{
    return ObjectTween::screenFadeObject != nullptr && MovraEngine::Object::IsAlive(ObjectTween::screenFadeObject);
}

// Call this only after FadeObjectExists has returned true, since the field is used without a
// check. The result is null if the object has no GUITexture.
MovraEngine::GUITexture* FadeTexture()
{
    return ObjectTween::screenFadeObject->GetComponent<MovraEngine::GUITexture>();
}

// Keeps at most one live fade. If one exists, the call returns null and leaves that fade's texture
// and depth as they are. With solidBlack set, the texture argument is ignored.
GameObject* CreateFade(MovraEngine::Texture* texture, int32_t depth, bool solidBlack)
{
    if (FadeObjectExists())
        return nullptr;
    GameObject* fade = GameObject::New(kScreenFadeObjectName);
    ObjectTween::screenFadeObject = fade;
    // The depth travels in z. ScreenFadeSetDepth later rewrites z alone and keeps this x and y.
    fade->get_transform()->set_position(Vector3(0.5f, 0.5f, static_cast<float>(depth)));
    auto* guiTexture = MovraEngine::CastTo<MovraEngine::GUITexture>(fade->AddComponent(tressel::NewString("GUITexture")));
    // Built after the check for an existing fade, because it allocates a colour for each screen
    // pixel and a refused call should not pay for that.
    if (solidBlack)
        texture = ObjectTween::SolidScreenTexture(kFadeBlack);
    tressel::CheckNotNull(guiTexture);
    guiTexture->set_texture(texture);
    guiTexture->set_color(kFadeStartColour);
    return fade;
}
} // namespace

// Joins neighbouring points, so 4 points give 3 segments: 0-1, 1-2 and 2-3. Writing the test as i
// + 1 < count means a list of one point draws nothing and never reads past its end.
void ObjectTween::TracePolylineWith(Vector3Array* points, Color colour, TraceBackend backend)
{
    const int32_t count = TracePointCount(points);
    MovraEngine::Gizmos::set_color(colour);
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        if (backend == TraceBackend::GizmoLines)
            MovraEngine::Gizmos::DrawLine(points->Items()[i], points->Items()[i + 1]);
        else
            MovraEngine::Debug::LogError(tressel::NewString(kTracePolylineEditorOnly));
    }
}

// Walks the spline in equal steps of its parameter and joins the samples with straight lines. It
// expects at least one point; TracePoints ensures that for the public forms.
void ObjectTween::TraceCurveWith(Vector3Array* points, Color colour, TraceBackend backend)
{
    Vector3Array* controls = ExtendPathPoints(points);
    MovraEngine::Gizmos::set_color(colour);
    Vector3 previous = CatmullRomPoint(controls, 0.0f);
    // Counted from the caller's points, not from the extended control list. With 3 points there
    // are 60 samples, from 1/60 up to 60/60, so the last one lands exactly on the end of the
    // curve.
    const int32_t samples = kTraceSamplesPerPoint * static_cast<int32_t>(points->length);
    for (int32_t i = 1; i <= samples; ++i)
    {
        const Vector3 current = CatmullRomPoint(controls, static_cast<float>(i) / static_cast<float>(samples));
        if (backend == TraceBackend::GizmoLines)
            MovraEngine::Gizmos::DrawLine(current, previous);
        else
            MovraEngine::Debug::LogError(tressel::NewString(kTraceCurveEditorOnly));
        // The end of this segment becomes the start of the next, which keeps the line unbroken and
        // evaluates each sample once.
        previous = current;
    }
}

// The forms from here down differ in three choices: the given colour or the default gizmo colour,
// the backend, and straight or curved. The plain and the Gizmo names lead to the same call.
void ObjectTween::TracePolyline(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolyline(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolyline(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolyline(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolylineGizmo(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolylineGizmo(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolylineGizmo(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, false); }
void ObjectTween::TracePolylineGizmo(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, false); }
// The Editor forms take the same path but log an error for each segment instead of drawing it, so
// 4 points log three errors here.
void ObjectTween::TracePolylineEditor(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::EditorOnly, false); }
void ObjectTween::TracePolylineEditor(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::EditorOnly, false); }
void ObjectTween::TracePolylineEditor(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::EditorOnly, false); }
void ObjectTween::TracePolylineEditor(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::EditorOnly, false); }
void ObjectTween::TraceCurve(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurve(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurve(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurve(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurveGizmo(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurveGizmo(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurveGizmo(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurveGizmo(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::GizmoLines, true); }
void ObjectTween::TraceCurveEditor(Vector3Array* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::EditorOnly, true); }
void ObjectTween::TraceCurveEditor(Vector3Array* p, Color c) { TracePoints(p, c, TraceBackend::EditorOnly, true); }
void ObjectTween::TraceCurveEditor(TransformArray* p) { TracePoints(p, TweenDefaults::gizmoColor, TraceBackend::EditorOnly, true); }
void ObjectTween::TraceCurveEditor(TransformArray* p, Color c) { TracePoints(p, c, TraceBackend::EditorOnly, true); }

// The size is taken from the screen at the time of the call; the texture does not follow a later
// change of resolution.
MovraEngine::Texture2D* ObjectTween::SolidScreenTexture(Color colour)
{
    const int32_t width = MovraEngine::Screen::get_width();
    const int32_t height = MovraEngine::Screen::get_height();
    auto* texture = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
    texture->Construct(width, height, kScreenTextureFormat, false);
    // Multiplied in 64 bits so that the range check sees the true product. 1920 by 1080 gives
    // 2,073,600 and passes, while 65536 by 65536 gives 4,294,967,296, which 32 bits cannot hold,
    // and raises.
    const int64_t pixels = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (pixels < 0 || pixels > INT32_MAX)
        tressel::RaiseException("System", "OverflowException", "The screen has too many pixels for one colour array.");
    auto* colours = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), static_cast<int32_t>(pixels));
    for (int32_t i = 0; i < static_cast<int32_t>(pixels); ++i)
        colours->Items()[i] = colour;
    texture->SetPixels(colours);
    texture->Apply();
    return texture;
}

GameObject* ObjectTween::ScreenFadeCreate(MovraEngine::Texture* texture, int32_t depth)
{
    return CreateFade(texture, depth, false);
}

GameObject* ObjectTween::ScreenFadeCreate(MovraEngine::Texture* texture)
{
    return CreateFade(texture, TweenDefaults::fadeDepth, false);
}

// The null texture is only a placeholder, since the flag makes CreateFade build a black one. The
// fade still starts transparent because the start colour has alpha 0.
GameObject* ObjectTween::ScreenFadeCreate() { return CreateFade(nullptr, TweenDefaults::fadeDepth, true); }

// Does nothing without a live fade, so it may be called twice. The static field keeps its old
// reference, and the alive check lets a new fade be created later.
void ObjectTween::ScreenFadeDestroy()
{
    if (FadeObjectExists())
        MovraEngine::Object::Destroy(screenFadeObject);
}

// Silently does nothing if there is no live fade or if its GUITexture is gone.
void ObjectTween::ScreenFadeSetTexture(MovraEngine::Texture* texture)
{
    if (!FadeObjectExists())
        return;
    if (MovraEngine::GUITexture* guiTexture = FadeTexture())
        guiTexture->set_texture(texture);
}

void ObjectTween::ScreenFadeSetDepth(int32_t depth)
{
    if (!FadeObjectExists())
        return;
    // Reads the position first so that x and y survive: (0.5, 0.5, 10) with depth 20 becomes (0.5,
    // 0.5, 20).
    MovraEngine::Transform* transform = screenFadeObject->get_transform();
    const Vector3 position = transform->get_position();
    transform->set_position(Vector3(position.x, position.y, static_cast<float>(depth)));
}
} // namespace Game
