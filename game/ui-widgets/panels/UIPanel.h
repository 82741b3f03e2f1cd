#pragma once
// A panel owns the widgets below it and the draw calls that render them. Once per frame
// the panels, in depth order, update their widgets, rebuild or refill their draw calls,
// place them and number their render queues from 3000 upward; a panel can clip its
// widgets softly to a rectangle, and clipping combines along nested panels.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace XUI
{
struct UIWidget;

struct UIPanel : UIAnchoredRect
{
    enum class RenderQueueMode : int32_t
    {
        Automatic = 0,
        StartingAt = 1,
        Fixed = 2,
    };
    static constexpr int32_t kNoClipping = 0;
    static constexpr int32_t kSoftClip = 3;
    static constexpr int32_t kConstrainButDontClip = 4;

    tressel::Object* geometryUpdated;
    bool showInPanelTool;
    bool writeNormals;
    bool staticWidgets;
    bool cullWhileScrolling;
    bool alwaysOnScreen;
    bool sidesFromView;
    RenderQueueMode renderQueueMode;
    int32_t firstRenderQueue;
    GrowList<UIWidget*>* widgets;
    GrowList<UIDrawCall*>* drawCalls;
    MovraEngine::Matrix4x4 worldToLocal;
    MovraEngine::Vector4 shaderClipRange;
    tressel::Object* clipMoved;
    float mAlpha;
    int32_t mClipping;
    MovraEngine::Vector4 mClipRange;
    MovraEngine::Vector2 mClipSoftness;
    int32_t mDepth;
    int32_t mSortingOrder;
    bool mRebuild;
    bool mResized;
    MovraEngine::Camera* mCam;
    MovraEngine::Vector2 mClipOffset;
    float mCullTime;
    float mUpdateTime;
    int32_t mMatrixFrame;
    int32_t mAlphaFrameID;
    int32_t mLayer;
    MovraEngine::Vector2 mMin;
    MovraEngine::Vector2 mMax;
    bool mHalfPixelOffset;
    bool mSortWidgets;
    bool mUpdateScroll;
    UIPanel* mParentPanel;
    bool mForced;

    static GrowList<UIPanel*>* list;
    static int32_t mUpdateFrame;
    // Set by a switched-off renderer group; cleared once a frame. While set, layer-5 draw
    // calls are placed on kLayerAfterHiddenGroup, which the UI cameras draw with layer 5.
    static bool mHiddenGroupFound;
    static constexpr int32_t kLayerAfterHiddenGroup = 20;
    static tressel::ArrayOf<MovraEngine::Vector3>* mCorners;

    static const RectVirtuals kRectVirtuals;

    void Ctor();

    int32_t get_depth() { return mDepth; }
    void set_depth(int32_t value);
    int32_t get_sortingOrder() { return mSortingOrder; }
    void set_sortingOrder(int32_t value);
    static int32_t get_nextUnusedDepth();
    static int32_t CompareByDepth(UIPanel* a, UIPanel* b);
    UIDrawCall* AddWidget(UIWidget* widget);
    void RemoveWidget(UIWidget* widget);
    void SortWidgets();
    UIDrawCall* AssignDrawCall(UIWidget* widget);
    // AssignDrawCall for a widget whose visibility was just tested true.
    UIDrawCall* AssignVisibleDrawCall(UIWidget* widget);
    void RefreshNow();
    void RequestRebuild() { mRebuild = true; }
    static UIPanel* Find(MovraEngine::Transform* transform, bool createIfMissing, int32_t layer);
    static UIPanel* Find(MovraEngine::Transform* transform, bool createIfMissing)
    {
        return Find(transform, createIfMissing, -1);
    }
    static UIPanel* FindAbove(MovraEngine::Transform* transform) { return Find(transform, false, -1); }
    bool get_halfPixelOffset() { return mHalfPixelOffset; }
    // Whether panels place by half a pixel: on the platforms 2, 5, 7 and 10, below shader level 40.
    static bool UsesHalfPixelOffset(int32_t platform, int32_t shaderLevel);
    bool get_usesOrthoCamera();
    UIPanel* get_parentPanel() { return mParentPanel; }
    void set_parentPanel(UIPanel* value) { mParentPanel = value; }
    void MarkDrawCallsDirty();

    // Frame step, filling and placement.
    void LateUpdate();
    void UpdateFrame();
    void SyncLayer();
    void UpdateWidgetStates();
    void RebuildDrawCalls();
    bool RefillDrawCall(UIDrawCall* drawCall);
    void PlaceDrawCalls();
    MovraEngine::Vector3 get_drawCallOffset();
    MovraEngine::Vector2 GetScaledScreenSize();

    // Clipping, view bounds and visibility.
    int32_t get_clipMode() { return mClipping; }
    void set_clipMode(int32_t value);
    MovraEngine::Vector4 get_baseClipRegion() { return mClipRange; }
    void set_baseClipRegion(MovraEngine::Vector4 value);
    MovraEngine::Vector2 get_clipRegionOffset() { return mClipOffset; }
    void set_clipRegionOffset(MovraEngine::Vector2 value);
    MovraEngine::Vector2 get_clipEdgeSoftness() { return mClipSoftness; }
    void set_clipEdgeSoftness(MovraEngine::Vector2 value);
    MovraEngine::Vector4 get_finalClipRegion();
    int32_t get_clipCount();
    bool get_hasClipping() { return mClipping == kSoftClip; }
    bool get_hasCumulativeClipping() { return get_clipCount() != 0; }
    // Obsolete names of the base region and of cumulative clipping.
    MovraEngine::Vector4 get_clipRange() { return get_baseClipRegion(); }
    void set_clipRange(MovraEngine::Vector4 value) { set_baseClipRegion(value); }
    bool get_clipsChildren() { return get_hasCumulativeClipping(); }
    MovraEngine::Vector2 GetViewSize();
    float get_width() { return GetViewSize().x; }
    float get_height() { return GetViewSize().y; }
    void InvalidateClipping();
    void UpdateViewBounds();
    bool IsVisible(MovraEngine::Vector3 a, MovraEngine::Vector3 b, MovraEngine::Vector3 c, MovraEngine::Vector3 d);
    bool IsVisible(UIWidget* widget);
    bool ClipsWidget(UIWidget* widget);
    MovraEngine::Vector3 ConstrainOffset(MovraEngine::Vector2 min, MovraEngine::Vector2 max);
    // Moves the target so that the bounds (in the panel's space) lie inside the clip region:
    // at once (the bounds move with it; a spring on the target stops) or by springing there at
    // strength 13 in local space and unscaled time. False when nothing had to move.
    bool ConstrainTarget(MovraEngine::Transform* target, MovraEngine::Bounds& bounds, bool immediate);
    // The same for the bounds of the widgets under the target.
    bool ConstrainTarget(MovraEngine::Transform* target, bool immediate);
    static tressel::ArrayOf<MovraEngine::Vector3>* IntersectCorners(tressel::ArrayOf<MovraEngine::Vector3>* a,
                                                                    tressel::ArrayOf<MovraEngine::Vector3>* b);
    static tressel::ArrayOf<MovraEngine::Vector3>* GetClippedCorners(UIPanel* panel);

    // Engine messages.
    void Awake();

    // The panel's implementations of the rect's operations.
    static bool PanelCanBeAnchored(UIAnchoredRect* self);
    static float PanelGetAlpha(UIAnchoredRect* self);
    static void PanelSetAlpha(UIAnchoredRect* self, float value);
    static float PanelCalculateFinalAlpha(UIAnchoredRect* self, int32_t frame);
    static tressel::ArrayOf<MovraEngine::Vector3>* PanelLocalCorners(UIAnchoredRect* self);
    static tressel::ArrayOf<MovraEngine::Vector3>* PanelWorldCorners(UIAnchoredRect* self);
    static void PanelInvalidate(UIAnchoredRect* self, bool includeChildren);
    static tressel::ArrayOf<MovraEngine::Vector3>* PanelGetSides(UIAnchoredRect* self,
                                                                MovraEngine::Transform* relativeTo);
    static void PanelOnInit(UIAnchoredRect* self);
    static void PanelOnAnchor(UIAnchoredRect* self);
    static void PanelOnStart(UIAnchoredRect* self);
    static void PanelOnEnable(UIAnchoredRect* self);
    static void PanelOnDisable(UIAnchoredRect* self);
    static void PanelSetRect(UIAnchoredRect* self, float x, float y, float width, float height);
    static void PanelParentHasChanged(UIAnchoredRect* self);

private:
    void AddKinematicBodyForEvents();
    void FindParentPanel();
    void StartCullWindow();
    MovraEngine::Camera* CameraForLayer(int32_t layer);
};

// The draw-call trace: when set, every rebuild and refill prints its draw calls.
using DrawCallTraceFunction = void (*)(UIPanel* panel, UIDrawCall* drawCall, const char* reason);
void SetDrawCallTrace(DrawCallTraceFunction trace);
// The trace line of a draw call: panel, queue, layer, vertex count, shader, texture, clip ranges.
std::string DescribeDrawCall(UIPanel* panel, UIDrawCall* drawCall, const char* reason);

namespace detail
{
void LinkUIPanel();
}
} // namespace XUI
