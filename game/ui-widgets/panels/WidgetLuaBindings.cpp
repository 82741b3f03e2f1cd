// The widget, panel, texture and draw-call members the game's Lua scripts use, bound with
// the template binder (vectors cross as tables, colours and bounds boxed, the registries'
// static lists as arrays); the public members no line names come from each class's metadata.
#include "game/lua/LuaBinderLists.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Exception.h"

namespace XUI
{
namespace
{
// Receivers that arrive as a first argument: nil is a null-reference failure, as for a method.
template <class T>
T* Self(T* self)
{
    if (self == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return self;
}

float GetRectAlpha(UIAnchoredRect* rect) { return Self(rect)->get_alpha(); }
void SetRectAlpha(UIAnchoredRect* rect, float value) { Self(rect)->set_alpha(value); }

UIAnchoredRect::SideAnchor* NewSideAnchor() { return UIAnchoredRect::SideAnchor::New(); }
UIAnchoredRect::SideAnchor* NewSideAnchorAt(float relative) { return UIAnchoredRect::SideAnchor::New(relative); }
bool CornersVisible(UIPanel* panel, MovraEngine::Vector3 a, MovraEngine::Vector3 b, MovraEngine::Vector3 c,
                    MovraEngine::Vector3 d)
{
    return Self(panel)->IsVisible(a, b, c, d);
}
bool WidgetVisible(UIPanel* panel, UIWidget* widget) { return Self(panel)->IsVisible(widget); }

// The orderings compare two present widgets or panels; the corner intersection takes two sets
// of four corners.
int32_t CompareByDepthAndMaterial(UIWidget* a, UIWidget* b) { return UIWidget::CompareByDepthAndMaterial(Self(a), Self(b)); }
int32_t CompareByPanelAndDepth(UIWidget* a, UIWidget* b) { return UIWidget::CompareByPanelAndDepth(Self(a), Self(b)); }
int32_t ComparePanels(UIPanel* a, UIPanel* b) { return UIPanel::CompareByDepth(Self(a), Self(b)); }
tressel::ArrayOf<MovraEngine::Vector3>* IntersectCorners(tressel::ArrayOf<MovraEngine::Vector3>* a,
                                                         tressel::ArrayOf<MovraEngine::Vector3>* b)
{
    if (Self(a)->length < 4 || Self(b)->length < 4)
        tressel::RaiseArgumentException("IntersectCorners: each set holds four corners");
    return UIPanel::IntersectCorners(a, b);
}
} // namespace

void AddWidgetLuaBindings()
{
    using Game::LuaClass;
    // One side's anchor: its target, the relative point on the target and the pixel offset.
    LuaClass<UIAnchoredRect::SideAnchor>("SideAnchor")
        .Overloaded<&NewSideAnchor, &NewSideAnchorAt>("New")
        .Commit();
    LuaClass<UIAnchoredRect>("UIAnchoredRect")
        .Method<&UIAnchoredRect::get_gameObjectCached>("get_gameObjectCached")
        .Method<&UIAnchoredRect::get_transformCached>("get_transformCached")
        .Method<&UIAnchoredRect::HasAnchorTargets>("HasAnchorTargets")
        .Method<&UIAnchoredRect::get_gameObjectCached>("get_cachedGameObject")
        .Method<&UIAnchoredRect::get_transformCached>("get_cachedTransform")
        .Method<&UIAnchoredRect::get_isFullyAnchored>("get_isFullyAnchored")
        .Method<&UIAnchoredRect::get_isAnchoredHorizontally>("get_isAnchoredHorizontally")
        .Method<&UIAnchoredRect::get_isAnchoredVertically>("get_isAnchoredVertically")
        .Method<&UIAnchoredRect::get_parent>("get_parent")
        .Method<&UIAnchoredRect::get_root>("get_root")
        .Method<&UIAnchoredRect::Update>("Update")
        .Method<&UIAnchoredRect::UpdateAnchors>("UpdateAnchors")
        .Method<&UIAnchoredRect::ResetAnchors>("ResetAnchors")
        .Static<&GetRectAlpha>("get_alpha")
        .Static<&SetRectAlpha>("set_alpha")
        .Commit();
    LuaClass<UIWidget>("UIWidget")
        .Base("UIAnchoredRect")
        .Method<&UIWidget::get_width>("get_width")
        .Method<&UIWidget::set_width>("set_width")
        .Method<&UIWidget::get_height>("get_height")
        .Method<&UIWidget::set_height>("set_height")
        .Method<&UIWidget::SetDimensions>("SetDimensions")
        .Method<&UIWidget::get_depth>("get_depth")
        .Method<&UIWidget::set_depth>("set_depth")
        .Method<&UIWidget::get_raycastDepth>("get_raycastDepth")
        .Method<&UIWidget::get_isVisible>("get_isVisible")
        .Method<&UIWidget::get_hasVertices>("get_hasVertices")
        .Method<&UIWidget::MarkAsChanged>("MarkAsChanged")
        .Method<&UIWidget::MakePixelPerfect>("MakePixelPerfect")
        .Method<&UIWidget::AttachToPanel>("CreatePanel")
        .Method<&UIWidget::MatchPanelLayer>("CheckLayer")
        .Method<&UIWidget::MarkDrawCallDirty>("SetDirty")
        .Method<&UIWidget::ResizeCollider>("ResizeCollider")
        .Method<&UIWidget::get_hasBoxCollider>("get_hasBoxCollider")
        .Method<&UIWidget::get_color>("get_color")
        .Method<&UIWidget::set_color>("set_color")
        .Method<&UIWidget::get_pivotFraction>("get_pivotOffset")
        .Method<&UIWidget::get_drawRegion>("get_drawRegion")
        .Method<&UIWidget::set_drawRegion>("set_drawRegion")
        .Method<&UIWidget::get_localSize>("get_localSize")
        .Method<&UIWidget::get_localCenter>("get_localCenter")
        .Method<&UIWidget::get_worldCenter>("get_worldCenter")
        .Method<&UIWidget::get_drawingDimensions>("get_drawingDimensions")
        .Method<&UIWidget::get_border>("get_border")
        .Method<&UIWidget::set_border>("set_border")
        .Method<&UIWidget::ComputeCornerBounds>("CalculateBounds")
        // The same members under their own names, and the settings and panel steps the
        // scripts reach besides.
        .Method<&UIWidget::get_pivotFraction>("get_pivotFraction")
        .Method<&UIWidget::ComputeCornerBounds>("ComputeCornerBounds")
        .Method<&UIWidget::ComputeCornerBoundsLocal>("ComputeCornerBoundsLocal")
        .Method<&UIWidget::AttachToPanel>("AttachToPanel")
        .Method<&UIWidget::DetachFromPanel>("DetachFromPanel")
        .Method<&UIWidget::MatchPanelLayer>("MatchPanelLayer")
        .Method<&UIWidget::MarkDrawCallDirty>("MarkDrawCallDirty")
        .Method<&UIWidget::UpdateFinalAlpha>("UpdateFinalAlpha")
        .Method<&UIWidget::get_relativeScale>("get_relativeScale")
        .Method<&UIWidget::UpgradeFromScale>("UpgradeFromScale")
        .Method<&UIWidget::get_hostedRendererObject>("get_hostedRendererObject")
        .Method<&UIWidget::get_hostedRendererEnabled>("get_hostedRendererEnabled")
        .Static<&CompareByDepthAndMaterial>("CompareByDepthAndMaterial")
        .Static<&CompareByPanelAndDepth>("CompareByPanelAndDepth")
        .Static<&CompareByDepthAndMaterial>("FullCompareFunc")
        .Static<&CompareByPanelAndDepth>("PanelCompareFunc")
        .Field<&UIWidget::autoResizeCollider>("autoResizeCollider")
        .Field<&UIWidget::hideWhenOutside>("hideWhenOutside")
        .Field<&UIWidget::aspectMode>("aspectMode")
        .Field<&UIWidget::hitTest>("hitTest")
        .Commit();
    LuaClass<UISpriteBase>("UIBasicSprite")
        .Base("UIWidget")
        .Method<&UISpriteBase::get_type>("get_type")
        .Method<&UISpriteBase::set_type>("set_type")
        .Method<&UISpriteBase::get_flip>("get_flip")
        .Method<&UISpriteBase::set_flip>("set_flip")
        .Method<&UISpriteBase::get_fillAmount>("get_fillAmount")
        .Method<&UISpriteBase::set_fillAmount>("set_fillAmount")
        .Method<&UISpriteBase::get_invertFill>("get_invertFill")
        .Method<&UISpriteBase::set_invertFill>("set_invertFill")
        .Method<&UISpriteBase::get_hasBorder>("get_hasBorder")
        .Commit();
    LuaClass<UITexture>("UITexture")
        .Base("UIBasicSprite")
        .Method<&UIWidget::get_mainTexture>("get_mainTexture")
        .Method<&UIWidget::set_mainTexture>("set_mainTexture")
        .Method<&UITexture::get_uvRect>("get_uvRect")
        .Method<&UITexture::set_uvRect>("set_uvRect")
        .Commit();
    LuaClass<UIPanel>("UIPanel")
        .Base("UIAnchoredRect")
        .Method<&UIPanel::get_depth>("get_depth")
        .Method<&UIPanel::set_depth>("set_depth")
        .Method<&UIPanel::get_sortingOrder>("get_sortingOrder")
        .Method<&UIPanel::set_sortingOrder>("set_sortingOrder")
        .Static<&UIPanel::get_nextUnusedDepth>("get_nextUnusedDepth")
        .Method<&UIPanel::RefreshNow>("Refresh")
        .Method<&UIPanel::RequestRebuild>("RebuildAllDrawCalls")
        .Method<&UIPanel::get_clipMode>("get_clipping")
        .Method<&UIPanel::set_clipMode>("set_clipping")
        .Method<&UIPanel::get_clipCount>("get_clipCount")
        .Method<&UIPanel::get_hasClipping>("get_hasClipping")
        .Method<&UIPanel::get_hasCumulativeClipping>("get_hasCumulativeClipping")
        .Method<&UIPanel::ConstrainOffset>("CalculateConstrainOffset")
        .Method<static_cast<bool (UIPanel::*)(MovraEngine::Transform*, bool)>(&UIPanel::ConstrainTarget)>(
            "ConstrainTarget")
        .Method<&UIPanel::get_width>("get_width")
        .Method<&UIPanel::get_height>("get_height")
        .Overloaded<&WidgetVisible, &CornersVisible>("IsVisible")
        .Method<&UIPanel::AddWidget>("AddWidget")
        .Method<&UIPanel::RemoveWidget>("RemoveWidget")
        .Method<&UIPanel::SortWidgets>("SortWidgets")
        .Overloaded<static_cast<UIPanel* (*)(MovraEngine::Transform*, bool, int32_t)>(&UIPanel::Find),
                    static_cast<UIPanel* (*)(MovraEngine::Transform*, bool)>(&UIPanel::Find)>("Find")
        .Static<&UIPanel::FindAbove>("FindAbove")
        .Method<&UIPanel::get_baseClipRegion>("get_baseClipRegion")
        .Method<&UIPanel::set_baseClipRegion>("set_baseClipRegion")
        .Method<&UIPanel::get_clipRegionOffset>("get_clipOffset")
        .Method<&UIPanel::set_clipRegionOffset>("set_clipOffset")
        .Method<&UIPanel::get_clipEdgeSoftness>("get_clipSoftness")
        .Method<&UIPanel::set_clipEdgeSoftness>("set_clipSoftness")
        .Method<&UIPanel::get_finalClipRegion>("get_finalClipRegion")
        .Method<&UIPanel::get_drawCallOffset>("get_drawCallOffset")
        .Method<&UIPanel::GetViewSize>("GetViewSize")
        .StaticField<&UIPanel::list>("list")
        // The same members under their own names, and the registry and clipping steps.
        .Method<&UIPanel::RefreshNow>("RefreshNow")
        .Method<&UIPanel::RequestRebuild>("RequestRebuild")
        .Method<&UIPanel::get_clipMode>("get_clipMode")
        .Method<&UIPanel::set_clipMode>("set_clipMode")
        .Method<&UIPanel::get_clipRegionOffset>("get_clipRegionOffset")
        .Method<&UIPanel::set_clipRegionOffset>("set_clipRegionOffset")
        .Method<&UIPanel::get_clipEdgeSoftness>("get_clipEdgeSoftness")
        .Method<&UIPanel::set_clipEdgeSoftness>("set_clipEdgeSoftness")
        .Method<&UIPanel::ConstrainOffset>("ConstrainOffset")
        .Method<&UIPanel::get_usesOrthoCamera>("get_usesOrthoCamera")
        .Method<&UIPanel::AssignDrawCall>("AssignDrawCall")
        .Method<&UIPanel::MarkDrawCallsDirty>("MarkDrawCallsDirty")
        .Method<&UIPanel::InvalidateClipping>("InvalidateClipping")
        .Method<&UIPanel::UpdateViewBounds>("UpdateViewBounds")
        .Method<&UIPanel::ClipsWidget>("ClipsWidget")
        .Method<&UIPanel::GetScaledScreenSize>("GetScaledScreenSize")
        .Static<&ComparePanels>("CompareByDepth")
        .Static<&ComparePanels>("CompareFunc")
        .Static<&UIPanel::GetClippedCorners>("GetClippedCorners")
        .Static<&IntersectCorners>("IntersectCorners")
        .Static<&UIPanel::UsesHalfPixelOffset>("UsesHalfPixelOffset")
        .Commit();
    LuaClass<UIDrawCall>("UIDrawCall")
        .Method<&UIDrawCall::get_renderQueue>("get_renderQueue")
        .Method<&UIDrawCall::set_renderQueue>("set_renderQueue")
        .Method<&UIDrawCall::get_finalRenderQueue>("get_finalRenderQueue")
        .Method<&UIDrawCall::get_triangles>("get_triangles")
        .Method<&UIDrawCall::get_isClipped>("get_isClipped")
        .Static<&UIDrawCall::Count>("Count")
        .Static<&UIDrawCall::ReleaseAll>("ReleaseAll")
        .Static<&UIDrawCall::ReleaseInactive>("ReleaseInactive")
        .Static<&UIDrawCall::get_activeList>("get_activeList")
        .Static<&UIDrawCall::get_inactiveList>("get_inactiveList")
        .Static<&UIDrawCall::get_list>("get_list")
        .Commit();
}
} // namespace XUI
