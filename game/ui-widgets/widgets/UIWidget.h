#pragma once
// The toolkit's drawable rectangle: whole-pixel width and height placed by a pivot at its
// transform's origin, with a colour and a depth. It joins the nearest panel above it,
// tracks moves and changes, and fills its own geometry, which the panel batches into
// draw calls. Subclasses supply material, texture, shader and the fill.
#include <cstdint>

#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/draw/UIGeometry.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"

namespace XUI
{
struct UIPanel;
struct UIWidget;

// The overridable operations widgets add to those of every rect.
struct WidgetVirtuals
{
    MovraEngine::GameObject* (*get_hostedRendererObject)(UIWidget* self);
    bool (*get_hostedRendererEnabled)(UIWidget* self);
    MovraEngine::Vector4 (*get_drawingDimensions)(UIWidget* self);
    MovraEngine::Material* (*get_material)(UIWidget* self);
    void (*set_material)(UIWidget* self, MovraEngine::Material* value);
    MovraEngine::Texture* (*get_mainTexture)(UIWidget* self);
    void (*set_mainTexture)(UIWidget* self, MovraEngine::Texture* value);
    MovraEngine::Shader* (*get_shader)(UIWidget* self);
    void (*set_shader)(UIWidget* self, MovraEngine::Shader* value);
    void (*MarkAsChanged)(UIWidget* self);
    void (*MakePixelPerfect)(UIWidget* self);
    int32_t (*get_minWidth)(UIWidget* self);
    int32_t (*get_minHeight)(UIWidget* self);
    MovraEngine::Vector4 (*get_border)(UIWidget* self);
    void (*set_border)(UIWidget* self, MovraEngine::Vector4 value);
    void (*OnFill)(UIWidget* self, GrowList<MovraEngine::Vector3>* verts, GrowList<MovraEngine::Vector2>* uvs,
                   GrowList<MovraEngine::Color32>* cols);
};

struct UIWidget : UIAnchoredRect
{
    enum class Pivot : int32_t
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };
    enum class AspectMode : int32_t
    {
        Free = 0,
        BasedOnWidth = 1,
        BasedOnHeight = 2,
    };

    MovraEngine::Color color;
    Pivot pivot;
    int32_t width;
    int32_t height;
    int32_t depth;
    tressel::Object* onChange;
    bool autoResizeCollider;
    bool hideWhenOutside;
    AspectMode aspectMode;
    float aspectRatio;
    tressel::Object* hitTest;
    UIPanel* panel;
    UIGeometry* geometry;
    bool fillGeometry;
    bool mPlayMode;
    MovraEngine::Vector4 drawRegion;
    MovraEngine::Matrix4x4 mLocalToPanel;
    bool mIsVisibleByAlpha;
    bool mIsVisibleByPanel;
    bool mIsInFront;
    float mLastAlpha;
    bool mMoved;
    UIDrawCall* drawCall;
    tressel::ArrayOf<MovraEngine::Vector3>* mCorners;
    int32_t mAlphaFrame;
    int32_t mMatrixFrame;
    MovraEngine::Vector3 mOldV0;
    MovraEngine::Vector3 mOldV1;
    const WidgetVirtuals* wvt;

    static const RectVirtuals kRectVirtuals;
    static const WidgetVirtuals kWidgetVirtuals;

    void Ctor();
    // The widget defaults without the tables (subclasses set their own).
    void WidgetCtor();

    MovraEngine::Color get_color() { return color; }
    void set_color(MovraEngine::Color value);
    float get_widgetAlpha() { return color.a; }
    void set_widgetAlpha(float value);
    int32_t get_width() { return width; }
    void set_width(int32_t value);
    int32_t get_height() { return height; }
    void set_height(int32_t value);
    void SetDimensions(int32_t w, int32_t h);
    Pivot get_pivot() { return pivot; }
    void set_pivot(Pivot value);
    Pivot get_rawPivot() { return pivot; }
    void set_rawPivot(Pivot value);
    MovraEngine::Vector2 get_pivotFraction();
    int32_t get_depth() { return depth; }
    void set_depth(int32_t value);
    int32_t get_raycastDepth();
    MovraEngine::Vector4 get_drawRegion() { return drawRegion; }
    void set_drawRegion(MovraEngine::Vector4 value);
    MovraEngine::Vector2 get_localSize();
    MovraEngine::Vector3 get_localCenter();
    MovraEngine::Vector3 get_worldCenter();
    MovraEngine::Bounds ComputeCornerBounds(MovraEngine::Transform* relativeTo);
    MovraEngine::Bounds ComputeCornerBoundsLocal() { return ComputeCornerBounds(nullptr); }
    void ResizeCollider();
    // A 3D box collider on the widget's object, else a 2D one.
    bool get_hasBoxCollider();
    // Obsolete: "There is no relative scale anymore. Widgets now have width and height instead"
    MovraEngine::Vector2 get_relativeScale() { return MovraEngine::Vector2(1.0f, 1.0f); }
    void UpgradeFromScale();

    MovraEngine::GameObject* get_hostedRendererObject() { return wvt->get_hostedRendererObject(this); }
    bool get_hostedRendererEnabled() { return wvt->get_hostedRendererEnabled(this); }
    MovraEngine::Vector4 get_drawingDimensions() { return wvt->get_drawingDimensions(this); }
    MovraEngine::Material* get_material() { return wvt->get_material(this); }
    void set_material(MovraEngine::Material* value) { wvt->set_material(this, value); }
    MovraEngine::Texture* get_mainTexture() { return wvt->get_mainTexture(this); }
    void set_mainTexture(MovraEngine::Texture* value) { wvt->set_mainTexture(this, value); }
    MovraEngine::Shader* get_shader() { return wvt->get_shader(this); }
    void set_shader(MovraEngine::Shader* value) { wvt->set_shader(this, value); }
    void MarkAsChanged() { wvt->MarkAsChanged(this); }
    void MakePixelPerfect() { wvt->MakePixelPerfect(this); }
    int32_t get_minWidth() { return wvt->get_minWidth(this); }
    int32_t get_minHeight() { return wvt->get_minHeight(this); }
    MovraEngine::Vector4 get_border() { return wvt->get_border(this); }
    void set_border(MovraEngine::Vector4 value) { wvt->set_border(this, value); }
    void OnFill(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                GrowList<MovraEngine::Color32>* c)
    {
        wvt->OnFill(this, v, u, c);
    }

    // Panel membership, visibility and geometry.
    UIPanel* AttachToPanel();
    void DetachFromPanel();
    void MatchPanelLayer();
    void MarkDrawCallDirty();
    void UpdateFinalAlpha(int32_t frame);
    float CalculateCumulativeAlpha(int32_t frame);
    bool UpdateVisibility(bool visibleByAlpha, bool visibleByPanel);
    // get_isVisible of a widget known to be enabled and active in the hierarchy.
    bool get_isVisibleWhileActive() const
    {
        return mIsVisibleByPanel && mIsVisibleByAlpha && mIsInFront && finalAlpha > 0.001f;
    }
    bool get_isVisible();
    bool get_hasVertices();
    bool UpdateTransform(int32_t frame);
    bool UpdateGeometry(int32_t frame);
    void WriteToBuffers(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                        GrowList<MovraEngine::Color32>* c, GrowList<MovraEngine::Vector3>* n,
                        GrowList<MovraEngine::Vector4>* t);
    static int32_t CompareByDepthAndMaterial(UIWidget* a, UIWidget* b);
    static int32_t CompareByPanelAndDepth(UIWidget* a, UIWidget* b);

    // Engine messages.
    void Awake();
    void OnDestroy();
    void OnApplicationPause(bool paused);

    // The widget's implementations of the rect's operations, for subclasses' tables.
    static float WidgetGetAlpha(UIAnchoredRect* self);
    static void WidgetSetAlpha(UIAnchoredRect* self, float value);
    static float WidgetCalculateFinalAlpha(UIAnchoredRect* self, int32_t frame);
    static tressel::ArrayOf<MovraEngine::Vector3>* WidgetLocalCorners(UIAnchoredRect* self);
    static tressel::ArrayOf<MovraEngine::Vector3>* WidgetWorldCorners(UIAnchoredRect* self);
    static void WidgetInvalidate(UIAnchoredRect* self, bool includeChildren);
    static tressel::ArrayOf<MovraEngine::Vector3>* WidgetGetSides(UIAnchoredRect* self,
                                                                 MovraEngine::Transform* relativeTo);
    static void WidgetOnInit(UIAnchoredRect* self);
    static void WidgetOnAnchor(UIAnchoredRect* self);
    static void WidgetOnStart(UIAnchoredRect* self);
    static void WidgetOnUpdate(UIAnchoredRect* self);
    static void WidgetOnEnable(UIAnchoredRect* self);
    static void WidgetOnDisable(UIAnchoredRect* self);
    static void WidgetSetRect(UIAnchoredRect* self, float x, float y, float width, float height);
    static void WidgetParentHasChanged(UIAnchoredRect* self);
    // The plain widget's answers to its own operations.
    static MovraEngine::GameObject* NoHostedObject(UIWidget*) { return nullptr; }
    static bool HostedEnabledNotImplemented(UIWidget* self);
    static MovraEngine::Vector4 BaseDrawingDimensions(UIWidget* self);
    static MovraEngine::Material* NoMaterial(UIWidget*) { return nullptr; }
    static void SetMaterialNotImplemented(UIWidget* self, MovraEngine::Material*);
    static MovraEngine::Texture* MaterialTexture(UIWidget* self);
    static void SetTextureNotImplemented(UIWidget* self, MovraEngine::Texture*);
    static MovraEngine::Shader* MaterialShader(UIWidget* self);
    static void SetShaderNotImplemented(UIWidget* self, MovraEngine::Shader*);
    static void BaseMarkAsChanged(UIWidget* self);
    static void BaseMakePixelPerfect(UIWidget* self);
    static int32_t MinimumTwo(UIWidget*) { return 2; }
    static MovraEngine::Vector4 NoBorder(UIWidget*) { return MovraEngine::Vector4(); }
    static void IgnoreBorder(UIWidget*, MovraEngine::Vector4) {}
    static void FillNothing(UIWidget*, GrowList<MovraEngine::Vector3>*, GrowList<MovraEngine::Vector2>*,
                            GrowList<MovraEngine::Color32>*)
    {
    }

private:
    void UpdateLocalToPanel(int32_t frame);
};

// The text after the type name in the errors of operations a widget does not support.
inline constexpr const char* kWidgetNotImplementedText = " does not support this operation";

namespace detail
{
void LinkUIWidget();
}
} // namespace XUI
