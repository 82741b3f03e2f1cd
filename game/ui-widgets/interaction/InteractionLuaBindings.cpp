// The bar, scroll view, container, list and spring members the game's Lua scripts call, and the
// event camera's class-wide state, bound with the template binder (vectors cross as tables,
// bounds boxed, the registries' static lists as arrays).
#include "game/lua/LuaBinderLists.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/InteractionClasses.h"
#include "game/ui-widgets/interaction/InteractionSupport.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/interaction/UIWrapContent.h"
#include "game/ui-widgets/springs/Springs.h"

namespace XUI
{
namespace
{
// A script's step goes through the slot as the per-frame one does.
void AdvanceSpringPanel(SpringPanel* spring)
{
    // CallVirtualSlot looks the method up by this text and the argument count, so the text must
    // match the name SpringPanel is registered with. On a miss it calls the native member
    // directly, and a managed override would be skipped without an error.
    interaction::CallVirtualSlot<&SpringPanel::AdvanceTowardsPosition>(spring, "AdvanceTowardsPosition");
}
} // namespace

// Each chain opens a class by its script name, adds members and closes with Commit. The quoted
// text is what scripts write, so changing it changes the script interface, while a C++ member can
// be renamed freely. Base takes a name as text, which the compiler cannot check.
void AddInteractionLuaBindings()
{
    using Game::LuaClass;
    // Properties cross as get_ and set_ methods and not as fields, so a script's write runs the
    // setter. The normalized value, isHorizontal and isInverted have just a getter and are
    // read-only through this binding.
    LuaClass<UIProgressBar>("UIProgressBar")
        .Method<&UIProgressBar::get_value>("get_value")
        .Method<&UIProgressBar::set_value>("set_value")
        .Method<&UIProgressBar::get_minValue>("get_minValue")
        .Method<&UIProgressBar::set_minValue>("set_minValue")
        .Method<&UIProgressBar::get_maxValue>("get_maxValue")
        .Method<&UIProgressBar::set_maxValue>("set_maxValue")
        .Method<&UIProgressBar::get_normalizedValue>("get_normalizedValue")
        .Method<&UIProgressBar::AnimateValue>("AnimateValue")
        .Method<&UIProgressBar::get_fillDirection>("get_fillDirection")
        .Method<&UIProgressBar::set_fillDirection>("set_fillDirection")
        .Method<&UIProgressBar::get_alpha>("get_alpha")
        .Method<&UIProgressBar::set_alpha>("set_alpha")
        .Method<&UIProgressBar::get_isHorizontal>("get_isHorizontal")
        .Method<&UIProgressBar::get_isInverted>("get_isInverted")
        .Method<&UIProgressBar::ForceUpdate>("ForceUpdate")
        .Commit();
    // No members of its own are bound; the entry ties the slider to UIProgressBar's members and
    // gives UIScrollBar a base to name.
    LuaClass<UISlider>("UISlider").Base("UIProgressBar").Commit();
    LuaClass<UIScrollBar>("UIScrollBar")
        .Base("UISlider")
        .Method<&UIScrollBar::get_barSize>("get_barSize")
        .Method<&UIScrollBar::set_barSize>("set_barSize")
        .Commit();
    // UpdateScrollbars and RestrictWithinBounds are cast to their one-argument form because a
    // template argument must name a single function; the plain address of an overloaded member
    // does not compile. Adding an overload to another member bound here calls for the same cast.
    LuaClass<UIScrollView>("UIScrollView")
        .Method<&UIScrollView::get_isDragging>("get_isDragging")
        .Method<&UIScrollView::get_canMoveHorizontally>("get_canMoveHorizontally")
        .Method<&UIScrollView::get_canMoveVertically>("get_canMoveVertically")
        .Method<&UIScrollView::get_shouldMoveHorizontally>("get_shouldMoveHorizontally")
        .Method<&UIScrollView::get_shouldMoveVertically>("get_shouldMoveVertically")
        .Method<&UIScrollView::get_shouldMove>("get_shouldMove")
        .Method<&UIScrollView::InvalidateBounds>("InvalidateBounds")
        .Method<&UIScrollView::ClearCustomBounds>("ClearCustomBounds")
        .Method<&UIScrollView::DisableSpring>("DisableSpring")
        .Method<&UIScrollView::StopMotion>("StopMotion")
        .Method<static_cast<void (UIScrollView::*)(bool)>(&UIScrollView::UpdateScrollbars)>("UpdateScrollbars")
        .Method<static_cast<bool (UIScrollView::*)(bool)>(&UIScrollView::RestrictWithinBounds)>("RestrictWithinBounds")
        .Method<&UIScrollView::SetDragAmount>("SetDragAmount")
        .Method<&UIScrollView::SetDragAmountPixels>("SetDragAmountPixels")
        .Method<&UIScrollView::ResetPosition>("ResetPosition")
        .Method<&UIScrollView::UpdatePosition>("UpdatePosition")
        .Method<&UIScrollView::ScrollIntoView>("ScrollIntoView")
        .Method<&UIScrollView::Press>("Press")
        .Method<&UIScrollView::Drag>("Drag")
        .Method<&UIScrollView::Scroll>("Scroll")
        .Method<&UIScrollView::get_bounds>("get_bounds")
        .Method<&UIScrollView::get_currentMomentum>("get_currentMomentum")
        .Method<&UIScrollView::set_currentMomentum>("set_currentMomentum")
        .Method<&UIScrollView::GetDragAmountPosition>("GetDragAmountPosition")
        .Method<&UIScrollView::MoveRelative>("MoveRelative")
        .Method<&UIScrollView::MoveAbsolute>("MoveAbsolute")
        .StaticField<&UIScrollView::list>("list")
        .Commit();
    // Its two callbacks stay native: scripts hear of a spring's steps through the event bridge.
    LuaClass<SpringPanel>("SpringPanel")
        .Base("Behaviour")
        .Static<&SpringPanel::StartOn>("StartOn")
        .Method<&AdvanceSpringPanel>("AdvanceTowardsPosition")
        .Field<&SpringPanel::target>("target")
        .Field<&SpringPanel::strength>("strength")
        .DelegateField<&SpringPanel::onFinished, 0>("onFinished")
        .DelegateField<&SpringPanel::onProgress, 2>("onProgress")
        .StaticField<&SpringPanel::current>("current", true)
        .Commit();
    // The settings are plain fields, so a script can change them on the spring that StartOn
    // returned, as UIGrid::ResetPosition does in C++ with updateScrollView.
    LuaClass<SpringPosition>("SpringPosition")
        .Base("Behaviour")
        .Static<&SpringPosition::StartOn>("StartOn")
        .Field<&SpringPosition::target>("target")
        .Field<&SpringPosition::strength>("strength")
        .Field<&SpringPosition::worldSpace>("worldSpace")
        .Field<&SpringPosition::ignoreTimeScale>("ignoreTimeScale")
        .Field<&SpringPosition::updateScrollView>("updateScrollView")
        .DelegateField<&SpringPosition::onFinished, 0>("onFinished")
        .Field<&SpringPosition::finishReceiver>("finishReceiver")
        .Field<&SpringPosition::finishMessage>("finishMessage")
        .Method<&SpringPosition::NotifyListeners>("NotifyListeners")
        .StaticField<&SpringPosition::current>("current", true)
        .Commit();
    // Everything bound here is static: scripts get the shared event state and no members of a
    // single camera. The C++ field cameras is called list in scripts, so a search for one name
    // misses the other.
    LuaClass<UICamera>("UICamera")
        .StaticField<&UICamera::cameras>("list")
        .StaticField<&UICamera::lastPointerPosition>("lastPointerPosition", true)
        .StaticField<&UICamera::lastHitPoint>("lastHitPoint", true)
        .StaticField<&UICamera::hoverTarget>("hoverTarget", true)
        .StaticField<&UICamera::tooltipsEnabled>("tooltipsEnabled")
        .Static<&UICamera::get_controllerTarget>("get_controllerTarget")
        .Static<&UICamera::get_firstActive>("get_firstActive")
        .Static<&UICamera::get_firstActiveCamera>("get_firstActiveCamera")
        .Commit();
    // AddChild has two overloads and the cast picks the one that takes just the transform.
    // GetChildList is not bound, so scripts reach children through GetChild, which builds and
    // sorts the list anew on each call; a loop over many children pays for that every time.
    LuaClass<UIGrid>("UIGrid")
        .Method<&UIGrid::set_repositionNow>("set_repositionNow")
        .Method<&UIGrid::GetVisibleChildCount>("GetVisibleChildCount")
        .Method<&UIGrid::GetChild>("GetChild")
        .Method<&UIGrid::GetIndex>("GetIndex")
        .Method<static_cast<void (UIGrid::*)(MovraEngine::Transform*)>(&UIGrid::AddChild)>("AddChild")
        .Method<&UIGrid::RemoveChild>("RemoveChild")
        .Method<&UIGrid::ScrollChildIntoView>("ScrollChildIntoView")
        .Method<&UIGrid::Reposition>("Reposition")
        .Method<&UIGrid::ConstrainWithinPanel>("ConstrainWithinPanel")
        .Commit();
    // Setting repositionNow to true leaves the work to LateUpdate, while Reposition does it at
    // once when the table is initialised. The content bounds themselves are not bound here, just
    // the flag.
    LuaClass<UITable>("UITable")
        .Method<&UITable::set_repositionNow>("set_repositionNow")
        .Method<&UITable::Reposition>("Reposition")
        .Method<&UITable::get_hasContentBounds>("get_hasContentBounds")
        .Commit();
    // Just these three steps are bound and no fields, so scripts cannot change the component's
    // options through this binding.
    LuaClass<UIWrapContent>("UIWrapContent")
        .Method<&UIWrapContent::SortBasedOnScrollMovement>("SortBasedOnScrollMovement")
        .Method<&UIWrapContent::SortAlphabetically>("SortAlphabetically")
        .Method<&UIWrapContent::WrapContent>("WrapContent")
        .Commit();
    // scrollValue can be read and written; the scroll height and isValid have getters alone, so
    // scripts see them as results.
    LuaClass<UITextList>("UITextList")
        .Method<&UITextList::Add>("Add")
        .Method<&UITextList::Clear>("Clear")
        .Method<&UITextList::get_scrollValue>("get_scrollValue")
        .Method<&UITextList::set_scrollValue>("set_scrollValue")
        .Method<&UITextList::get_scrollHeight>("get_scrollHeight")
        .Method<&UITextList::get_isValid>("get_isValid")
        .Commit();
}
} // namespace XUI
