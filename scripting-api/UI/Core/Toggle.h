#pragma once
// Toggle: a selectable with an on/off state shown by fading a check graphic in and out.
// ToggleGroup makes its registered toggles mutually exclusive: turning one on turns the others
// off, and unless switching off is allowed the last one that is on stays on.
#include <cstdint>

#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/Selectable.h"

namespace MovraEngine::UI
{
struct ToggleGroup;

enum class ToggleEffect : int32_t
{
    None = 0,
    Fade = 1,
};

// The toggle's own event class, so its stored calls serialize.
struct ToggleEvent : BoolEvent
{
    void Construct() { BoolEvent::Construct(); }
};

struct Toggle : Selectable
{
    ToggleEffect effectMode;
    Graphic* checkGraphic;
    ToggleGroup* group;
    ToggleEvent* stateChanged;
    bool isOn;

    void Construct();
    bool get_isOn() { return isOn; }
    void set_isOn(bool value) { SetIsOn(value, true); }
    void SetIsOn(bool value) { SetIsOn(value, true); }
    void SetIsOn(bool value, bool notify);
    ToggleGroup* get_group() { return group; }
    void set_group(ToggleGroup* value);

    void JoinGroup(ToggleGroup* newGroup, bool store);
    void ShowState(bool instant);
    void ToggleFromUser();
    void OnPointerClick(PointerEventInfo* data);
    void OnSubmit(BaseEventInfo* data);

    void Start();
    void OnEnable();
    void OnDisable();

    // Its canvas rebuild does nothing.
    void Rebuild(CanvasUpdatePhase) {}
    Transform* GetTransform() { return get_transform(); }
};

using ToggleList = tressel::List<Toggle*>;

// The members of a group that are on, read from the group's list as it is enumerated: a member
// added or turned on after the sequence was made shows, and stopping early reads no further.
struct ToggleOnEnumerator : tressel::IEnumerator
{
    ToggleGroup* group;
    int32_t index;
    Toggle* current;

    void Construct(ToggleGroup* owner);
    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset();
};

struct ToggleOnSequence : tressel::Object
{
    ToggleGroup* group;
    tressel::IEnumerator* GetEnumerator();
};

struct ToggleGroup : UIComponentBase
{
    bool allowAllOff;
    ToggleList* members;

    void Construct();
    bool get_allowAllOff() { return allowAllOff; }
    void set_allowAllOff(bool value) { allowAllOff = value; }

    void AddMember(Toggle* toggle);
    void RemoveMember(Toggle* toggle);
    // Raises ArgumentException for a toggle the group does not hold.
    void MemberTurnedOn(Toggle* toggle);
    bool AnyMemberOn();
    // The members that are on, in list order, evaluated as it is enumerated.
    ToggleOnSequence* MembersOn();
    void TurnAllOff();
};

namespace detail
{
void LinkToggle();
}
} // namespace MovraEngine::UI
