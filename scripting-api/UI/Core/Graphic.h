#pragma once
// The base of everything the UI library draws on a canvas: a colour, a material and a list of
// UI vertices handed to the canvas renderer on the same object. Changes only mark the graphic
// dirty and queue it with the canvas update registry, which rebuilds it before canvases render.
// The graphic registry keeps the graphics of each canvas for the graphic raycaster.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/EngineAction.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"
#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/ColorTween.h"
#include "scripting-api/UI/Core/ObjectPool.h"
#include "scripting-api/UI/Core/UIComponentBase.h"

namespace MovraEngine
{
struct Camera;
struct Canvas;
struct CanvasRenderer;
struct Material;
struct RectTransform;
struct Texture;
struct Texture2D;
} // namespace MovraEngine

namespace MovraEngine::UI
{
using VertexList = tressel::List<UIVertex>;

// Interfaces looked up among the components of a graphic's own object.
struct VertexModifier : tressel::Object
{
    static void ModifyVertices(tressel::Object* modifier, VertexList* vertices);
};
struct MaterialModifier : tressel::Object
{
    static Material* GetModifiedMaterial(tressel::Object* modifier, Material* baseMaterial);
};
struct GraphicStateListener : tressel::Object
{
    static void OnSiblingGraphicEnabledDisabled(tressel::Object* listener);
};
// The engine's interface of components that can veto a UI raycast.
struct RaycastFilterCall
{
    static bool AcceptsRaycastAt(tressel::Object* filter, Vector2 screenPoint, Camera* eventCamera);
};

struct Graphic : UIComponentBase
{
    Material* material;
    Color color;
    RectTransform* cachedRectTransform;
    CanvasRenderer* cachedCanvasRenderer;
    Canvas* cachedCanvas;
    bool verticesDirty;
    bool materialDirty;
    Events::EngineAction* onDirtyLayout;
    Events::EngineAction* onDirtyVertices;
    Events::EngineAction* onDirtyMaterial;
    ColorTweenDriver* colorTweenRunner;

    static Material* s_DefaultGraphicMaterial;
    static Texture2D* s_DefaultWhiteTexture;

    void Construct();

    Color get_color() { return color; }
    void set_color(Color value);
    Material* get_defaultMaterial();
    Material* get_material();
    void set_material(Material* value);
    Material* get_materialForRendering();
    Texture* get_mainTexture();
    int32_t get_depth();
    RectTransform* get_rectTransform();
    CanvasRenderer* get_canvasRenderer();
    Canvas* get_canvas();
    void CacheCanvas();

    void AddDirtyLayoutCallback(Events::EngineAction* action);
    void RemoveDirtyLayoutCallback(Events::EngineAction* action);
    void AddDirtyVerticesCallback(Events::EngineAction* action);
    void RemoveDirtyVerticesCallback(Events::EngineAction* action);
    void AddDirtyMaterialCallback(Events::EngineAction* action);
    void RemoveDirtyMaterialCallback(Events::EngineAction* action);

    Vector2 PixelAdjustPoint(Vector2 point);
    Rect GetPixelAdjustedRect();
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // This class's own forms of the virtual members; subclasses register overrides under
    // the same names, and callers go through the Call forms below.
    void MarkAllDirty();
    void MarkLayoutDirty();
    void MarkVerticesDirty();
    void MarkMaterialDirty();
    void Rebuild(CanvasUpdatePhase phase);
    void RebuildGeometry();
    void ApplyMaterial();
    void FillVertices(VertexList* vertices);
    void SetNativeSize() {}
    bool PassesRaycastFilters(Vector2 screenPoint, Camera* eventCamera);

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties();
    void OnCanvasHierarchyChanged();
    Transform* GetTransform();

    // Dispatch through the managed slots, for this object's class.
    void CallMarkAllDirty();
    void CallMarkLayoutDirty();
    void CallMarkVerticesDirty();
    void CallMarkMaterialDirty();
    Material* CallMaterial();
    Material* CallMaterialForRendering();
    Material* CallDefaultMaterial();
    Texture* CallMainTexture();
    void CallRebuildGeometry();
    void CallApplyMaterial();
    void CallFillVertices(VertexList* vertices);
    void CallSetNativeSize();
    bool CallPassesRaycastFilters(Vector2 screenPoint, Camera* eventCamera);

    // The default quad over the pixel-adjusted rect.
    void FillDefaultQuad(VertexList* vertices);
    // The graphic's colour as four bytes on the default vertex.
    UIVertex TemplateVertex();
    void NotifyStateListeners();

    static ObjectPool<VertexList>& VertexListPool();
};

// The graphics registered under each canvas.
struct GraphicRegistry : tressel::Object
{
    using GraphicList = UniqueIndexedList<Graphic*>;
    static void AddGraphic(Canvas* canvas, Graphic* graphic);
    static void RemoveGraphic(Canvas* canvas, Graphic* graphic);
    static const GraphicList& GetGraphicsForCanvas(Canvas* canvas);
    // What scripts read: the canvas's graphics in the registry's order, copied into a managed
    // list at the call (the registry's own lists live in native memory).
    static tressel::List<Graphic*>* GetGraphicsForCanvasScripted(Canvas* canvas);
};

// The layout rebuilder's request for a rect transform; a no-op until a layout rebuilder
// installs itself here.
using LayoutRebuildRequest = void (*)(RectTransform*);
void SetLayoutRebuildRequest(LayoutRebuildRequest request);
LayoutRebuildRequest GetLayoutRebuildRequest();
void RequestLayoutRebuild(RectTransform* rect);

namespace detail
{
void LinkGraphic();
}
} // namespace MovraEngine::UI
