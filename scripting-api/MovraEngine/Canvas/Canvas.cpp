#include "scripting-api/MovraEngine/Canvas/Canvas.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/StringUtility.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
using tressel::ArrayOf;
using tressel::ClassBuilder;
using tressel::ClassDef;

Canvas::WillRenderCanvases* Canvas::willRenderCanvases = nullptr;

namespace
{
#define CANVAS_CALL(name) "MovraEngine.Canvas::" name
#define GROUP_CALL(name) "MovraEngine.CanvasGroup::" name
#define CANVAS_RENDERER_CALL(name) "MovraEngine.CanvasRenderer::" name

Canvas::WillRenderCanvases* AsWillRender(tressel::Delegate* handler)
{
    return static_cast<Canvas::WillRenderCanvases*>(
        tressel::CastClass(handler, tressel::ClassOf<Canvas::WillRenderCanvases>()));
}

// Logs the vertex-count warning with the renderer as context.
void WarnTooManyVertices(CanvasRenderer* renderer)
{
    int32_t limit = CanvasRenderer::kMaxVertices;
    ArrayOf<tressel::Object*>* arguments = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 1);
    arguments->Items()[0] = tressel::Box(tressel::ClassOf<int32_t>(), &limit);
    tressel::String* text = StringUtility::Format(
        tressel::NewString("Number of vertices set exceeds the limit of {0}; the canvas renderer gets none."),
        arguments);
    Debug::LogWarning(text, renderer);
}

ClassDef<Canvas::WillRenderCanvases, tressel::MulticastDelegate> s_WillRender(
    kEngineImageName, "MovraEngine", "Canvas/WillRenderCanvases", [](ClassBuilder<Canvas::WillRenderCanvases>& c) {
    c.Virtual<&Canvas::WillRenderCanvases::Invoke>("Invoke");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<Canvas, Behaviour> s_Canvas(kEngineImageName, "MovraEngine", "Canvas", [](ClassBuilder<Canvas>& c) {
    c.StaticField("willRenderCanvases", &Canvas::willRenderCanvases, tressel::kFieldPrivate);
    c.Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases");
    c.Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases");
    c.Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", kPrivateMethod);
    c.Method<&Canvas::UpdateCanvasesNow>("UpdateCanvasesNow");
    c.Method<&Canvas::get_renderMode>("get_renderMode");
    c.Method<&Canvas::get_isRootCanvas>("get_isRootCanvas");
    c.Method<&Canvas::get_worldCamera>("get_worldCamera");
    c.Method<&Canvas::get_scaleFactor>("get_scaleFactor");
    c.Method<&Canvas::set_scaleFactor>("set_scaleFactor");
    c.Method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.Method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.Method<&Canvas::get_pixelPerfect>("get_pixelPerfect");
    c.Method<&Canvas::get_renderOrder>("get_renderOrder");
    c.Method<&Canvas::get_sortingOrder>("get_sortingOrder");
    c.Method<&Canvas::get_cachedSortingLayerValue>("get_cachedSortingLayerValue");
    c.Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial");
    c.Method<&Canvas::GetDefaultCanvasTextMaterial>("GetDefaultCanvasTextMaterial");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<CanvasRaycastFilter> s_CanvasRaycastFilter(kEngineImageName, "MovraEngine", "CanvasRaycastFilter",
                                                    [](ClassBuilder<CanvasRaycastFilter>& c) {
    c.Abstract<bool(Vector2, Camera*)>("AcceptsRaycastAt");
}, tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract);

ClassDef<CanvasGroup, Behaviour> s_CanvasGroup(kEngineImageName, "MovraEngine", "CanvasGroup",
                                               [](ClassBuilder<CanvasGroup>& c) {
    c.Implements<CanvasRaycastFilter>();
    c.Method<&CanvasGroup::AcceptsRaycastAt>("AcceptsRaycastAt");
    c.Method<&CanvasGroup::get_interactable>("get_interactable");
    c.Method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts");
    c.Method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups");
    c.Method<&CanvasGroup::AcceptsRaycast>("AcceptsRaycast");
}, tressel::kTypePublic | tressel::kTypeSealed);

ClassDef<CanvasRenderer, Component> s_CanvasRenderer(kEngineImageName, "MovraEngine", "CanvasRenderer",
                                                     [](ClassBuilder<CanvasRenderer>& c) {
    c.Method<&CanvasRenderer::SetColor>("SetColor");
    c.Method<&CanvasRenderer::GetColor>("GetColor");
    c.Method<&CanvasRenderer::set_isMask>("set_isMask");
    c.Method<&CanvasRenderer::SetMaterial>("SetMaterial");
    c.Method<static_cast<void (CanvasRenderer::*)(tressel::List<UIVertex>*)>(&CanvasRenderer::SetVertices)>(
        "SetVertices");
    c.Method<static_cast<void (CanvasRenderer::*)(ArrayOf<UIVertex>*, int32_t)>(&CanvasRenderer::SetVertices)>(
        "SetVertices");
    c.Method<&CanvasRenderer::Clear>("Clear");
    c.Method<&CanvasRenderer::get_absoluteDepth>("get_absoluteDepth");
}, tressel::kTypePublic | tressel::kTypeSealed);
} // namespace

void Canvas::WillRenderCanvases::Invoke()
{
    tressel::InvokeDelegate(this, nullptr);
}

void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    willRenderCanvases = AsWillRender(tressel::DelegateCombine(willRenderCanvases, handler));
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    willRenderCanvases = AsWillRender(tressel::DelegateRemove(willRenderCanvases, handler));
}

void Canvas::SendWillRenderCanvases()
{
    if (willRenderCanvases != nullptr)
        willRenderCanvases->Invoke();
}

int32_t Canvas::get_renderMode() { return InternalCall<CANVAS_CALL("get_renderMode()"), int32_t(Canvas*)>(this); }
bool Canvas::get_isRootCanvas() { return InternalCall<CANVAS_CALL("get_isRootCanvas()"), bool(Canvas*)>(this); }
Camera* Canvas::get_worldCamera() { return InternalCall<CANVAS_CALL("get_worldCamera()"), Camera*(Canvas*)>(this); }
float Canvas::get_scaleFactor() { return InternalCall<CANVAS_CALL("get_scaleFactor()"), float(Canvas*)>(this); }
void Canvas::set_scaleFactor(float value)
{
    InternalCall<CANVAS_CALL("set_scaleFactor(System.Single)"), void(Canvas*, float)>(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return InternalCall<CANVAS_CALL("get_referencePixelsPerUnit()"), float(Canvas*)>(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    InternalCall<CANVAS_CALL("set_referencePixelsPerUnit(System.Single)"), void(Canvas*, float)>(this, value);
}
bool Canvas::get_pixelPerfect() { return InternalCall<CANVAS_CALL("get_pixelPerfect()"), bool(Canvas*)>(this); }
int32_t Canvas::get_renderOrder() { return InternalCall<CANVAS_CALL("get_renderOrder()"), int32_t(Canvas*)>(this); }
int32_t Canvas::get_sortingOrder() { return InternalCall<CANVAS_CALL("get_sortingOrder()"), int32_t(Canvas*)>(this); }
int32_t Canvas::get_cachedSortingLayerValue()
{
    return InternalCall<CANVAS_CALL("get_cachedSortingLayerValue()"), int32_t(Canvas*)>(this);
}
Material* Canvas::GetDefaultCanvasMaterial()
{
    return InternalCall<CANVAS_CALL("GetDefaultCanvasMaterial()"), Material*()>();
}
Material* Canvas::GetDefaultCanvasTextMaterial()
{
    return InternalCall<CANVAS_CALL("GetDefaultCanvasTextMaterial()"), Material*()>();
}

bool CanvasGroup::get_interactable()
{
    return InternalCall<GROUP_CALL("get_interactable()"), bool(CanvasGroup*)>(this);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return InternalCall<GROUP_CALL("get_blocksRaycasts()"), bool(CanvasGroup*)>(this);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return InternalCall<GROUP_CALL("get_ignoreParentGroups()"), bool(CanvasGroup*)>(this);
}
bool CanvasGroup::AcceptsRaycast(Vector2, Camera*) { return get_blocksRaycasts(); }

void CanvasRenderer::SetColor(Color color)
{
    InternalCall<CANVAS_RENDERER_CALL("INTERNAL_CALL_SetColor(MovraEngine.CanvasRenderer,MovraEngine.Color&)"),
                 void(CanvasRenderer*, Color*)>(this, &color);
}
Color CanvasRenderer::GetColor()
{
    return InternalCall<CANVAS_RENDERER_CALL("GetColor()"), Color(CanvasRenderer*)>(this);
}
void CanvasRenderer::set_isMask(bool value)
{
    InternalCall<CANVAS_RENDERER_CALL("set_isMask(System.Boolean)"), void(CanvasRenderer*, bool)>(this, value);
}
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    InternalCall<CANVAS_RENDERER_CALL("SetMaterial(MovraEngine.Material,MovraEngine.Texture)"),
                 void(CanvasRenderer*, Material*, Texture*)>(this, material, texture);
}

void CanvasRenderer::SetVertices(tressel::List<UIVertex>* vertices)
{
    if (tressel::ListCount(vertices) > kMaxVertices)
    {
        WarnTooManyVertices(this);
        tressel::ListClear(vertices);
    }
    InternalCall<CANVAS_RENDERER_CALL("SetVerticesInternal(System.Object)"), void(CanvasRenderer*, tressel::Object*)>(
        this, vertices);
}

void CanvasRenderer::SetVertices(ArrayOf<UIVertex>* vertices, int32_t size)
{
    if (size > kMaxVertices)
    {
        WarnTooManyVertices(this);
        size = 0;
    }
    InternalCall<CANVAS_RENDERER_CALL("SetVerticesInternalArray(MovraEngine.UIVertex[],System.Int32)"),
                 void(CanvasRenderer*, ArrayOf<UIVertex>*, int32_t)>(this, vertices, size);
}

void CanvasRenderer::Clear() { InternalCall<CANVAS_RENDERER_CALL("Clear()"), void(CanvasRenderer*)>(this); }
namespace detail
{
void LinkCanvasClasses() {}
} // namespace detail

void RegisterMovraEngineCanvas()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    detail::LinkCanvasClasses();
    detail::LinkRectTransform();
    RegisterMovraEngineText();
    RegisterMovraEngineRendering();
}

int32_t CanvasRenderer::get_absoluteDepth()
{
    return InternalCall<CANVAS_RENDERER_CALL("get_absoluteDepth()"), int32_t(CanvasRenderer*)>(this);
}
} // namespace MovraEngine
