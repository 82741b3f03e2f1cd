/*
 * Gathers widgets into draw calls, places these for rendering and keeps a clip window that doubles
 * as the panel's rectangle. Panels share one static list in depth order, and the first LateUpdate
 * of a frame steps them all: widgets first, then rebuilt or refilled draw calls, then render
 * queues in a second pass. Changes made in between mostly set flags or reset a remembered frame
 * number to -1, and the next step acts on them. The base rect calls in through a table of static
 * functions, several of which answer in one shared corner array.
 */
#include "game/ui-widgets/panels/UIPanel.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <gc/gc_allocator.h>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/draw/PanelRendererGroup.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
// Null until the first PanelOnInit. PanelOnInit and set_depth sort it again, because LateUpdate
// deals out render queues in list order.
GrowList<UIPanel*>* UIPanel::list = nullptr;
// The frame whose step has already run. The value -1 matches no frame, so the next LateUpdate runs
// in full.
int32_t UIPanel::mUpdateFrame = -1;
// Carries over from one panel to the next within a step: LateUpdate clears it, PlaceDrawCalls sets
// it, and panels later in the list see it.
bool UIPanel::mHiddenGroupFound = false;
tressel::ArrayOf<MovraEngine::Vector3>* UIPanel::mCorners = nullptr;

namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

DrawCallTraceFunction g_Trace = nullptr;
// Draw calls rebuilt or refilled in this frame step, traced once they are placed (their
// render queues and clip ranges are known then).
struct TracedDrawCall
{
    UIPanel* panel;
    UIDrawCall* drawCall;
    const char* reason;
};
// The allocator makes the vector's storage visible to the garbage collector, so the draw calls and
// panels noted here stay reachable until FlushTrace is done with them.
std::vector<TracedDrawCall, traceable_allocator<TracedDrawCall>> g_Traced;

tressel::ClassDef<UIPanel::RenderQueueMode> s_RenderQueueMode(kToolkitImage, kToolkitNamespace,
                                                              "UIPanel/RenderQueue");

// Scripts and stored data know the members by these strings, and many differ from the C++ names:
// "drawCalls" matches, but "anchorOffset" is sidesFromView and "onClipMove" is clipMoved. Renaming
// a C++ member is harmless, while changing a string breaks whatever looks it up.
tressel::ClassDef<UIPanel, UIAnchoredRect> s_UIPanel(
    kToolkitImage, kToolkitNamespace, "UIPanel",
    [](tressel::ClassBuilder<UIPanel>& c)
    {
        GrowList<UIPanel*>::ListClass();
        GrowList<UIWidget*>::ListClass();
        GrowList<UIDrawCall*>::ListClass();
        c.Field("onGeometryUpdated", &UIPanel::geometryUpdated, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("showInPanelTool", &UIPanel::showInPanelTool);
        c.Field("generateNormals", &UIPanel::writeNormals);
        c.Field("widgetsAreStatic", &UIPanel::staticWidgets);
        c.Field("cullWhileDragging", &UIPanel::cullWhileScrolling);
        c.Field("alwaysOnScreen", &UIPanel::alwaysOnScreen);
        c.Field("anchorOffset", &UIPanel::sidesFromView);
        c.Field("renderQueue", &UIPanel::renderQueueMode);
        c.Field("startingRenderQueue", &UIPanel::firstRenderQueue);
        c.Field("widgets", &UIPanel::widgets, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("drawCalls", &UIPanel::drawCalls, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("worldToLocal", &UIPanel::worldToLocal, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("drawCallClipRange", &UIPanel::shaderClipRange, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("onClipMove", &UIPanel::clipMoved, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        // The attribute has the engine store a field although it is private. The private fields
        // without it are working state that is computed again.
        c.Field("mAlpha", &UIPanel::mAlpha, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mClipping", &UIPanel::mClipping, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mClipRange", &UIPanel::mClipRange, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mClipSoftness", &UIPanel::mClipSoftness, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mDepth", &UIPanel::mDepth, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mSortingOrder", &UIPanel::mSortingOrder, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mRebuild", &UIPanel::mRebuild, tressel::kFieldPrivate);
        c.Field("mResized", &UIPanel::mResized, tressel::kFieldPrivate);
        c.Field("mCam", &UIPanel::mCam, tressel::kFieldPrivate);
        c.Field("mClipOffset", &UIPanel::mClipOffset, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mCullTime", &UIPanel::mCullTime, tressel::kFieldPrivate);
        c.Field("mUpdateTime", &UIPanel::mUpdateTime, tressel::kFieldPrivate);
        c.Field("mMatrixFrame", &UIPanel::mMatrixFrame, tressel::kFieldPrivate);
        c.Field("mAlphaFrameID", &UIPanel::mAlphaFrameID, tressel::kFieldPrivate);
        c.Field("mLayer", &UIPanel::mLayer, tressel::kFieldPrivate);
        c.Field("mMin", &UIPanel::mMin, tressel::kFieldPrivate);
        c.Field("mMax", &UIPanel::mMax, tressel::kFieldPrivate);
        c.Field("mHalfPixelOffset", &UIPanel::mHalfPixelOffset, tressel::kFieldPrivate);
        c.Field("mSortWidgets", &UIPanel::mSortWidgets, tressel::kFieldPrivate);
        c.Field("mUpdateScroll", &UIPanel::mUpdateScroll, tressel::kFieldPrivate);
        c.Field("mParentPanel", &UIPanel::mParentPanel, tressel::kFieldPrivate);
        c.Field("mForced", &UIPanel::mForced, tressel::kFieldPrivate);
        c.StaticField("list", &UIPanel::list);
        c.Constructor<&UIPanel::Ctor>();
        c.Method<&UIPanel::get_depth>("get_depth");
        c.Method<&UIPanel::set_depth>("set_depth");
        c.Method<&UIPanel::get_sortingOrder>("get_sortingOrder");
        c.Method<&UIPanel::set_sortingOrder>("set_sortingOrder");
        c.Method<&UIPanel::get_nextUnusedDepth>("get_nextUnusedDepth");
        c.Method<&UIPanel::CompareByDepth>("CompareFunc");
        c.Method<&UIPanel::AddWidget>("AddWidget");
        c.Method<&UIPanel::RemoveWidget>("RemoveWidget");
        c.Method<&UIPanel::SortWidgets>("SortWidgets");
        c.Method<&UIPanel::AssignDrawCall>("FindDrawCall");
        c.Method<&UIPanel::RefreshNow>("Refresh");
        c.Method<&UIPanel::RequestRebuild>("RebuildAllDrawCalls");
        // Three overloads share one registered name and are told apart by their parameters.
        c.Method<static_cast<UIPanel* (*)(MovraEngine::Transform*, bool, int32_t)>(&UIPanel::Find)>("Find");
        c.Method<static_cast<UIPanel* (*)(MovraEngine::Transform*, bool)>(&UIPanel::Find)>("Find");
        c.Method<&UIPanel::FindAbove>("Find");
        c.Method<&UIPanel::get_halfPixelOffset>("get_halfPixelOffset");
        c.Method<&UIPanel::get_usesOrthoCamera>("get_usePixelOffset");
        c.Method<&UIPanel::get_parentPanel>("get_parentPanel");
        c.Method<&UIPanel::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
        c.Method<&UIPanel::get_drawCallOffset>("get_drawCallOffset");
        c.Method<&UIPanel::get_clipMode>("get_clipping");
        c.Method<&UIPanel::set_clipMode>("set_clipping");
        c.Method<&UIPanel::get_baseClipRegion>("get_baseClipRegion");
        c.Method<&UIPanel::set_baseClipRegion>("set_baseClipRegion");
        c.Method<&UIPanel::get_clipRegionOffset>("get_clipOffset");
        c.Method<&UIPanel::set_clipRegionOffset>("set_clipOffset");
        c.Method<&UIPanel::get_clipEdgeSoftness>("get_clipSoftness");
        c.Method<&UIPanel::set_clipEdgeSoftness>("set_clipSoftness");
        c.Method<&UIPanel::get_finalClipRegion>("get_finalClipRegion");
        c.Method<&UIPanel::get_clipCount>("get_clipCount");
        c.Method<&UIPanel::get_hasClipping>("get_hasClipping");
        c.Method<&UIPanel::get_hasCumulativeClipping>("get_hasCumulativeClipping");
        c.Method<&UIPanel::get_clipRange>("get_clipRange");
        c.Method<&UIPanel::set_clipRange>("set_clipRange");
        c.Method<&UIPanel::get_clipsChildren>("get_clipsChildren");
        MovraEngine::DeclareObsolete(c.GetClass(), "clipRange", "Use 'finalClipRegion' or 'baseClipRegion' instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "clipsChildren",
                                     "Use 'hasClipping' or 'hasCumulativeClipping' instead");
        c.Method<&UIPanel::GetViewSize>("GetViewSize");
        c.Method<&UIPanel::get_width>("get_width");
        c.Method<&UIPanel::get_height>("get_height");
        c.Method<static_cast<bool (UIPanel::*)(UIWidget*)>(&UIPanel::IsVisible)>("IsVisible");
        c.Method<&UIPanel::ClipsWidget>("Affects");
        c.Method<&UIPanel::ConstrainOffset>("CalculateConstrainOffset");
        c.Method<static_cast<bool (UIPanel::*)(MovraEngine::Transform*, MovraEngine::Bounds&, bool)>(
            &UIPanel::ConstrainTarget)>("ConstrainTarget");
        c.Method<static_cast<bool (UIPanel::*)(MovraEngine::Transform*, bool)>(&UIPanel::ConstrainTarget)>(
            "ConstrainTarget");
        c.Method<&UIPanel::Awake>("Awake", MovraEngine::kPrivateMethod);
    });

// An unchecked cast. It holds because these functions are reached through the table that Ctor
// installs on panels.
UIPanel* AsPanel(UIAnchoredRect* rect) { return static_cast<UIPanel*>(rect); }

// Differences up to 0.001 count as no change, so rounding noise from anchoring does not resize the
// panel in frame after frame.
bool Moved(float a, float b) { return std::fabs(a - b) > 0.001f; }

float EvenRound(float value) { return static_cast<float>(RoundToInt(value)); }

MovraEngine::Vector2 ScreenSize()
{
    return Vector2(static_cast<float>(MovraEngine::Screen::get_width()),
                   static_cast<float>(MovraEngine::Screen::get_height()));
}

// One array serves all panels and is made on first use. Whoever receives it has to read or copy
// the points before the next corner or side query, which overwrites them.
tressel::ArrayOf<Vector3>* SharedCorners()
{
    if (UIPanel::mCorners == nullptr)
        UIPanel::mCorners = NewCornerArray();
    return UIPanel::mCorners;
}

void Trace(UIPanel* panel, UIDrawCall* drawCall, const char* reason)
{
    if (g_Trace != nullptr)
        g_Traced.push_back({panel, drawCall, reason});
}

// Runs after placement at the end of the step. A draw call can be destroyed between being noted
// and being reported, so dead ones are passed over. The list is emptied even when tracing has been
// switched off meanwhile.
void FlushTrace()
{
    if (g_Trace != nullptr)
        for (const TracedDrawCall& entry : g_Traced)
            if (RectAlive(entry.drawCall))
                g_Trace(entry.panel, entry.drawCall, entry.reason);
    g_Traced.clear();
}

// Walks from the panel outward through its parents and lists the clip ranges in that order, or
// "none" when no panel on the way clips.
std::string ClipRangesOf(UIPanel* panel)
{
    std::string text;
    char buffer[96];
    for (UIPanel* p = panel; RectAlive(p); p = p->mParentPanel)
    {
        if (!p->get_hasClipping())
            continue;
        const Vector4 r = p->shaderClipRange;
        // Six significant digits make a float at most 12 characters long here, so four numbers
        // with their punctuation stay well within the buffer.
        std::snprintf(buffer, sizeof buffer, "%s(%g,%g,%g,%g)", text.empty() ? "" : " ", static_cast<double>(r.x),
                      static_cast<double>(r.y), static_cast<double>(r.z), static_cast<double>(r.w));
        text += buffer;
    }
    return text.empty() ? "none" : text;
}
} // namespace

// Entries are matched by position, so their order has to follow the members of RectVirtuals. The
// plain UIAnchoredRect entry is an operation for which the panel adds nothing.
const RectVirtuals UIPanel::kRectVirtuals = {
    &UIPanel::PanelCanBeAnchored, &UIPanel::PanelGetAlpha,       &UIPanel::PanelSetAlpha,
    &UIPanel::PanelCalculateFinalAlpha, &UIPanel::PanelLocalCorners, &UIPanel::PanelWorldCorners,
    &UIPanel::PanelInvalidate,    &UIPanel::PanelGetSides,       &UIPanel::PanelOnInit,
    &UIPanel::PanelOnAnchor,      &UIPanel::PanelOnStart,        &UIAnchoredRect::Nothing,
    &UIPanel::PanelOnEnable,      &UIPanel::PanelOnDisable,      &UIPanel::PanelSetRect,
    &UIPanel::PanelParentHasChanged,
};

void SetDrawCallTrace(DrawCallTraceFunction trace) { g_Trace = trace; }

std::string DescribeDrawCall(UIPanel* panel, UIDrawCall* drawCall, const char* reason)
{
    const std::string panelName = RectAlive(panel) ? tressel::StringToUtf8(panel->get_gameObjectCached()->get_name()) : "-";
    MovraEngine::Shader* shader = drawCall->get_shader();
    // The dynamic material's shader is preferred, as it can differ from the one the draw call was
    // created with.
    MovraEngine::Material* material = drawCall->get_dynamicMaterial();
    if (RectAlive(material))
        shader = material->get_shader();
    const std::string shaderName = RectAlive(shader) ? tressel::StringToUtf8(shader->get_name()) : "none";
    MovraEngine::Texture* texture = drawCall->get_mainTexture();
    const std::string textureName = RectAlive(texture) ? tressel::StringToUtf8(texture->get_name()) : "none";
    char buffer[128];
    // Widgets are drawn as quads, with two triangles for four vertices, so 10 triangles are
    // reported as 20 vertices.
    std::snprintf(buffer, sizeof buffer, " queue=%d layer=%d vertices=%d", drawCall->get_finalRenderQueue(),
                  drawCall->get_gameObject()->get_layer(), drawCall->get_triangles() * 2);
    return std::string("XUI draw call ") + reason + ": panel=\"" + panelName + "\"" + buffer + " shader=\"" +
           shaderName + "\" texture=\"" + textureName + "\" clip=" + ClipRangesOf(drawCall->panel);
}

void UIPanel::Ctor()
{
    RectCtor();
    // Set after RectCtor, so the panel's table is the one that stays in place.
    vt = &kRectVirtuals;
    showInPanelTool = true;
    renderQueueMode = RenderQueueMode::Automatic;
    firstRenderQueue = 3000;
    widgets = GrowList<UIWidget*>::New();
    drawCalls = GrowList<UIDrawCall*>::New();
    worldToLocal = MovraEngine::Matrix4x4::get_identity();
    shaderClipRange = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    mAlpha = 1.0f;
    mClipRange = Vector4(0.0f, 0.0f, 300.0f, 200.0f);
    mClipSoftness = Vector2(4.0f, 4.0f);
    mMatrixFrame = -1;
    mLayer = -1;
}

// --- Registry, order and widgets ---

void UIPanel::set_depth(int32_t value)
{
    if (mDepth == value)
        return;
    mDepth = value;
    if (list != nullptr)
        list->Sort(&UIPanel::CompareByDepth);
}

void UIPanel::set_sortingOrder(int32_t value)
{
    if (mSortingOrder == value)
        return;
    mSortingOrder = value;
    // Applied at once, so the draw calls get the new order without waiting for the next step.
    PlaceDrawCalls();
}

// One above the highest depth in the list: panels at 0 and 4 give 5. At the largest integer the
// value is returned unchanged, since adding one would overflow.
int32_t UIPanel::get_nextUnusedDepth()
{
    if (list == nullptr || list->count == 0)
        return 0;
    int32_t highest = INT32_MIN;
    for (int32_t i = 0; i < list->count; ++i)
        highest = std::max(highest, list->items->Items()[i]->mDepth);
    return highest == INT32_MAX ? highest : highest + 1;
}

int32_t UIPanel::CompareByDepth(UIPanel* a, UIPanel* b)
{
    if (a == b || !RectAlive(a) || !RectAlive(b))
        return 0;
    if (a->mDepth < b->mDepth)
        return -1;
    if (a->mDepth > b->mDepth)
        return 1;
    // Equal depths fall back on the instance ID, so two live panels do not tie and their order
    // does not change from one sort to the next.
    return a->GetInstanceID() < b->GetInstanceID() ? -1 : 1;
}

// Inserts the widget so that the list stays sorted without a full sort, then tries to fit it into
// an existing draw call. A null result means that it is not visible, has nothing to draw yet or is
// waiting for a rebuild.
UIDrawCall* UIPanel::AddWidget(UIWidget* widget)
{
    // The geometry is brought up to date first, because AssignDrawCall below asks whether the
    // widget has vertices.
    widget->UpdateGeometry(FrameCount());
    mUpdateScroll = true;
    if (widgets->count == 0)
        widgets->Add(widget);
    else if (UIWidget::CompareByDepthAndMaterial(widget, widgets->items->Items()[0]) == -1)
        widgets->Insert(0, widget);
    else
    {
        // Searches from the back and stops at the first entry the new widget does not precede, so
        // it lands behind its equals. With depths 1, 3, 3, 5 and equal materials, a new 3 goes in
        // before the 5. The comparer has to return exactly -1 for "before", as no other negative
        // value is tested.
        int32_t at = widgets->count;
        while (at > 0)
        {
            if (UIWidget::CompareByDepthAndMaterial(widget, widgets->items->Items()[at - 1]) != -1)
                break;
            --at;
        }
        widgets->Insert(at, widget);
    }
    return AssignDrawCall(widget);
}

namespace
{
// Where GrowList::Remove would find a live widget: the first entry equal to it by the engine's
// object equality. A live entry equals it only when it has the same instance ID, so entries are
// told apart by identity and ID, and only an entry with the same ID is asked the full question.
int32_t IndexOfLiveWidget(GrowList<UIWidget*>* list, UIWidget* widget)
{
    if (list->items == nullptr)
        return -1;
    const int32_t id = widget->GetInstanceID();
    UIWidget** items = list->items->Items();
    for (int32_t i = 0; i < list->count; ++i)
    {
        UIWidget* entry = items[i];
        if (entry == widget)
            return i;
        if (entry != nullptr && entry->GetInstanceID() == id && entry->Equals(widget))
            return i;
    }
    return -1;
}
} // namespace

void UIPanel::RemoveWidget(UIWidget* widget)
{
    bool removed = false;
    // A live widget takes the quicker search above. A destroyed one is left to the list's own
    // Remove.
    if (RectAlive(widget))
    {
        const int32_t at = IndexOfLiveWidget(widgets, widget);
        if (at >= 0)
            widgets->RemoveAt(at);
        removed = at >= 0;
    }
    else
        removed = widgets->Remove(widget);
    if (removed && RectAlive(widget->drawCall))
    {
        // The draw call still holds the widget's vertices, so it is marked for refilling. If
        // nothing is left in it then, UpdateFrame destroys it.
        widget->drawCall->isDirty = true;
        widget->drawCall = nullptr;
    }
}

void UIPanel::SortWidgets() { widgets->Sort(&UIWidget::CompareByDepthAndMaterial); }

void UIPanel::RefreshNow()
{
    mRebuild = true;
    if (list != nullptr && list->count > 0)
        list->items->Items()[0]->LateUpdate();
}

UIPanel* UIPanel::Find(MovraEngine::Transform* transform, bool createIfMissing, int32_t layer)
{
    if (!RectAlive(transform))
        return nullptr;
    // An existing panel at or above the transform wins, whatever createIfMissing says.
    if (UIPanel* panel = FindComponentUpward<UIPanel>(static_cast<MovraEngine::Component*>(transform));
        RectAlive(panel))
        return panel;
    if (!createIfMissing)
        return nullptr;
    // The tree goes under the UI root's panel; no root is made, so the layer is the root
    // panel's and the one asked for is not used.
    (void)layer;
    // Climbs to the topmost transform, so the whole tree is handed to CreateUI and not just the
    // branch that asked.
    MovraEngine::Transform* top = transform;
    while (RectAlive(top->get_parent()))
        top = top->get_parent();
    return UIWidgetTools::CreateUI(top, false);
}

bool UIPanel::get_usesOrthoCamera() { return RectAlive(mCam) && mCam->get_orthographic(); }

// Flags the draw calls for refilling and passes the change on to the children through Invalidate.
// The refilling itself waits for the next step.
void UIPanel::MarkDrawCallsDirty()
{
    for (int32_t i = 0; i < drawCalls->count; ++i)
        if (UIDrawCall* dc = drawCalls->items->Items()[i]; RectAlive(dc))
            dc->isDirty = true;
    Invalidate(true);
}

// --- Life cycle ---

bool UIPanel::UsesHalfPixelOffset(int32_t platform, int32_t shaderLevel)
{
    // Platform and shader level both have to match: platform 2 gives true at level 30 and false at
    // level 40.
    const bool olderBackEnd = platform == 2 || platform == 5 || platform == 7 || platform == 10;
    return olderBackEnd && shaderLevel < 40;
}

void UIPanel::Awake()
{
    // The device decides the half-pixel placement; without the engine's bodies (a scene
    // builder) there is none.
    mHalfPixelOffset = false;
    try
    {
        const int32_t platform = MovraEngine::Application::get_platform();
        // If either engine call throws, the assignment does not happen and the false set above
        // remains.
        mHalfPixelOffset = UsesHalfPixelOffset(platform, MovraEngine::SystemInfo::get_graphicsShaderLevel());
    }
    catch (const tressel::ManagedException&)
    {
    }
    // A scene builder without the engine's bodies wakes the panel too: a failed lookup
    // must not leave it disabled in the stored scene (the caches fill on first use).
    try
    {
        cachedGameObject = get_gameObject();
        cachedTransform = get_transform();
    }
    catch (const tressel::ManagedException&)
    {
    }
}

void UIPanel::AddKinematicBodyForEvents()
{
    // A panel whose camera casts 3D event rays carries its widgets' colliders on one
    // kinematic, gravity-free body.
    MovraEngine::GameObject* object = get_gameObjectCached();
    // A body that is already there is kept with its own settings.
    if (RectAlive(object->GetComponentByName(tressel::NewString("Rigidbody"))))
        return;
    UICamera* events = RectAlive(mCam) ? mCam->GetComponent<UICamera>() : nullptr;
    // Without an event camera, or with one whose ray mode is World2D or beyond, no body is added.
    if (!RectAlive(events) || events->rayMode >= UICamera::World2D)
        return;
    auto* body = MovraEngine::AsInstance<MovraEngine::Rigidbody>(object->AddComponent(tressel::NewString("Rigidbody")));
    if (!RectAlive(body))
        return;
    body->set_isKinematic(true);
    body->set_useGravity(false);
}

void UIPanel::FindParentPanel()
{
    // The search starts at the parent, since starting at this transform would find this panel
    // itself and make it its own parent.
    MovraEngine::Transform* up = get_transformCached()->get_parent();
    mParentPanel = up != nullptr ? FindComponentUpward<UIPanel>(static_cast<MovraEngine::Component*>(up)) : nullptr;
}

MovraEngine::Camera* UIPanel::CameraForLayer(int32_t layer) { return CameraRenderingLayer(layer); }

void UIPanel::PanelOnEnable(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    p->mRebuild = true;
    p->mMatrixFrame = -1;
    BaseOnEnable(self);
    // Reset a second time, so view bounds worked out while the base call ran are not kept for the
    // rest of the frame.
    p->mMatrixFrame = -1;
}

void UIPanel::PanelOnInit(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    BaseOnInit(self);
    p->AddKinematicBodyForEvents();
    p->FindParentPanel();
    // Draw calls, view bounds and alpha from an earlier life of the panel are treated as stale, so
    // the first step works all three out again.
    p->mRebuild = true;
    p->mMatrixFrame = -1;
    p->mAlphaFrameID = -1;
    if (list == nullptr)
        list = GrowList<UIPanel*>::New();
    // Being listed twice would step the panel twice per frame and give it two ranges of render
    // queues, so it is added only when absent.
    if (!list->Contains(p))
        list->Add(p);
    list->Sort(&UIPanel::CompareByDepth);
}

void UIPanel::PanelOnStart(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    // The camera follows from the layer, so the two are set together, as they are in SyncLayer.
    p->mLayer = p->get_gameObjectCached()->get_layer();
    p->mCam = p->CameraForLayer(p->mLayer);
}

void UIPanel::PanelParentHasChanged(UIAnchoredRect* self)
{
    BaseParentHasChanged(self);
    AsPanel(self)->FindParentPanel();
}

void UIPanel::PanelOnDisable(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    // The draw calls are objects of their own and would stay in the scene if the list were simply
    // cleared.
    for (int32_t i = 0; i < p->drawCalls->count; ++i)
        UIDrawCall::Destroy(p->drawCalls->items->Items()[i]);
    p->drawCalls->Clear();
    if (list != nullptr)
        list->Remove(p);
    p->mMatrixFrame = -1;
    p->mAlphaFrameID = -1;
    // After the last panel has gone, the pooled draw calls are released too. Resetting the frame
    // number lets a panel enabled later in the same frame still get its step.
    if (list == nullptr || list->count == 0)
    {
        UIDrawCall::ReleaseAll();
        mUpdateFrame = -1;
    }
    // The base part runs last, when the panel has left the list and holds no draw calls.
    BaseOnDisable(self);
}

// --- Frame step ---

void UIPanel::LateUpdate()
{
    const int32_t frame = FrameCount();
    // Each enabled panel receives the engine message, but the first one does the work for the
    // whole list and the others return here.
    if (mUpdateFrame == frame)
        return;
    mUpdateFrame = frame;
    mHiddenGroupFound = false;
    if (list == nullptr)
        return;
    // A pass of its own, because the queue numbers below depend on how many draw calls the panels
    // have once they are updated.
    for (int32_t i = 0; i < list->count; ++i)
        list->items->Items()[i]->UpdateFrame();
    int32_t queue = 3000;
    for (int32_t i = 0; i < list->count; ++i)
    {
        UIPanel* p = list->items->Items()[i];
        const int32_t count = p->drawCalls->count;
        // Queues are handed on from panel to panel. Starting from 3000, an automatic panel with 3
        // draw calls takes 3000 to 3002 and the next one begins at 3003. A StartingAt panel at
        // 3500 with 2 calls lifts the counter to 3502. The remaining mode uses a single queue, so
        // it adds just one.
        if (p->renderQueueMode == RenderQueueMode::Automatic)
        {
            p->firstRenderQueue = queue;
            p->PlaceDrawCalls();
            queue += count;
        }
        else if (p->renderQueueMode == RenderQueueMode::StartingAt)
        {
            p->PlaceDrawCalls();
            if (count > 0)
                queue = std::max(queue, p->firstRenderQueue + count);
        }
        else
        {
            p->PlaceDrawCalls();
            if (count > 0)
                queue = std::max(queue, p->firstRenderQueue + 1);
        }
    }
    FlushTrace();
}

// The order matters: bounds and layer come first because the visibility tests use them, widget
// states come next because they mark draw calls dirty or ask for a rebuild, and the draw calls are
// handled last.
void UIPanel::UpdateFrame()
{
    mUpdateTime = UIRealTimeClock::get_time();
    UpdateViewBounds();
    SyncLayer();
    UpdateWidgetStates();
    if (mRebuild)
    {
        mRebuild = false;
        RebuildDrawCalls();
    }
    else
    {
        // A dirty draw call that is empty after refilling is destroyed. The index moves on only
        // when the entry stays, since RemoveAt shifts the following one into its place.
        for (int32_t i = 0; i < drawCalls->count;)
        {
            UIDrawCall* dc = drawCalls->items->Items()[i];
            if (RectAlive(dc) && dc->isDirty && !RefillDrawCall(dc))
            {
                UIDrawCall::Destroy(dc);
                drawCalls->RemoveAt(i);
                continue;
            }
            if (!RectAlive(dc))
            {
                drawCalls->RemoveAt(i);
                continue;
            }
            ++i;
        }
    }
    // Left until the widgets are current, so the scroll view measures the content as it now is.
    // AddWidget sets the flag, and several additions lead to one update.
    if (mUpdateScroll)
    {
        mUpdateScroll = false;
        if (UIScrollView* view = get_gameObjectCached()->GetComponent<UIScrollView>(); RectAlive(view))
            view->UpdateScrollbars(true);
    }
}

// Compares with the remembered layer, so the child tree is walked only after the object's layer
// has changed. The camera is looked up again because another one may draw the new layer.
void UIPanel::SyncLayer()
{
    const int32_t layer = get_gameObjectCached()->get_layer();
    if (layer == mLayer)
        return;
    mLayer = layer;
    mCam = CameraForLayer(layer);
    XUITools::SetChildLayer(get_transformCached(), layer);
    for (int32_t i = 0; i < drawCalls->count; ++i)
        if (UIDrawCall* dc = drawCalls->items->Items()[i]; RectAlive(dc))
            dc->get_gameObject()->set_layer(layer);
}

void UIPanel::UpdateWidgetStates()
{
    // While the clip window is moving, and unless cullWhileScrolling is set, widgets are treated
    // as visible until mCullTime has passed. This spares rebuilding draw calls as widgets cross
    // the edge.
    const bool forced = !cullWhileScrolling && mCullTime > mUpdateTime;
    if (forced != mForced)
    {
        mForced = forced;
        // Entering or leaving that period makes the loop check the visibility of widgets that have
        // not moved themselves.
        mResized = true;
    }
    const bool clipped = get_clipCount() != 0;
    bool somethingChanged = false;
    const int32_t count = widgets->count;
    const int32_t frame = FrameCount();
    // Two limits: widgets added during the loop are left for the next step, and a list that
    // shrinks meanwhile is not read past its end.
    for (int32_t i = 0; i < count && i < widgets->count; ++i)
    {
        UIWidget* w = widgets->items->Items()[i];
        if (!RectAlive(w) || w->panel != this || !w->get_enabled())
            continue;
        // UpdateTransform stands first so that it runs even when mResized already decides the
        // test.
        if (w->UpdateTransform(frame) || mResized)
        {
            const bool byAlpha = forced || w->CalculateCumulativeAlpha(frame) > 0.001f;
            // The corner test costs more, so it runs only if some panel on the way up clips or the
            // widget asks to be hidden outside the view.
            const bool byPanel = forced || ((clipped || w->hideWhenOutside) ? IsVisible(w) : true);
            w->UpdateVisibility(byAlpha, byPanel);
        }
        if (w->UpdateGeometry(frame))
        {
            somethingChanged = true;
            // When a rebuild is due anyway, it will assign the draw calls, and marking single ones
            // would be wasted.
            if (!mRebuild)
            {
                if (RectAlive(w->drawCall))
                    w->drawCall->isDirty = true;
                else
                    AssignDrawCall(w);
            }
        }
    }
    if (somethingChanged && geometryUpdated != nullptr)
        tressel::InvokeDelegate(static_cast<tressel::Delegate*>(geometryUpdated), nullptr);
    mResized = false;
}

// --- Draw-call filling ---

void UIPanel::RebuildDrawCalls()
{
    // Starts from nothing and walks the widgets in sorted order, joining neighbours with the same
    // material, texture and shader. Materials A, A, B, A become three draw calls, because the last
    // A has to be drawn over B and cannot join the first two.
    for (int32_t i = 0; i < drawCalls->count; ++i)
        UIDrawCall::Destroy(drawCalls->items->Items()[i]);
    drawCalls->Clear();
    UIDrawCall* current = nullptr;
    MovraEngine::Material* material = nullptr;
    MovraEngine::Texture* texture = nullptr;
    MovraEngine::Shader* shader = nullptr;
    // Lists a filled draw call and builds its mesh. The trace entry is only noted here, as queue
    // and clip range are set later in the step.
    auto finish = [this](UIDrawCall* dc)
    {
        drawCalls->Add(dc);
        dc->UpdateGeometry();
        Trace(this, dc, "rebuilt");
    };
    for (int32_t i = 0; i < widgets->count; ++i)
    {
        UIWidget* w = widgets->items->Items()[i];
        if (!RectAlive(w))
            continue;
        if (w->get_isVisible() && w->get_hasVertices())
        {
            MovraEngine::Material* m = w->get_material();
            MovraEngine::Texture* t = w->get_mainTexture();
            MovraEngine::Shader* s = w->get_shader();
            // The engine's comparison is used, under which a destroyed object equals null.
            if (MovraEngine::Object::op_Inequality(material, m) || MovraEngine::Object::op_Inequality(texture, t) ||
                MovraEngine::Object::op_Inequality(shader, s))
            {
                material = m;
                texture = t;
                shader = s;
                if (current != nullptr && current->verts->count != 0)
                {
                    finish(current);
                    current = nullptr;
                }
            }
            if (RectAlive(material) || RectAlive(shader) || RectAlive(texture))
            {
                if (current == nullptr)
                {
                    current = UIDrawCall::Create(this, material, texture, shader);
                    current->depthStart = w->depth;
                    current->depthEnd = w->depth;
                    current->panel = this;
                    current->rendererGroup = nullptr;
                }
                else
                {
                    // Widens the depth range to cover the widget. AssignVisibleDrawCall uses these
                    // ranges to decide where a new widget can go without a rebuild.
                    current->depthStart = std::min(current->depthStart, w->depth);
                    current->depthEnd = std::max(current->depthEnd, w->depth);
                }
                w->drawCall = current;
                if (writeNormals)
                    w->WriteToBuffers(current->verts, current->uvs, current->cols, current->norms, current->tans);
                else
                    w->WriteToBuffers(current->verts, current->uvs, current->cols, nullptr, nullptr);
            }
        }
        else if (w->get_isVisible() && RectAlive(w->get_hostedRendererObject()))
        {
            // A hosted renderer draws itself and gets a draw call of its own. The current one is
            // closed first, so widgets in front of it go into a new call and the drawing order is
            // kept.
            if (current != nullptr && current->verts->count != 0)
                finish(current);
            current = nullptr;
            UIDrawCall* hosted = UIDrawCall::Create(this, nullptr, nullptr, nullptr);
            hosted->depthStart = w->depth;
            hosted->depthEnd = w->depth;
            hosted->panel = this;
            // Such a call carries a renderer group in place of vertices, which is why it is added
            // directly and not through the lambda.
            hosted->rendererGroup = PanelRendererGroup::New(w->get_hostedRendererObject(), w->get_hostedRendererEnabled());
            w->drawCall = hosted;
            drawCalls->Add(hosted);
        }
        else
            w->drawCall = nullptr;
    }
    if (current != nullptr)
    {
        if (current->verts->count != 0)
            finish(current);
        else // an empty leftover would stay behind as an orphaned draw-call object
            UIDrawCall::Destroy(current);
    }
}

// Writes the widgets of one draw call again and leaves the others untouched. The result is false
// when neither vertices nor a renderer group remain, which tells UpdateFrame to destroy the call.
bool UIPanel::RefillDrawCall(UIDrawCall* dc)
{
    if (!RectAlive(dc))
        return false;
    // Cleared before the work, so a change that arrives while the widgets are written marks the
    // call dirty again.
    dc->isDirty = false;
    if (dc->rendererGroup != nullptr)
    {
        // The old group lets go of its materials before it is dropped. The loop below makes a new
        // one if a widget still hosts a renderer.
        dc->rendererGroup->ClearMaterials();
        dc->rendererGroup = nullptr;
    }
    for (int32_t i = 0; i < widgets->count;)
    {
        UIWidget* w = widgets->items->Items()[i];
        if (!RectAlive(w))
        {
            // Destroyed widgets are dropped from the panel in passing, and the index stays put
            // because the next entry moves into the gap.
            widgets->RemoveAt(i);
            continue;
        }
        if (w->drawCall == dc)
        {
            if (w->get_isVisible() && w->get_hasVertices())
            {
                if (writeNormals)
                    w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, dc->norms, dc->tans);
                else
                    w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, nullptr, nullptr);
            }
            else if (w->get_isVisible() && RectAlive(w->get_hostedRendererObject()))
            {
                if (dc->rendererGroup != nullptr)
                    dc->rendererGroup->ClearMaterials();
                dc->rendererGroup =
                    PanelRendererGroup::New(w->get_hostedRendererObject(), w->get_hostedRendererEnabled());
            }
            else
                w->drawCall = nullptr;
        }
        ++i;
    }
    if (dc->verts->count != 0)
    {
        dc->UpdateGeometry();
        Trace(this, dc, "refilled");
        return true;
    }
    return dc->rendererGroup != nullptr;
}

UIDrawCall* UIPanel::AssignDrawCall(UIWidget* w) { return w->get_isVisible() ? AssignVisibleDrawCall(w) : nullptr; }

UIDrawCall* UIPanel::AssignVisibleDrawCall(UIWidget* w)
{
    MovraEngine::GameObject* hosted = w->get_hostedRendererObject();
    if (!w->get_hasVertices() && !RectAlive(hosted))
        return nullptr;
    // A hosted renderer needs its own draw call in the right place between the others, which only
    // a full rebuild arranges.
    if (RectAlive(hosted))
    {
        mRebuild = true;
        return nullptr;
    }
    MovraEngine::Material* m = w->get_material();
    MovraEngine::Texture* t = w->get_mainTexture();
    const int32_t d = w->depth;
    for (int32_t i = 0; i < drawCalls->count; ++i)
    {
        UIDrawCall* dc = drawCalls->items->Items()[i];
        if (!RectAlive(dc))
            continue;
        // A draw call accepts depths up to its neighbours' ranges. With calls covering 0 to 2, 5
        // to 7 and 10 to 12, the middle one takes 3 to 9. The first is open downward and the last
        // upward, and the min and max keep a call's own range included when neighbours overlap.
        int32_t lower = i == 0 ? INT32_MIN : drawCalls->items->Items()[i - 1]->depthEnd + 1;
        lower = std::min(lower, dc->depthStart);
        int32_t upper = i + 1 == drawCalls->count ? INT32_MAX : drawCalls->items->Items()[i + 1]->depthStart - 1;
        upper = std::max(upper, dc->depthEnd);
        // Nothing read since the caller's visibility test changes it, so it is not asked again.
        if (lower <= d && d <= upper && SameObject(dc->get_baseMaterial(), m) && SameObject(dc->get_mainTexture(), t))
        {
            w->drawCall = dc;
            if (w->get_hasVertices())
                dc->isDirty = true;
            return dc;
        }
    }
    // No call fits by depth and material, so the next rebuild has to make room for the widget.
    mRebuild = true;
    return nullptr;
}

// --- Placement ---

void UIPanel::PlaceDrawCalls()
{
    // The final region holds centre and full size, while the clip range wants centre and half
    // size: a window 300 by 200 is stored as 150 by 100.
    if (mClipping != kNoClipping)
    {
        const Vector4 r = get_finalClipRegion();
        shaderClipRange = Vector4(r.x, r.y, r.z * 0.5f, r.w * 0.5f);
    }
    else
        shaderClipRange = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // Without clipping the half sizes are zero here and become half the screen, so the range still
    // describes an area of real size.
    if (shaderClipRange.z == 0.0f)
        shaderClipRange.z = ScreenSize().x * 0.5f;
    if (shaderClipRange.w == 0.0f)
        shaderClipRange.w = ScreenSize().y * 0.5f;
    if (mHalfPixelOffset)
    {
        shaderClipRange.x -= 0.5f;
        shaderClipRange.y += 0.5f;
    }
    MovraEngine::Transform* t = get_transformCached();
    Vector3 position;
    if (get_usesOrthoCamera())
    {
        position = t->get_localPosition();
        if (MovraEngine::Transform* up = t->get_parent(); up != nullptr)
        {
            // Under an orthographic camera the position is rounded to whole units. What rounding
            // removes goes into the clip range, so the window does not shift: x = 10.4 is placed
            // at 10 and the clip centre gains 0.4.
            const float rx = EvenRound(position.x);
            const float ry = EvenRound(position.y);
            shaderClipRange.x += position.x - rx;
            shaderClipRange.y += position.y - ry;
            position = up->TransformPoint(Vector3(rx, ry, position.z));
        }
        position = Vector3::Add(position, get_drawCallOffset());
    }
    else
        position = t->get_position();
    const MovraEngine::Quaternion rotation = t->get_rotation();
    const Vector3 scale = t->get_lossyScale();
    for (int32_t i = 0; i < drawCalls->count; ++i)
    {
        UIDrawCall* dc = drawCalls->items->Items()[i];
        if (!RectAlive(dc))
            continue;
        MovraEngine::Transform* dt = dc->get_cachedTransform();
        dt->set_position(position);
        dt->set_rotation(rotation);
        dt->set_localScale(scale);
        // In Fixed mode the calls share one queue number. Otherwise each takes the next one, which
        // matches the count that LateUpdate reserves.
        dc->set_renderQueue(renderQueueMode == RenderQueueMode::Fixed ? firstRenderQueue : firstRenderQueue + i);
        // Passed on only when the panel does not cut its content.
        dc->alwaysOnScreen = alwaysOnScreen && (mClipping == kNoClipping || mClipping == kConstrainButDontClip);
        dc->set_sortingOrder(mSortingOrder);
        if (mLayer == 5)
        {
            // The switched-off group's draw call keeps its layer; from it on, every later
            // draw call of the frame's layer-5 panels is drawn on layer 20.
            if (dc->rendererGroup != nullptr && !dc->rendererGroup->get_enabled())
            {
                mHiddenGroupFound = true;
                // Moves straight to the next draw call, so neither the layer nor the clip
                // properties of the switched-off one are written.
                continue;
            }
            const int32_t layer = mHiddenGroupFound ? kLayerAfterHiddenGroup : mLayer;
            dc->get_gameObject()->set_layer(layer);
            if (dc->rendererGroup != nullptr && RectAlive(dc->rendererGroup->hostObject))
                XUITools::SetLayer(dc->rendererGroup->hostObject, layer);
        }
        // The engine does not send the render message to managed behaviours: the clip
        // properties are written here, after placement, once per frame.
        dc->OnWillRenderObject();
    }
}

MovraEngine::Vector3 UIPanel::get_drawCallOffset()
{
    if (mHalfPixelOffset && get_usesOrthoCamera())
    {
        const Vector2 s = GetScaledScreenSize();
        const float size = mCam->get_orthographicSize();
        // A zero screen height or camera size would place every draw call at infinity.
        if (s.y != 0.0f && size != 0.0f)
        {
            const float m = 1.0f / s.y / size;
            return Vector3(-m, m, 0.0f);
        }
    }
    return Vector3(0.0f, 0.0f, 0.0f);
}

// The screen size in the root's units. With an adjustment of 2, a 1000 by 500 screen counts as
// 2000 by 1000.
MovraEngine::Vector2 UIPanel::GetScaledScreenSize()
{
    Vector2 size = ScreenSize();
    if (UIRoot* r = get_root(); RectAlive(r))
        size = Vector2::Multiply(size, RootPixelSizeAdjustment(r));
    return size;
}

// --- Clipping ---

void UIPanel::set_clipMode(int32_t value)
{
    if (mClipping == value)
        return;
    // Visibility depends on the clip mode, so widgets are tested again in the next step, and the
    // -1 below has the view bounds computed afresh.
    mResized = true;
    mClipping = value;
    mMatrixFrame = -1;
}

void UIPanel::StartCullWindow()
{
    // The first change only stores a tiny non-zero time, so no period of forced visibility begins
    // while the panel is being set up. Later changes open one: a move at clock time 10 lasts until
    // 10.15.
    mCullTime = mCullTime == 0.0f ? 0.001f : UIRealTimeClock::get_time() + 0.15f;
}

void UIPanel::set_baseClipRegion(MovraEngine::Vector4 value)
{
    if (!Moved(mClipRange.x, value.x) && !Moved(mClipRange.y, value.y) && !Moved(mClipRange.z, value.z) &&
        !Moved(mClipRange.w, value.w))
        return;
    mResized = true;
    StartCullWindow();
    // The new window is stored before the scroll view and the callback run, as both may read it
    // back from the panel.
    mClipRange = value;
    mMatrixFrame = -1;
    // A scroll view on the panel puts its content back where its bars say for the new window.
    if (UIScrollView* view = get_gameObjectCached()->GetComponent<UIScrollView>(); RectAlive(view))
        view->UpdatePosition();
    if (clipMoved != nullptr)
    {
        void* arguments[] = {this};
        tressel::InvokeDelegate(static_cast<tressel::Delegate*>(clipMoved), arguments);
    }
}

void UIPanel::set_clipRegionOffset(MovraEngine::Vector2 value)
{
    if (!Moved(mClipOffset.x, value.x) && !Moved(mClipOffset.y, value.y))
        return;
    mClipOffset = value;
    // Flags are reset before the callback runs, so a listener such as UIWrapContent that asks for
    // corners or visibility gets answers for the new offset.
    InvalidateClipping();
    if (clipMoved != nullptr)
    {
        void* arguments[] = {this};
        tressel::InvokeDelegate(static_cast<tressel::Delegate*>(clipMoved), arguments);
    }
}

void UIPanel::set_clipEdgeSoftness(MovraEngine::Vector2 value)
{
    if (mClipSoftness.x != value.x || mClipSoftness.y != value.y)
        mClipSoftness = value;
}

// Centre and size of the window in panel space. The scroll offset moves the centre and leaves the
// size as it is; without clipping the view is centred on the origin.
MovraEngine::Vector4 UIPanel::get_finalClipRegion()
{
    const Vector2 size = GetViewSize();
    if (mClipping != kNoClipping)
        return Vector4(mClipRange.x + mClipOffset.x, mClipRange.y + mClipOffset.y, size.x, size.y);
    return Vector4(0.0f, 0.0f, size.x, size.y);
}

// Counts the soft-clipping panels from this one upward, so a panel without clipping of its own
// still reports a parent's.
int32_t UIPanel::get_clipCount()
{
    int32_t count = 0;
    for (UIPanel* p = this; RectAlive(p); p = p->mParentPanel)
        if (p->mClipping == kSoftClip)
            ++count;
    return count;
}

MovraEngine::Vector2 UIPanel::GetViewSize()
{
    if (mClipping != kNoClipping)
        return Vector2(mClipRange.z, mClipRange.w);
    return GetScaledScreenSize();
}

void UIPanel::InvalidateClipping()
{
    mResized = true;
    mMatrixFrame = -1;
    StartCullWindow();
    if (list == nullptr)
        return;
    // A child panel's content is also cut by this window, so its visibility has to be worked out
    // again. The call repeats itself downward and reaches deeper levels too.
    for (int32_t i = 0; i < list->count; ++i)
    {
        UIPanel* p = list->items->Items()[i];
        if (p != this && p->mParentPanel == this)
            p->InvalidateClipping();
    }
}

void UIPanel::UpdateViewBounds()
{
    const int32_t frame = FrameCount();
    // Computed once per frame, however many widgets ask. Code that changes the window within a
    // frame has to set mMatrixFrame to -1, or the old bounds stay in use.
    if (mMatrixFrame == frame)
        return;
    mMatrixFrame = frame;
    worldToLocal = get_transformCached()->get_worldToLocalMatrix();
    // For a width of 300, a base centre of 0 and an offset of 20, the bounds run from -130 to 170.
    const Vector2 half = Vector2::Multiply(GetViewSize(), 0.5f);
    const Vector2 centre(mClipOffset.x + mClipRange.x, mClipOffset.y + mClipRange.y);
    mMin = Vector2::Subtract(centre, half);
    mMax = Vector2::Add(centre, half);
}

// Takes the corners into panel space and compares their upright bounding box with the view, so a
// rotated widget may count as visible when just its box reaches in. Touching edges count as
// visible as well.
bool UIPanel::IsVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    UpdateViewBounds();
    const Vector3 p[4] = {worldToLocal.MultiplyPoint3x4(a), worldToLocal.MultiplyPoint3x4(b),
                          worldToLocal.MultiplyPoint3x4(c), worldToLocal.MultiplyPoint3x4(d)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i)
    {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    return !(maxX < mMin.x || maxY < mMin.y || minX > mMax.x || minY > mMax.y);
}

// Tests the widget against this panel and the ones above it, and a single miss is enough to hide
// it.
bool UIPanel::IsVisible(UIWidget* widget)
{
    tressel::ArrayOf<Vector3>* corners = widget->get_worldCorners();
    const Vector3 c0 = corners->Items()[0], c1 = corners->Items()[1], c2 = corners->Items()[2], c3 = corners->Items()[3];
    for (UIPanel* p = this; RectAlive(p); p = p->mParentPanel)
    {
        // Panels that cut nothing are skipped, unless the widget wants to be hidden whenever it
        // lies outside the view.
        if ((p->mClipping == kNoClipping || p->mClipping == kConstrainButDontClip) && !widget->hideWhenOutside)
            continue;
        if (!p->IsVisible(c0, c1, c2, c3))
            return false;
    }
    return true;
}

// Climbs from this panel until it meets the widget's panel, and gives up once no soft clip is left
// from the current panel upward.
bool UIPanel::ClipsWidget(UIWidget* widget)
{
    if (!RectAlive(widget) || !RectAlive(widget->panel))
        return false;
    for (UIPanel* p = this; RectAlive(p); p = p->mParentPanel)
    {
        if (p == widget->panel)
            return true;
        if (p->get_clipCount() == 0)
            return false;
    }
    return false;
}

MovraEngine::Vector3 UIPanel::ConstrainOffset(Vector2 min, Vector2 max)
{
    const Vector4 r = get_finalClipRegion();
    Vector2 low(r.x - r.z * 0.5f, r.y - r.w * 0.5f);
    Vector2 high(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
    // The soft edge is kept free, so content comes to rest where it is fully opaque. A window from
    // -150 to 150 with softness 4 leaves -146 to 146.
    if (mClipping == kSoftClip)
    {
        low = Vector2::Add(low, mClipSoftness);
        high = Vector2::Subtract(high, mClipSoftness);
    }
    const Vector2 offset = UIMath::KeepRectInside(min, max, low, high);
    return Vector3(offset.x, offset.y, 0.0f);
}

bool UIPanel::ConstrainTarget(MovraEngine::Transform* target, MovraEngine::Bounds& bounds, bool immediate)
{
    if (!RectAlive(target))
        return false;
    const Vector3 offset = ConstrainOffset(Vector2(bounds.get_min().x, bounds.get_min().y),
                                           Vector2(bounds.get_max().x, bounds.get_max().y));
    // A zero offset means that the target already fits, and false tells the caller that nothing
    // was moved.
    if (Vector3::SqrMagnitude(offset) == 0.0f)
        return false;
    if (immediate)
    {
        target->set_localPosition(target->get_localPosition() + offset);
        // The caller's bounds move along with the target, so they can be used again without
        // measuring.
        bounds.set_center(bounds.get_center() + offset);
        // A spring still running from an earlier call would pull the target away from the place
        // just set.
        if (SpringPosition* spring = target->GetComponent<SpringPosition>(); RectAlive(spring))
            spring->set_enabled(false);
        return true;
    }
    SpringPosition* spring = SpringPosition::StartOn(target->get_gameObject(), target->get_localPosition() + offset,
                                                     13.0f);
    if (RectAlive(spring))
    {
        // The goal was given as a local position, so the spring has to work in local space. It
        // also runs on while the game's time is stopped.
        spring->worldSpace = false;
        spring->ignoreTimeScale = true;
    }
    return true;
}

bool UIPanel::ConstrainTarget(MovraEngine::Transform* target, bool immediate)
{
    if (!RectAlive(target))
        return false;
    // Measured relative to the panel, which is the space ConstrainOffset compares in.
    MovraEngine::Bounds bounds = UIWidgetMath::RelativeWidgetBounds(get_transformCached(), target);
    return ConstrainTarget(target, bounds, immediate);
}

// Expects corners in the order bottom left, top left, top right, bottom right, on upright
// rectangles. Spans of 0 to 100 and 50 to 200 on x give 50 to 100. Without an overlap the new
// array is returned unfilled.
tressel::ArrayOf<Vector3>* UIPanel::IntersectCorners(tressel::ArrayOf<Vector3>* a, tressel::ArrayOf<Vector3>* b)
{
    tressel::ArrayOf<Vector3>* result = NewCornerArray();
    const Vector3* A = a->Items();
    const Vector3* B = b->Items();
    if (!(A[2].x > B[1].x && A[1].x < B[2].x && A[1].y > B[0].y && A[0].y < B[1].y))
        return result;
    const float left = std::max(A[0].x, B[0].x);
    const float right = std::min(A[2].x, B[2].x);
    const float bottom = std::max(A[0].y, B[0].y);
    const float top = std::min(A[2].y, B[2].y);
    result->Items()[0] = Vector3(left, bottom, 0);
    result->Items()[1] = Vector3(left, top, 0);
    result->Items()[2] = Vector3(right, top, 0);
    result->Items()[3] = Vector3(right, bottom, 0);
    return result;
}

// Looks for the nearest soft-clipping panel from the given one upward and returns null if there is
// none. Its corners are cut against its parent panel's corners when it has a parent.
tressel::ArrayOf<Vector3>* UIPanel::GetClippedCorners(UIPanel* panel)
{
    UIPanel* found = panel;
    while (RectAlive(found) && found->mClipping != kSoftClip)
        found = found->mParentPanel;
    if (!RectAlive(found))
        return nullptr;
    if (!RectAlive(found->mParentPanel))
        return found->get_worldCorners();
    // Both queries may answer in the same shared array, so the first result is copied before the
    // second is asked for. Otherwise the rectangle would be intersected with itself.
    tressel::ArrayOf<Vector3>* parentCorners = NewCornerArray();
    tressel::ArrayOf<Vector3>* read = found->mParentPanel->get_worldCorners();
    for (int i = 0; i < 4; ++i)
        parentCorners->Items()[i] = read->Items()[i];
    tressel::ArrayOf<Vector3>* own = NewCornerArray();
    read = found->get_worldCorners();
    for (int i = 0; i < 4; ++i)
        own->Items()[i] = read->Items()[i];
    return IntersectCorners(own, parentCorners);
}

// --- The rect's operations ---

bool UIPanel::PanelCanBeAnchored(UIAnchoredRect* self) { return AsPanel(self)->mClipping != kNoClipping; }
float UIPanel::PanelGetAlpha(UIAnchoredRect* self) { return AsPanel(self)->mAlpha; }

void UIPanel::PanelSetAlpha(UIAnchoredRect* self, float value)
{
    UIPanel* p = AsPanel(self);
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // The clamp lets NaN through, because comparisons with it are false. It is refused here, as a
    // stored NaN would spoil the alpha of everything below.
    if (std::isnan(value) || p->mAlpha == value)
        return;
    p->mAlphaFrameID = -1;
    p->mResized = true;
    p->mAlpha = value;
    p->MarkDrawCallsDirty();
}

float UIPanel::PanelCalculateFinalAlpha(UIAnchoredRect* self, int32_t frame)
{
    UIPanel* p = AsPanel(self);
    // Worked out once per frame and then reused. An alpha of 0.5 under a parent's 0.5 gives 0.25.
    // Setting the remembered frame to -1 makes the next call compute it again.
    if (p->mAlphaFrameID != frame)
    {
        p->mAlphaFrameID = frame;
        UIAnchoredRect* up = p->get_parent();
        p->finalAlpha = RectAlive(up) ? up->CalculateFinalAlpha(frame) * p->mAlpha : p->mAlpha;
    }
    return p->finalAlpha;
}

// Fills the shared array in the order bottom left, top left, top right, bottom right, which the
// other corner users rely on.
tressel::ArrayOf<Vector3>* UIPanel::PanelLocalCorners(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    tressel::ArrayOf<Vector3>* c = SharedCorners();
    float x0, y0, x1, y1;
    if (p->mClipping != kNoClipping)
    {
        x0 = p->mClipOffset.x + p->mClipRange.x - p->mClipRange.z * 0.5f;
        y0 = p->mClipOffset.y + p->mClipRange.y - p->mClipRange.w * 0.5f;
        x1 = x0 + p->mClipRange.z;
        y1 = y0 + p->mClipRange.w;
        c->Items()[0] = Vector3(x0, y0, 0);
        c->Items()[1] = Vector3(x0, y1, 0);
        c->Items()[2] = Vector3(x1, y1, 0);
        c->Items()[3] = Vector3(x1, y0, 0);
        return c;
    }
    const Vector2 s = p->GetViewSize();
    x0 = -s.x * 0.5f;
    y0 = -s.y * 0.5f;
    x1 = s.x * 0.5f;
    y1 = s.y * 0.5f;
    const Vector3 points[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    // Without clipping the rectangle is the camera's view, so the points go from camera space to
    // world space and then into the panel's own space.
    MovraEngine::Transform* camTransform = RectAlive(p->mCam) ? p->mCam->get_transform() : nullptr;
    for (int i = 0; i < 4; ++i)
        c->Items()[i] = camTransform != nullptr
                            ? p->get_transformCached()->InverseTransformPoint(camTransform->TransformPoint(points[i]))
                            : points[i];
    return c;
}

tressel::ArrayOf<Vector3>* UIPanel::PanelWorldCorners(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    if (p->mClipping != kNoClipping)
    {
        // The local corners sit in the shared array and are turned into world positions in place,
        // so local corners fetched earlier are gone after this call.
        tressel::ArrayOf<Vector3>* c = PanelLocalCorners(self);
        MovraEngine::Transform* t = p->get_transformCached();
        for (int i = 0; i < 4; ++i)
            c->Items()[i] = t->TransformPoint(c->Items()[i]);
        return c;
    }
    if (RectAlive(p->mCam))
    {
        tressel::ArrayOf<Vector3>* corners = GetCameraCorners(p->mCam, nullptr);
        if (UIRoot* r = p->get_root(); RectAlive(r))
            for (int i = 0; i < 4; ++i)
                corners->Items()[i] = Vector3::Multiply(corners->Items()[i], RootPixelSizeAdjustment(r));
        return corners;
    }
    // With neither clipping nor a camera, the view size around the origin is all there is to go
    // by.
    tressel::ArrayOf<Vector3>* c = SharedCorners();
    const Vector2 s = p->GetViewSize();
    c->Items()[0] = Vector3(-s.x * 0.5f, -s.y * 0.5f, 0);
    c->Items()[1] = Vector3(-s.x * 0.5f, s.y * 0.5f, 0);
    c->Items()[2] = Vector3(s.x * 0.5f, s.y * 0.5f, 0);
    c->Items()[3] = Vector3(s.x * 0.5f, -s.y * 0.5f, 0);
    return c;
}

void UIPanel::PanelInvalidate(UIAnchoredRect* self, bool includeChildren)
{
    AsPanel(self)->mAlphaFrameID = -1;
    BaseInvalidate(self, includeChildren);
}

tressel::ArrayOf<Vector3>* UIPanel::PanelGetSides(UIAnchoredRect* self, MovraEngine::Transform* relativeTo)
{
    UIPanel* p = AsPanel(self);
    // An unclipped panel has no edges of its own, so its sides come from the base unless
    // sidesFromView asks for the view's.
    if (p->mClipping == kNoClipping && !p->sidesFromView)
        return BaseGetSides(self, relativeTo);
    const Vector2 s = p->GetViewSize();
    const Vector2 o = p->mClipping != kNoClipping ? Vector2(p->mClipRange.x + p->mClipOffset.x,
                                                            p->mClipRange.y + p->mClipOffset.y)
                                                  : Vector2(0.0f, 0.0f);
    const float x0 = o.x - s.x * 0.5f;
    const float y0 = o.y - s.y * 0.5f;
    const float x1 = x0 + s.x;
    const float y1 = y0 + s.y;
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const MovraEngine::Matrix4x4 toWorld = p->get_transformCached()->get_localToWorldMatrix();
    // Midpoints of the sides in the order left, top, right, bottom. PanelOnAnchor reads entries 0
    // and 2 for x and entries 3 and 1 for y.
    const Vector3 points[4] = {{x0, cy, 0}, {cx, y1, 0}, {x1, cy, 0}, {cx, y0, 0}};
    tressel::ArrayOf<Vector3>* c = SharedCorners();
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 world = toWorld.MultiplyPoint3x4(points[i]);
        c->Items()[i] = relativeTo != nullptr ? relativeTo->InverseTransformPoint(world) : world;
    }
    return c;
}

void UIPanel::PanelOnAnchor(UIAnchoredRect* self)
{
    UIPanel* p = AsPanel(self);
    // Anchoring a panel means changing its clip window, so there is nothing to do without one.
    if (p->mClipping == kNoClipping)
        return;
    MovraEngine::Transform* t = p->get_transformCached();
    MovraEngine::Transform* up = t->get_parent();
    const Vector2 s = p->GetViewSize();
    const Vector3 pos = t->get_localPosition();
    float left, right, bottom, top;
    SideAnchor* l = p->leftAnchor;
    SideAnchor* r = p->rightAnchor;
    SideAnchor* b = p->bottomAnchor;
    SideAnchor* tp = p->topAnchor;
    auto fromSides = [](SideAnchor* a, tressel::ArrayOf<Vector3>* sides, bool horizontal)
    {
        const Vector3* v = sides->Items();
        // A relative position between two opposite sides plus a fixed distance: sides at -400 and
        // 400 with relative 1 and absolute -10 give 390.
        return horizontal ? UIMath::Lerp(v[0].x, v[2].x, a->relative) + static_cast<float>(a->absolute)
                          : UIMath::Lerp(v[3].y, v[1].y, a->relative) + static_cast<float>(a->absolute);
    };
    // When the four anchors share a target, its sides are fetched once and all four values are
    // read before anything else can overwrite the array.
    if (l->target == b->target && l->target == r->target && l->target == tp->target)
    {
        if (tressel::ArrayOf<Vector3>* sides = l->GetSides(up); sides != nullptr)
        {
            left = fromSides(l, sides, true);
            right = fromSides(r, sides, true);
            bottom = fromSides(b, sides, false);
            top = fromSides(tp, sides, false);
        }
        else
        {
            // A target that has no sides is treated as a point, so only the fixed distances count.
            const Vector3 q = p->GetLocalPos(l, up);
            left = q.x + static_cast<float>(l->absolute);
            right = q.x + static_cast<float>(r->absolute);
            bottom = q.y + static_cast<float>(b->absolute);
            top = q.y + static_cast<float>(tp->absolute);
        }
    }
    else
    {
        auto side = [&](SideAnchor* a, bool horizontal, float fallback)
        {
            if (!RectAlive(a->target))
                return fallback;
            if (tressel::ArrayOf<Vector3>* sides = a->GetSides(up); sides != nullptr)
                return fromSides(a, sides, horizontal);
            const Vector3 q = p->GetLocalPos(a, up);
            return (horizontal ? q.x : q.y) + static_cast<float>(a->absolute);
        };
        left = side(l, true, p->mClipRange.x - s.x * 0.5f);
        right = side(r, true, p->mClipRange.x + s.x * 0.5f);
        bottom = side(b, false, p->mClipRange.y - s.y * 0.5f);
        top = side(tp, false, p->mClipRange.y + s.y * 0.5f);
    }
    // Moves the edges from the parent's space into the panel's and takes off the scroll offset,
    // since the base region is stored without it. Edges at -390 and 390 with the panel at x = 100
    // and no offset become -490 and 290, a region centred on -100 and 780 wide.
    left -= pos.x + p->mClipOffset.x;
    right -= pos.x + p->mClipOffset.x;
    bottom -= pos.y + p->mClipOffset.y;
    top -= pos.y + p->mClipOffset.y;
    // Keeps the window at least 2 units wide and no narrower than its softness, even when the
    // anchors cross over.
    const float w = std::max(right - left, std::max(2.0f, p->mClipSoftness.x));
    const float h = std::max(top - bottom, std::max(2.0f, p->mClipSoftness.y));
    p->set_baseClipRegion(Vector4((left + right) * 0.5f, (bottom + top) * 0.5f, w, h));
}

void UIPanel::PanelSetRect(UIAnchoredRect* self, float x, float y, float width, float height)
{
    UIPanel* p = AsPanel(self);
    // Rounds to the nearest whole number and then down to an even one, so half the size is whole
    // as well: 101.3 becomes 101 and then 100. Sizes that end up below 2 are raised to 2.
    int32_t w = static_cast<int32_t>(std::floor(width + 0.5f)) & ~1;
    int32_t h = static_cast<int32_t>(std::floor(height + 0.5f)) & ~1;
    w = std::max(w, 2);
    h = std::max(h, 2);
    p->set_baseClipRegion(Vector4(std::floor(x + 0.5f), std::floor(y + 0.5f), static_cast<float>(w),
                                  static_cast<float>(h)));
    if (p->HasAnchorTargets())
    {
        MovraEngine::Transform* up = p->get_transformCached()->get_parent();
        if (RectAlive(p->leftAnchor->target))
            p->leftAnchor->SetHorizontal(up, x);
        if (RectAlive(p->rightAnchor->target))
            p->rightAnchor->SetHorizontal(up, x + width);
        if (RectAlive(p->bottomAnchor->target))
            p->bottomAnchor->SetVertical(up, y);
        if (RectAlive(p->topAnchor->target))
            p->topAnchor->SetVertical(up, y + height);
    }
}

// Empty on purpose: calling it is enough to tie the static class definition into the program, so
// that the registration runs.
void detail::LinkUIPanel() {}
} // namespace XUI
