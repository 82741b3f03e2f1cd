/*
 * Keeps an on/off state, shows it through a graphic's alpha and lets a group hold its members to
 * one choice. Clicks, submits and setters lead to SetIsOn, which stores the value, lets the group
 * object or switch the others off, then updates the graphic and raises the event. The group calls
 * back into SetIsOn on its other members, so the two types recurse into each other and rely on the
 * new state being stored first. Membership follows activity: a toggle joins its group's list when
 * enabled and leaves it when disabled, while its group field stays set.
 */
#include "scripting-api/UI/Core/Toggle.h"

#include <string>

#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<ToggleEffect> s_ToggleEffect(kUIImageName, kUINamespace, "Toggle/ToggleEffect");

ClassDef<ToggleEvent, BoolEvent> s_ToggleEvent(
    kUIImageName, kUINamespace, "Toggle/StateEvent",
    [](ClassBuilder<ToggleEvent>& c) { c.Constructor<&ToggleEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<Toggle, Selectable> s_Toggle(kUIImageName, kUINamespace, "Toggle", [](ClassBuilder<Toggle>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Toggle", 35);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<PointerClickHandler>();
    c.Implements<SubmitHandler>();
    c.Implements<CanvasRebuildable>();
    c.Field("effectMode", &Toggle::effectMode).Attribute<SerializeField>();
    c.Field("checkGraphic", &Toggle::checkGraphic).Attribute<SerializeField>();
    c.Field("group", &Toggle::group, tressel::kFieldPrivate).Attribute<SerializeField>();
    c.Field("stateChanged", &Toggle::stateChanged).Attribute<SerializeField>();
    // The former name lets data saved under m_IsActive still load into isOn.
    c.Field("isOn", &Toggle::isOn, tressel::kFieldPrivate).Attribute<SerializeField>().FormerlySerializedAs("m_IsActive");
    c.Constructor<&Toggle::Construct>();
    c.Method<&Toggle::get_isOn>("get_isOn");
    c.Method<&Toggle::set_isOn>("set_isOn");
    // SetIsOn is overloaded, so the casts are needed to say which overload each registration
    // means.
    c.Method<static_cast<void (Toggle::*)(bool)>(&Toggle::SetIsOn)>("SetIsOn");
    c.Method<static_cast<void (Toggle::*)(bool, bool)>(&Toggle::SetIsOn)>("SetIsOn");
    c.Method<&Toggle::get_group>("get_group");
    c.Method<&Toggle::set_group>("set_group");
    c.Virtual<&Toggle::OnPointerClick>("OnPointerClick");
    c.Virtual<&Toggle::OnSubmit>("OnSubmit");
    c.Virtual<&Toggle::Rebuild>("Rebuild");
    c.Virtual<&Toggle::GetTransform>("GetTransform");
    c.Virtual<&Toggle::Start>("Start");
    c.Virtual<&Toggle::OnEnable>("OnEnable");
    c.Virtual<&Toggle::OnDisable>("OnDisable");
});

ClassDef<ToggleGroup, UIComponentBase> s_ToggleGroup(kUIImageName, kUINamespace, "ToggleGroup",
                                                     [](ClassBuilder<ToggleGroup>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Toggle Group", 36);
    c.Field("allowAllOff", &ToggleGroup::allowAllOff, tressel::kFieldPrivate).Attribute<SerializeField>();
    // The list is not saved; it fills again as each toggle is enabled and joins.
    c.Field("members", &ToggleGroup::members, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&ToggleGroup::Construct>();
    c.Method<&ToggleGroup::get_allowAllOff>("get_allowAllOff");
    c.Method<&ToggleGroup::set_allowAllOff>("set_allowAllOff");
    c.Method<&ToggleGroup::AddMember>("AddMember");
    c.Method<&ToggleGroup::RemoveMember>("RemoveMember");
    c.Method<&ToggleGroup::MemberTurnedOn>("MemberTurnedOn");
    c.Method<&ToggleGroup::AnyMemberOn>("AnyMemberOn");
    c.Method<&ToggleGroup::MembersOn>("MembersOn");
    c.Method<&ToggleGroup::TurnAllOff>("TurnAllOff");
});

ClassDef<ToggleOnEnumerator> s_ToggleOnEnumerator(kUIImageName, kUINamespace, "ToggleGroup/MembersOnEnumerator",
                                                   [](ClassBuilder<ToggleOnEnumerator>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Field("group", &ToggleOnEnumerator::group, tressel::kFieldPrivate);
    c.Field("index", &ToggleOnEnumerator::index, tressel::kFieldPrivate);
    c.Field("current", &ToggleOnEnumerator::current, tressel::kFieldPrivate);
    c.Virtual<&ToggleOnEnumerator::MoveNext>("MoveNext");
    c.Virtual<&ToggleOnEnumerator::get_Current>("get_Current");
    c.Virtual<&ToggleOnEnumerator::Reset>("Reset");
}, tressel::kTypeSealed);

ClassDef<ToggleOnSequence> s_ToggleOnSequence(kUIImageName, kUINamespace, "ToggleGroup/MembersOnSequence",
                                              [](ClassBuilder<ToggleOnSequence>& c) {
    c.Field("group", &ToggleOnSequence::group, tressel::kFieldPrivate);
    c.Method<&ToggleOnSequence::GetEnumerator>("GetEnumerator");
}, tressel::kTypeSealed);

// Compares raw pointers, not the engine's equality, so a toggle whose engine object is already
// destroyed can still be found and removed.
int32_t ToggleIndexOf(ToggleList* list, Toggle* toggle)
{
    for (int32_t i = 0; i < list->size; ++i)
        if (list->items->Items()[i] == toggle)
            return i;
    return -1;
}

bool ToggleAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Accepts null so that the error message in MemberTurnedOn can be built for a null toggle.
std::string ToggleName(MovraEngine::Object* object)
{
    return object != nullptr ? tressel::StringToUtf8(object->get_name()) : std::string("null");
}
} // namespace

void Toggle::Construct()
{
    effectMode = ToggleEffect::Fade;
    checkGraphic = nullptr;
    group = nullptr;
    stateChanged = static_cast<ToggleEvent*>(tressel::NewObject(tressel::ClassOf<ToggleEvent>()));
    stateChanged->Construct();
    isOn = false;
    Selectable::Construct();
}

void Toggle::SetIsOn(bool value, bool notify)
{
    if (isOn == value)
        return;
    // Stored before the group is consulted. AnyMemberOn then sees the new state of this toggle,
    // and members switched off in turn find this one on and do not switch themselves back.
    isOn = value;
    // An inactive toggle is not in the group's list, so its state changes without affecting the
    // others.
    if (ToggleAlive(group) && CallIsActive())
    {
        // Turning on always goes to the group. Turning off does so only when no member is left on
        // and the group forbids that; the toggle is then put back on. With A as the only one on,
        // SetIsOn(false) on A ends with A on, and listeners receive true.
        if (isOn || (!group->AnyMemberOn() && !group->allowAllOff))
        {
            isOn = true;
            group->MemberTurnedOn(this);
        }
    }
    ShowState(effectMode == ToggleEffect::None);
    if (notify && stateChanged != nullptr)
        stateChanged->Invoke(isOn);
}

void Toggle::ShowState(bool instant)
{
    if (!ToggleAlive(checkGraphic))
        return;
    // The fade lasts 0.1 unless an instant change is asked for, in which case the alpha is set
    // with a duration of zero.
    checkGraphic->CrossFadeAlpha(isOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

// Serves three callers. set_group stores a new group; OnEnable passes the current group without
// storing, to register again; OnDisable passes null without storing, so the toggle leaves the list
// but remembers its group.
void Toggle::JoinGroup(ToggleGroup* newGroup, bool store)
{
    ToggleGroup* old = group;
    if (ToggleAlive(old))
        old->RemoveMember(this);
    if (store)
        group = newGroup;
    // Tests the stored group, not newGroup. During OnDisable that field is still set, so staying
    // out of the list depends on CallIsActive being false by then.
    if (ToggleAlive(group) && CallIsActive())
        group->AddMember(this);
    // Joining a different group while on makes this toggle the chosen one there. It has to be
    // added first, because MemberTurnedOn raises for a toggle that is not in the list.
    if (ToggleAlive(newGroup) && newGroup != old && isOn && CallIsActive())
        newGroup->MemberTurnedOn(this);
}

void Toggle::set_group(ToggleGroup* value)
{
    JoinGroup(value, true);
    ShowState(true);
}

// The activity and interactable checks apply to user input only; code that calls SetIsOn directly
// is not held back by them.
void Toggle::ToggleFromUser()
{
    if (!CallIsActive() || !CallIsInteractable())
        return;
    SetIsOn(!isOn, true);
}

void Toggle::OnPointerClick(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left)
        return;
    ToggleFromUser();
}

// The event data is not looked at, so null is fine here.
void Toggle::OnSubmit(BaseEventInfo*) { ToggleFromUser(); }

// Shows the loaded state at once, without a fade on first appearance.
void Toggle::Start() { ShowState(true); }

void Toggle::OnEnable()
{
    // The base runs first and the join after it, since JoinGroup registers only a toggle that
    // reports itself active.
    Selectable::OnEnable();
    JoinGroup(group, false);
    ShowState(true);
}

void Toggle::OnDisable()
{
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void ToggleGroup::Construct()
{
    allowAllOff = false;
    members = tressel::NewList<Toggle*>();
    UIComponentBase::Construct();
}

// Ignores a toggle that is already listed, so each appears once and a single removal is enough.
void ToggleGroup::AddMember(Toggle* toggle)
{
    if (ToggleIndexOf(members, toggle) < 0)
        tressel::ListAdd(members, toggle);
}

void ToggleGroup::RemoveMember(Toggle* toggle)
{
    const int32_t index = ToggleIndexOf(members, toggle);
    if (index < 0)
        return;
    // Closes the gap by shifting, which keeps the list order. Removing index 1 from A, B, C leaves
    // A, C, and the freed third slot is cleared so the list no longer refers to the old entry.
    Toggle** items = members->items->Items();
    for (int32_t i = index; i + 1 < members->size; ++i)
        items[i] = items[i + 1];
    items[--members->size] = nullptr;
}

void ToggleGroup::MemberTurnedOn(Toggle* toggle)
{
    // Checked before any member is touched, so a wrong toggle raises without changing the group.
    if (toggle == nullptr || ToggleIndexOf(members, toggle) < 0)
    {
        const std::string text =
            "Toggle " + ToggleName(toggle) + " is not part of ToggleGroup " + ToggleName(this);
        tressel::RaiseException("System", "ArgumentException", text.c_str());
    }
    // A snapshot: switching a member off can make it leave or join groups.
    ToggleList* snapshot = tressel::NewList<Toggle*>();
    for (int32_t i = 0; i < members->size; ++i)
        tressel::ListAdd(snapshot, members->items->Items()[i]);
    for (int32_t i = 0; i < snapshot->size; ++i)
    {
        Toggle* other = snapshot->items->Items()[i];
        if (other != toggle)
            other->SetIsOn(false, true);
    }
}

bool ToggleGroup::AnyMemberOn()
{
    for (int32_t i = 0; i < members->size; ++i)
        if (members->items->Items()[i]->isOn)
            return true;
    return false;
}

// Does no searching itself; the work happens in MoveNext.
ToggleOnSequence* ToggleGroup::MembersOn()
{
    auto* sequence = static_cast<ToggleOnSequence*>(tressel::NewObject(tressel::ClassOf<ToggleOnSequence>()));
    sequence->group = this;
    return sequence;
}

tressel::IEnumerator* ToggleOnSequence::GetEnumerator()
{
    // Each call makes its own enumerator, so one sequence can be walked several times, even at
    // once.
    auto* enumerator = static_cast<ToggleOnEnumerator*>(tressel::NewObject(tressel::ClassOf<ToggleOnEnumerator>()));
    enumerator->Construct(group);
    return enumerator;
}

void ToggleOnEnumerator::Construct(ToggleGroup* owner)
{
    group = owner;
    Reset();
}

void ToggleOnEnumerator::Reset()
{
    // One before the first entry, because MoveNext increments before it reads.
    index = -1;
    current = nullptr;
}

// Advances to the next member that is on and keeps its place in index. With four members of which
// 1 and 3 are on, the calls stop at 1, then 3, then return false with current cleared.
bool ToggleOnEnumerator::MoveNext()
{
    if (group == nullptr)
        tressel::RaiseNullReferenceEmpty();
    ToggleList* members = group->members;
    // The count is read afresh each step, so a list changed on the way is never overrun.
    while (++index < members->size)
    {
        if (Toggle* toggle = members->items->Items()[index]; toggle->isOn)
        {
            current = toggle;
            return true;
        }
    }
    index = members->size;
    current = nullptr;
    return false;
}

// Lifts the rule against having none on for the duration of the loop. Without that, the last
// member still on would turn itself back on inside SetIsOn. The group's own setting is put back
// afterwards.
void ToggleGroup::TurnAllOff()
{
    const bool previous = allowAllOff;
    allowAllOff = true;
    // Listeners run during the loop and may change the membership, so it walks a copy of the list.
    ToggleList* snapshot = tressel::NewList<Toggle*>();
    for (int32_t i = 0; i < members->size; ++i)
        tressel::ListAdd(snapshot, members->items->Items()[i]);
    for (int32_t i = 0; i < snapshot->size; ++i)
        snapshot->items->Items()[i]->SetIsOn(false, true);
    allowAllOff = previous;
}

namespace detail
{
// Has no work to do; referring to it keeps this object file, and so the static registrations
// above, in a statically linked program.
void LinkToggle() {}
} // namespace detail
} // namespace MovraEngine::UI
