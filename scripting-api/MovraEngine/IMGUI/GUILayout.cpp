// Automatic layout's front end and its bookkeeping: the layout event records items into the
// selected state's tree, which is measured and placed at the event's end; later events walk
// the same tree with the containers' cursors.
#include <algorithm>

#include "platform/tressel/Class.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using LayoutOptionArray = tressel::ArrayOf<tressel::Object*>;

namespace
{
ClassDef<GUILayout> s_GUILayout(kEngineImageName, "MovraEngine", "GUILayout", [](ClassBuilder<GUILayout>& c) {
    // The casts choose among overloads. The GUIContent form of Label is not registered; the two
    // registered forms build a content and call it.
    c.Method<static_cast<void (*)(tressel::String*, LayoutOptionArray*)>(&GUILayout::Label)>("Label");
    c.Method<static_cast<void (*)(Texture*, LayoutOptionArray*)>(&GUILayout::Label)>("Label");
    c.Method<&GUILayout::Button>("Button");
    c.Method<&GUILayout::Space>("Space");
    c.Method<&GUILayout::FillSpace>("FillSpace");
    c.Method<static_cast<void (*)(LayoutOptionArray*)>(&GUILayout::BeginHorizontal)>("BeginHorizontal");
    c.Method<static_cast<void (*)(GUIStyle*, LayoutOptionArray*)>(&GUILayout::BeginHorizontal)>("BeginHorizontal");
    c.Method<static_cast<void (*)(GUIContent*, GUIStyle*, LayoutOptionArray*)>(&GUILayout::BeginHorizontal)>(
        "BeginHorizontal");
    c.Method<&GUILayout::EndHorizontal>("EndHorizontal");
    c.Method<static_cast<void (*)(LayoutOptionArray*)>(&GUILayout::BeginVertical)>("BeginVertical");
    c.Method<static_cast<void (*)(GUIContent*, GUIStyle*, LayoutOptionArray*)>(&GUILayout::BeginVertical)>(
        "BeginVertical");
    c.Method<&GUILayout::EndVertical>("EndVertical");
    c.Method<&GUILayout::FixedWidth>("FixedWidth");
    c.Method<&GUILayout::FixedHeight>("FixedHeight");
    c.Method<&GUILayout::StretchWidth>("StretchWidth");
    c.Method<&GUILayout::StretchHeight>("StretchHeight");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Layout calls depend on a current event; without one this raises a managed error instead of
// reading through null.
int32_t LayoutEventType()
{
    Event* event = Event::s_Current;
    if (event == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return event->get_type();
}

// Checks the state and its stack together, so callers such as EndContainer can use the stack
// without a test of their own.
GUILayoutState* SelectedLayoutState()
{
    GUILayoutState* active = GUILayoutUtility::activeState;
    if (active == nullptr || active->containerStack == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return active;
}

// The field is declared with a more general type, and this cast is unchecked. It holds because
// InitLayoutState stores a list of exactly this kind.
tressel::List<tressel::Object*>* ContainerStack(GUILayoutState* state)
{
    return static_cast<tressel::List<tressel::Object*>*>(state->containerStack);
}

// New containers for the stored state and, when given, the active one; the stack object is
// the stored state's own, which the active state shares.
void ResetLayoutTree(GUILayoutState* state, GUILayoutState* active, GUILayoutContainer* top)
{
    state->topContainer = top;
    // The list is emptied in place, not replaced, so a state that already shares it sees the new
    // tree too. Its bottom entry is from now on the top group.
    tressel::ListClear(ContainerStack(state));
    tressel::ListAdd<tressel::Object*>(ContainerStack(state), top);
    state->windowsContainer = GUILayoutContainer::New();
    if (active != nullptr)
    {
        // The active state gets the same objects, not copies: items recorded through it land in
        // the stored state's tree, where later events can find them.
        active->topContainer = state->topContainer;
        active->containerStack = state->containerStack;
        active->windowsContainer = state->windowsContainer;
    }
}

// Later events reuse the layout event's tree; the code that opens a group rewinds it, and
// the top group is opened here, so two events after one layout read the same rectangles.
void ReplayFromTheTop(GUILayoutState* state)
{
    tressel::List<tressel::Object*>* stack = ContainerStack(state);
    if (stack->size == 0)
        return;
    // The bottom entry is taken before the list is cleared. Groups left open by an event that
    // broke off are dropped here: a stack of top, A, B becomes just top.
    auto* top = static_cast<GUILayoutContainer*>(stack->items->Items()[0]);
    tressel::ListClear(stack);
    tressel::ListAdd<tressel::Object*>(stack, top);
    state->topContainer = top;
    top->RewindCursor();
}

// The lower bound is tested first, so ClampExtent(50, 80, 60) gives 80 although the bounds are
// crossed. With both bounds 0 the result is 0, for example ClampExtent(120, 0, 0).
float ClampExtent(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

LayoutOptionArray* SingleOption(GUILayoutOption* option)
{
    LayoutOptionArray* options = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 1);
    options->Items()[0] = option;
    return options;
}

// Decides per event whether a call records or replays. make runs only on the layout event, so the
// cost of measuring content is paid once. Other events match calls to items purely by order: if a
// label and then a button were recorded, the first call on repaint gets the label's rectangle.
// Code must therefore issue the same layout calls in every event that follows one layout.
Rect RecordOrReplay(GUILayoutItem* (*make)(void*), void* context)
{
    const int32_t type = LayoutEventType();
    if (type == kEventLayout)
    {
        GUILayoutUtility::TopContainer()->AddItem(make(context));
        return GUILayoutUtility::placeholderRect;
    }
    // On a used event BeginContainer opens fresh, empty groups, so there may be no recorded item
    // to step to; the tree is left alone.
    if (type == kEventUsed)
        return GUILayoutUtility::placeholderRect;
    return GUILayoutUtility::TopContainer()->NextItem()->rect;
}
} // namespace

// --- GUILayoutUtility ---

void GUILayoutUtility::InitLayoutState(GUILayoutState* state)
{
    // The list must exist before ResetLayoutTree, which clears it. No active state is passed, so
    // the selected one is not touched.
    state->containerStack = tressel::NewList<tressel::Object*>();
    ResetLayoutTree(state, nullptr, GUILayoutContainer::New());
}

GUILayoutContainer* GUILayoutUtility::TopContainer()
{
    return static_cast<GUILayoutContainer*>(SelectedLayoutState()->topContainer);
}

// Has to run before the event's other layout calls. A layout event starts an empty tree; any other
// event keeps the recorded one and goes back to its start.
void GUILayoutUtility::BeginLayout(int32_t instanceID)
{
    GUILayoutState* state = SelectLayoutState(instanceID, false);
    if (LayoutEventType() == kEventLayout)
        ResetLayoutTree(state, activeState, GUILayoutContainer::New());
    else
        ReplayFromTheTop(activeState);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, LayoutOptionArray* options)
{
    GUILayoutState* state = SelectLayoutState(windowID, true);
    if (LayoutEventType() != kEventLayout)
    {
        // Style and options are ignored on replay, since the recorded group took them in during
        // the layout event.
        ReplayFromTheTop(activeState);
        return;
    }
    // Not a window group: the window's own items lay out from 0 inside it, not at its place.
    GUILayoutContainer* top = GUILayoutContainer::New();
    top->set_style(style);
    // An ID other than -1 sends RunLayout down its LayoutOneGroup branch, where the limits from
    // the options apply instead of the screen size.
    top->windowID = windowID;
    if (options != nullptr)
        top->TakeOptions(options);
    ResetLayoutTree(state, activeState, top);
}

void GUILayoutUtility::RunLayout()
{
    GUILayoutState* state = SelectedLayoutState();
    auto* top = static_cast<GUILayoutContainer*>(state->topContainer);
    if (top->windowID == -1)
    {
        // An owner's top level is never larger than the screen.
        top->MeasureWidth();
        // maxWidth is read after MeasureWidth has worked it out: on a 1920 wide screen, a maximum
        // of 300 gives 300 and one of 2500 gives 1920. Widths are placed before heights are
        // measured because wrapped items need their final width to know their height.
        top->PlaceHorizontally(0.0f, std::min(static_cast<float>(Screen::get_width()), top->maxWidth));
        top->MeasureHeight();
        top->PlaceVertically(0.0f, std::min(static_cast<float>(Screen::get_height()), top->maxHeight));
    }
    else
    {
        LayoutOneGroup(top);
    }
    LayoutFreeGroups(static_cast<GUILayoutContainer*>(state->windowsContainer));
    TraceLayout(state);
}

// Unlike RunLayout, gives the top group the full screen even when its content needs less: a
// maximum of 300 on a 1920 wide screen still gets 1920. It does not look at windowID.
void GUILayoutUtility::RunScreenLayout()
{
    GUILayoutState* state = SelectedLayoutState();
    auto* top = static_cast<GUILayoutContainer*>(state->topContainer);
    top->MeasureWidth();
    top->PlaceHorizontally(0.0f, static_cast<float>(Screen::get_width()));
    top->MeasureHeight();
    top->PlaceVertically(0.0f, static_cast<float>(Screen::get_height()));
    LayoutFreeGroups(static_cast<GUILayoutContainer*>(state->windowsContainer));
    TraceLayout(state);
}

void GUILayoutUtility::LayoutFreeGroups(GUILayoutContainer* container)
{
    for (int32_t k = 0; k < container->ItemCount(); ++k)
    {
        GUILayoutItem* item = container->ItemAt(k);
        // Only groups belong in this container; the check guards the downcast on the next line.
        if (!tressel::IsInstanceOf(item, tressel::ClassOf<GUILayoutContainer>()))
            tressel::RaiseInvalidCast(tressel::ObjectClass(item), tressel::ClassOf<GUILayoutContainer>());
        LayoutOneGroup(static_cast<GUILayoutContainer*>(item));
    }
    // Leaves the cursor at the first group, so later events can walk the container from its start.
    container->RewindCursor();
}

void GUILayoutUtility::LayoutOneGroup(GUILayoutContainer* group)
{
    if (!group->windowGroup)
    {
        // The limits before measuring come from the group's options; without them the group
        // gets no room.
        const float w0 = group->minWidth;
        const float w1 = group->maxWidth;
        // Measuring replaces minWidth and maxWidth with the content's own limits, hence the copies
        // above. With saved limits 100 and 200, a measured maximum of 350 is placed as 200 and one
        // of 60 as 100. The height follows the same pattern.
        group->MeasureWidth();
        group->PlaceHorizontally(group->rect.m_XMin, ClampExtent(group->maxWidth, w0, w1));
        const float h0 = group->minHeight;
        const float h1 = group->maxHeight;
        group->MeasureHeight();
        group->PlaceVertically(group->rect.m_YMin, ClampExtent(group->maxHeight, h0, h1));
        return;
    }
    // For a window the roles are reversed: the measured limits are the bounds and the window's
    // current size is the value clamped. A 100 wide window whose content needs at least 120 is
    // placed at 120.
    group->MeasureWidth();
    const Rect window = Internal_GetWindowRect(group->windowID);
    group->PlaceHorizontally(window.m_XMin, ClampExtent(window.m_Width, group->minWidth, group->maxWidth));
    group->MeasureHeight();
    group->PlaceVertically(window.m_YMin, ClampExtent(window.m_Height, group->minHeight, group->maxHeight));
    // Sends the clamped rectangle back so the window itself follows; it needs both axes placed
    // first.
    Internal_MoveWindow(group->windowID, group->rect);
}

GUILayoutContainer* GUILayoutUtility::CreateContainerOfType(tressel::Class* containerClass)
{
    tressel::Class* base = tressel::ClassOf<GUILayoutContainer>();
    // Rejects null and unrelated classes before anything is allocated, because the new object is
    // cast to GUILayoutContainer unchecked.
    if (containerClass == nullptr || (containerClass != base && !tressel::IsSubclassOf(containerClass, base)))
        tressel::RaiseArgumentException("A layout container must derive from GUILayoutContainer.");
    // The class's own default constructor: derived containers set their fields before the base's.
    tressel::Method* constructor =
        tressel::FindMethod(containerClass, ".ctor", 0, tressel::kFindInstanceOnly | tressel::kFindThisClassOnly).method;
    auto* container = static_cast<GUILayoutContainer*>(tressel::NewObject(containerClass));
    // The search covers only the class itself, so a derived class without its own parameterless
    // constructor falls back to the base's Construct.
    if (constructor != nullptr)
        tressel::Call(constructor, container);
    else
        container->Construct();
    return container;
}

GUILayoutContainer* GUILayoutUtility::CreateContainerOfTypeObject(tressel::TypeObject* containerType)
{
    return CreateContainerOfType(containerType != nullptr ? tressel::ClassFromType(containerType->type) : nullptr);
}

GUILayoutContainer* GUILayoutUtility::BeginContainerOfTypeObject(GUIStyle* style, LayoutOptionArray* options,
                                                                 tressel::TypeObject* containerType)
{
    // A null type is passed on as a null class. It raises only when BeginContainer has to create a
    // group; replay events do not look at the class.
    return BeginContainer(style, options,
                          containerType != nullptr ? tressel::ClassFromType(containerType->type) : nullptr);
}

GUILayoutContainer* GUILayoutUtility::BeginContainer(GUIStyle* style, LayoutOptionArray* options,
                                                     tressel::Class* containerClass)
{
    GUILayoutState* state = SelectedLayoutState();
    GUILayoutContainer* group = nullptr;
    const int32_t type = LayoutEventType();
    // A used event also gets a new group, so the code inside the group still has a container to
    // work on and its EndContainer finds a matching entry.
    if (type == kEventLayout || type == kEventUsed)
    {
        group = CreateContainerOfType(containerClass);
        group->set_style(style);
        if (options != nullptr)
            group->TakeOptions(options);
        TopContainer()->AddItem(group);
    }
    else
    {
        GUILayoutItem* item = TopContainer()->NextItem();
        // Happens when the code makes different layout calls than it did during the layout event,
        // so the next item by order is a plain control.
        if (!tressel::IsInstanceOf(item, tressel::ClassOf<GUILayoutContainer>()))
            tressel::RaiseArgumentException(
                "GUI layout: a group begins where the layout event recorded a control (event type %d)", type);
        group = static_cast<GUILayoutContainer*>(item);
        // Rewinds the group so its children replay from the first one, however far an earlier
        // event walked.
        group->cursor = 0;
    }
    // The stack's last entry and topContainer must name the same group; EndContainer restores that
    // pairing when it pops.
    tressel::ListAdd<tressel::Object*>(ContainerStack(state), group);
    state->topContainer = group;
    return group;
}

void GUILayoutUtility::EndContainer()
{
    GUILayoutState* state = SelectedLayoutState();
    // The result is not needed; the call stays for its check, which raises when there is no
    // current event.
    LayoutEventType();
    tressel::List<tressel::Object*>* stack = ContainerStack(state);
    if (stack->size == 0)
        tressel::RaiseException("System", "InvalidOperationException", "Stack empty.");
    // Clearing the slot drops the list's reference so the group can be collected, and raising the
    // version lets running enumerators notice the change.
    stack->items->Items()[--stack->size] = nullptr;
    ++stack->version;
    // The top group must stay, so one EndContainer too many raises here. With top and A on the
    // stack, the first call leaves top; a second pops it and fails. ReplayFromTheTop accepts the
    // empty stack this leaves.
    if (stack->size == 0)
        tressel::RaiseException("System", "InvalidOperationException", "Stack empty.");
    tressel::Object* top = stack->items->Items()[stack->size - 1];
    if (!tressel::IsInstanceOf(top, tressel::ClassOf<GUILayoutContainer>()))
        tressel::RaiseInvalidCast(tressel::ObjectClass(top), tressel::ClassOf<GUILayoutContainer>());
    state->topContainer = top;
}

Rect GUILayoutUtility::ReserveRect(GUIContent* content, GUIStyle* style, LayoutOptionArray* options)
{
    GUIUtility::CheckInsideGUIPass();
    // A skin without the style asked for: a managed error, not a read through null.
    if (style == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // make is a plain function pointer, so its lambda can't capture; the arguments travel through
    // this struct. A local is enough because RecordOrReplay calls make before it returns.
    struct Wish
    {
        GUIContent* content;
        GUIStyle* style;
        LayoutOptionArray* options;
    } wish{content, style, options};
    return RecordOrReplay(
        [](void* context) {
            auto* w = static_cast<Wish*>(context);
            // Such a style's height is unknown until its width is placed, so the item keeps the
            // content and measures later. Otherwise the size is fixed now, with equal minimum and
            // maximum.
            if (w->style->IsHeightWidthDependent())
                return static_cast<GUILayoutItem*>(GUIWrappedItem::New(w->style, w->content, w->options));
            const Vector2 size = w->style->CalcSize(w->content);
            return GUILayoutItem::New(size.x, size.x, size.y, size.y, w->style, w->options);
        },
        &wish);
}

// For sizes known in advance. It does not check for a GUI pass itself; Space and FillSpace do that
// before calling it.
Rect GUILayoutUtility::ReserveRect(float width, float height, GUIStyle* style, LayoutOptionArray* options)
{
    struct Wish
    {
        float width, height;
        GUIStyle* style;
        LayoutOptionArray* options;
    } wish{width, height, style, options};
    return RecordOrReplay(
        [](void* context) {
            auto* w = static_cast<Wish*>(context);
            return GUILayoutItem::New(w->width, w->width, w->height, w->height, w->style, w->options);
        },
        &wish);
}

// --- GUILayout ---

void GUILayout::Label(tressel::String* text, LayoutOptionArray* options)
{
    Label(GUIContent::TempText(text), GUI::get_skin()->get_label(), options);
}

void GUILayout::Label(Texture* image, LayoutOptionArray* options)
{
    Label(GUIContent::TempImage(image), GUI::get_skin()->get_label(), options);
}

void GUILayout::Label(GUIContent* content, GUIStyle* style, LayoutOptionArray* options)
{
    // The same content and style are used for measuring and drawing, so the rectangle fits. On
    // layout and used events the control receives only the placeholder rectangle.
    GUI::Label(GUILayoutUtility::ReserveRect(content, style, options), content, style);
}

bool GUILayout::Button(tressel::String* text, LayoutOptionArray* options)
{
    GUIContent* content = GUIContent::TempText(text);
    GUIStyle* style = GUI::get_skin()->get_button();
    return GUI::Button(GUILayoutUtility::ReserveRect(content, style, options), content, style);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckInsideGUIPass();
    // The gap extends only along the group's direction: Space(10) in a column reserves width 0 and
    // height 10, in a row width 10 and height 0.
    if (GUILayoutUtility::TopContainer()->isVertical)
        GUILayoutUtility::ReserveRect(0.0f, pixels, GUILayoutUtility::get_spaceStyle(), SingleOption(FixedHeight(pixels)));
    else
        GUILayoutUtility::ReserveRect(pixels, 0.0f, GUILayoutUtility::get_spaceStyle(), SingleOption(FixedWidth(pixels)));
}

void GUILayout::FillSpace()
{
    GUIUtility::CheckInsideGUIPass();
    GUILayoutOption* option =
        GUILayoutUtility::TopContainer()->isVertical ? StretchHeight(true) : StretchWidth(true);
    // A weight far above the usual 1 takes nearly all the free room.
    const int32_t weight = 10000;
    // Replaces the 1 that StretchHeight(true) or StretchWidth(true) stored, keeping the option's
    // kind.
    option->value = tressel::Box(tressel::ClassOf<int32_t>(), &weight);
    GUILayoutUtility::ReserveRect(0.0f, 0.0f, GUILayoutUtility::get_spaceStyle(), SingleOption(option));
}

void GUILayout::BeginHorizontal(LayoutOptionArray* options)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(GUIStyle* style, LayoutOptionArray* options)
{
    BeginHorizontal(GUIContent::get_none(), style, options);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, LayoutOptionArray* options)
{
    GUILayoutContainer* group =
        GUILayoutUtility::BeginContainer(style, options, tressel::ClassOf<GUILayoutContainer>());
    // Set on each event because a layout event has just created the group; it must be known before
    // Space or FillSpace inside the group reads it.
    group->isVertical = false;
    // Compared by pointer with the shared none objects, so a plain row draws nothing, while a
    // style or a content alone is enough for a box.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal() { GUILayoutUtility::EndContainer(); }

void GUILayout::BeginVertical(LayoutOptionArray* options)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, LayoutOptionArray* options)
{
    GUILayoutContainer* group =
        GUILayoutUtility::BeginContainer(style, options, tressel::ClassOf<GUILayoutContainer>());
    group->isVertical = true;
    // A content alone draws no box in a column.
    if (style != GUIStyle::get_none())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndContainer(); }

// The first argument is the option's kind: 0 and 1 for fixed width and height, 6 and 7 for
// stretching. Stretch is kept as an integer, not a flag, which lets FillSpace put a larger weight
// in its place.
GUILayoutOption* GUILayout::FixedWidth(float width) { return GUILayoutOption::NewFloat(0, width); }
GUILayoutOption* GUILayout::FixedHeight(float height) { return GUILayoutOption::NewFloat(1, height); }
GUILayoutOption* GUILayout::StretchWidth(bool stretch) { return GUILayoutOption::NewInt(6, stretch ? 1 : 0); }
GUILayoutOption* GUILayout::StretchHeight(bool stretch) { return GUILayoutOption::NewInt(7, stretch ? 1 : 0); }
} // namespace MovraEngine
