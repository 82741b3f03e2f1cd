#pragma once
// MovraEngine.Canvas, CanvasGroup and CanvasRenderer: the managed side of the native canvas UI.
// Almost every member ends in an internal call; the canvas's will-render event, the renderer's
// vertex-count guard and the group's ray-cast answer are computed here. UIVertex is the
// 60-byte vertex of the text classes, with the default values set here.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace MovraEngine
{
struct Camera;
struct Material;
struct Texture;

// The vertex defaults: white, the tangent (1, 0, 0, -1), the normal (0, 0, -1).
struct UIVertexDefaults
{
    static Color32 DefaultColor() { return UIVertex::s_DefaultColor; }
    static Vector4 DefaultTangent() { return UIVertex::s_DefaultTangent; }
    static UIVertex SimpleVert() { return UIVertex::simpleVert; }
};

struct Canvas : Behaviour
{
    struct WillRenderCanvases : tressel::MulticastDelegate
    {
        void Invoke();
    };

    static WillRenderCanvases* willRenderCanvases;
    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // Raised by the engine before canvases are drawn or handed to cameras.
    static void SendWillRenderCanvases();
    static void UpdateCanvasesNow() { SendWillRenderCanvases(); }

    int32_t get_renderMode();
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    int32_t get_sortingOrder();
    int32_t get_cachedSortingLayerValue();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetDefaultCanvasTextMaterial();
};

// The interface of components that can veto a UI raycast: AcceptsRaycastAt(screen point,
// event camera) answers whether the point is a valid raycast location.
struct CanvasRaycastFilter : tressel::Object
{
};

struct CanvasGroup : Behaviour
{
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // The ray-cast filter's answer: the blocks-raycasts flag, whatever the point and camera.
    bool AcceptsRaycast(Vector2 screenPoint, Camera* camera);
    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* camera) { return AcceptsRaycast(screenPoint, camera); }
};

struct CanvasRenderer : Component
{
    static constexpr int32_t kMaxVertices = 65535;

    void SetColor(Color color);
    Color GetColor();
    void set_isMask(bool value);
    void SetMaterial(Material* material, Texture* texture);
    // More than 65535 vertices log a warning and send none; the list form also empties the list.
    void SetVertices(tressel::List<UIVertex>* vertices);
    void SetVertices(tressel::ArrayOf<UIVertex>* vertices, int32_t size);
    void Clear();
    int32_t get_absoluteDepth();
};

namespace detail
{
void LinkCanvasClasses();
void LinkRectTransform();
} // namespace detail

// Keeps the managed canvas classes in the program; before the run time starts.
void RegisterMovraEngineCanvas();
} // namespace MovraEngine
