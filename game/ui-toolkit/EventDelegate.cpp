/*
 * Notification entries are registered with the type system, compared, copied and run here. Each
 * entry dispatches either through a stored handler or by sending a named message to a target, and
 * every path that asks which form applies tests the handler first. Add, Remove and Assign edit a
 * list owned by the caller, using Equals to find duplicates. RunList walks the same list by index
 * and rereads its size and slots after each callback, because callbacks may edit the list under
 * it.
 */
#include "game/ui-toolkit/EventDelegate.h"

#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
constexpr const char* kEventDelegateSeparator = "/";
constexpr const char* kEventDelegateNoMethod = "/[no method]";
constexpr const char* kEventDelegateHandlerMarker = "[delegate]";

bool TextsEqual(tressel::String* a, tressel::String* b)
{
    // If either text is null, the pointer comparison is true only when both are, and the length
    // reads below never touch null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length &&
           std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), static_cast<size_t>(a->length)) == 0;
}

// False for a destroyed engine object as well as for null; a bare pointer test would let a
// destroyed target through.
bool Present(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Expects index within 0..size-1. Later entries move down one slot, so order is kept and a walker
// that stays at the same index meets the next entry.
void RemoveEntryAt(EventDelegate::List* list, int32_t index)
{
    for (int32_t i = index; i + 1 < list->size; ++i)
        list->items->Items()[i] = list->items->Items()[i + 1];
    --list->size;
    // The vacated slot is emptied so the backing array does not keep a reference to an entry
    // beyond the size.
    list->items->Items()[list->size] = nullptr;
    ++list->version;
}

void ClearEntries(EventDelegate::List* list) { tressel::ListClear(list); }

// The part of the type name after its last '.', unless that is the first character.
std::string ShortName(const std::string& fullName)
{
    const size_t dot = fullName.rfind('.');
    // "A.B.Panel" gives "Panel", while ".Panel" and "Panel" come back whole.
    return dot == std::string::npos || dot == 0 ? fullName : fullName.substr(dot + 1);
}

tressel::ClassDef<EventDelegateParameter> s_Parameter(kToolkitImage, kToolkitNamespace, "EventDelegateParameter",
                                                      [](tressel::ClassBuilder<EventDelegateParameter>& c)
                                                      {
                                                          c.Field("obj", &EventDelegateParameter::obj);
                                                          c.Field("field", &EventDelegateParameter::field);
                                                          c.Method<&EventDelegateParameter::get_value>("get_value");
                                                      },
                                                      tressel::kTypePublic | tressel::kTypeSerializable);
tressel::ClassDef<EventDelegate::Handler, tressel::MulticastDelegate> s_Handler(kToolkitImage, kToolkitNamespace,
                                                                                "EventDelegate/Callback");
tressel::ClassDef<EventDelegate> s_EventDelegate(
    kToolkitImage, kToolkitNamespace, "EventDelegate",
    [](tressel::ClassBuilder<EventDelegate>& c)
    {
        // Handler state is left out of serialisation, so a saved entry carries only its target,
        // method name, parameters and one-shot flag. An entry that wraps a handler has to be given
        // it again at run time.
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        c.Field("target", &EventDelegate::target, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("methodName", &EventDelegate::methodName, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("parameters", &EventDelegate::parameters, tressel::kFieldPrivate)
            .Attribute<MovraEngine::SerializeField>();
        c.Field("oneShot", &EventDelegate::oneShot);
        c.Field("cachedHandler", &EventDelegate::cachedHandler, kRunTime);
        c.Field("usesHandler", &EventDelegate::usesHandler, kRunTime);
        c.Field("prepared", &EventDelegate::prepared, kRunTime);
        c.Method<&EventDelegate::get_target>("get_target");
        c.Method<&EventDelegate::set_target>("set_target");
        c.Method<&EventDelegate::get_methodName>("get_methodName");
        c.Method<&EventDelegate::set_methodName>("set_methodName");
        c.Method<&EventDelegate::get_parameters>("get_parameters");
        c.Method<&EventDelegate::IsValid>("IsValid");
        c.Method<&EventDelegate::IsEnabled>("IsEnabled");
        c.Method<&EventDelegate::Run>("Run");
        c.Method<&EventDelegate::Clear>("Clear");
        c.Virtual<&EventDelegate::Equals>("Equals");
        c.Virtual<&EventDelegate::GetHashCode>("GetHashCode");
        c.Virtual<&EventDelegate::ToString>("ToString");
    },
    tressel::kTypePublic | tressel::kTypeSerializable);
} // namespace

EventDelegateParameter* EventDelegateParameter::New(MovraEngine::Object* obj, tressel::String* field)
{
    auto* parameter =
        static_cast<EventDelegateParameter*>(tressel::NewObject(tressel::ClassOf<EventDelegateParameter>()));
    parameter->obj = obj;
    parameter->field = field;
    return parameter;
}

EventDelegate* EventDelegate::New()
{
    return static_cast<EventDelegate*>(tressel::NewObject(tressel::ClassOf<EventDelegate>()));
}

EventDelegate* EventDelegate::New(Handler* handler)
{
    EventDelegate* entry = New();
    // A null handler leaves the entry blank: it fails IsValid, and Run does nothing with it.
    if (handler != nullptr)
    {
        entry->usesHandler = true;
        entry->cachedHandler = handler;
    }
    return entry;
}

EventDelegate* EventDelegate::New(MovraEngine::MovraBehaviour* target, tressel::String* methodName)
{
    EventDelegate* entry = New();
    entry->Bind(target, methodName);
    return entry;
}

EventDelegate::Handler* EventDelegate::MakeHandler(tressel::Object* target, const tressel::Method* method)
{
    return static_cast<Handler*>(tressel::CreateDelegate(tressel::ClassOf<Handler>(), target, method));
}

void EventDelegate::set_target(MovraEngine::MovraBehaviour* value)
{
    // Changing the target drops the handler and the parameters but keeps the method name, so the
    // entry switches to the message form.
    target = value;
    cachedHandler = nullptr;
    usesHandler = false;
    prepared = false;
    parameters = nullptr;
}

void EventDelegate::set_methodName(tressel::String* value)
{
    methodName = value;
    cachedHandler = nullptr;
    usesHandler = false;
    prepared = false;
    parameters = nullptr;
}

tressel::ArrayOf<EventDelegateParameter*>* EventDelegate::get_parameters()
{
    prepared = true;
    return parameters;
}

// Having a live target and a non-empty name is enough; whether the target really has such a method
// is not checked.
bool EventDelegate::IsValid()
{
    prepared = true;
    if (usesHandler && cachedHandler != nullptr)
        return true;
    return Present(target) && tressel::StringLengthOrZero(methodName) > 0;
}

bool EventDelegate::IsEnabled()
{
    prepared = true;
    // A handler has no behaviour to ask, so it counts as enabled. Below, the method name plays no
    // part, so an enabled target without a method name also answers true.
    if (usesHandler && cachedHandler != nullptr)
        return true;
    if (!Present(target))
        return false;
    return target->get_enabled();
}

// True means the call was dispatched, not that something received it, since the message needs no
// receiver. IsEnabled is not consulted here; callers that care must ask it themselves.
bool EventDelegate::Run()
{
    if (!IsValid())
        return false;
    if (usesHandler && cachedHandler != nullptr)
    {
        cachedHandler->Invoke();
        return true;
    }
    target->SendMessage(methodName, nullptr, MovraEngine::SendMessageOptions::DontRequireReceiver);
    return true;
}

void EventDelegate::Bind(MovraEngine::MovraBehaviour* target, tressel::String* methodName)
{
    // Clearing first removes any handler, which would otherwise take precedence over the new
    // target. The one-shot flag survives, as Clear does not touch it.
    Clear();
    this->target = target;
    this->methodName = methodName;
}

void EventDelegate::Clear()
{
    target = nullptr;
    methodName = nullptr;
    cachedHandler = nullptr;
    parameters = nullptr;
    usesHandler = false;
    prepared = false;
}

bool EventDelegate::Equals(tressel::Object* other)
{
    // Null matches an entry that cannot run. Through this rule, adding a null handler reuses an
    // existing blank entry, and removing a null handler takes out the first invalid one.
    if (other == nullptr)
        return !IsValid();
    if (tressel::IsInstanceOf(other, tressel::ClassOf<tressel::Delegate>()))
        return cachedHandler != nullptr &&
               tressel::DelegateEquals(cachedHandler, static_cast<tressel::Delegate*>(other));
    if (tressel::IsInstanceOf(other, tressel::ClassOf<EventDelegate>()))
    {
        // Parameters and the one-shot flag do not take part, so message entries differing only in
        // those count as duplicates.
        auto* entry = static_cast<EventDelegate*>(other);
        // Two absent or destroyed targets count as the same.
        return MovraEngine::Object::op_Equality(target, entry->target) && TextsEqual(methodName, entry->methodName);
    }
    return false;
}

int32_t EventDelegate::GetHashCode()
{
    // Target and name can change while an entry lives, and a destroyed target alters equality; a
    // constant hash stays consistent with Equals throughout.
    static const int32_t hash = tressel::StringHashCode(tressel::NewString(kEventDelegateHashText));
    return hash;
}

// A live target wins over a handler: "Panel/OnClick" with a method name, "Panel/[no method]"
// without one.
tressel::String* EventDelegate::ToString()
{
    if (Present(target))
    {
        std::string text = ShortName(tressel::ClassFullName(target->klass));
        if (tressel::StringLengthOrZero(methodName) > 0)
            text += kEventDelegateSeparator + tressel::StringToUtf8(methodName);
        else
            text += kEventDelegateNoMethod;
        return tressel::NewString(text.c_str());
    }
    return usesHandler ? tressel::NewString(kEventDelegateHandlerMarker) : nullptr;
}

EventDelegate* EventDelegate::Add(List* list, Handler* handler, bool oneShot)
{
    if (list == nullptr)
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kEventDelegateNullListWarning));
        return nullptr;
    }
    for (int32_t i = 0; i < list->size; ++i)
    {
        EventDelegate* entry = list->items->Items()[i];
        // The entry already present is returned as it stands; the oneShot argument does not alter
        // its flag.
        if (entry != nullptr && entry->Equals(handler))
            return entry;
    }
    EventDelegate* entry = New(handler);
    entry->oneShot = oneShot;
    tressel::ListAdd(list, entry);
    return entry;
}

void EventDelegate::Add(List* list, EventDelegate* entry, bool oneShot)
{
    if (entry == nullptr)
    {
        // The cast selects the handler overload, since a plain nullptr would fit both.
        Add(list, static_cast<Handler*>(nullptr), oneShot);
        return;
    }
    // Entries that cannot be sent as a message go through the handler overload, which does its own
    // null-list check and duplicate search. The handler passed may be null, which ends in a blank
    // entry.
    if (entry->usesHandler || !Present(entry->target) || tressel::StringLengthOrZero(entry->methodName) == 0)
    {
        Add(list, entry->cachedHandler, oneShot);
        return;
    }
    if (list == nullptr)
    {
        MovraEngine::Debug::LogWarning(tressel::NewString(kEventDelegateNullListWarning));
        return;
    }
    for (int32_t i = 0; i < list->size; ++i)
    {
        EventDelegate* present = list->items->Items()[i];
        if (present != nullptr && present->Equals(entry))
            return;
    }
    // The list receives a copy, so rebinding the caller's entry later does not affect the list.
    // The parameter array is new too, but its elements are shared with the original.
    EventDelegate* copy = New(entry->target, entry->methodName);
    copy->oneShot = oneShot;
    if (entry->parameters != nullptr && entry->parameters->length > 0)
    {
        const int32_t length = static_cast<int32_t>(entry->parameters->length);
        copy->parameters =
            tressel::NewArrayOf<EventDelegateParameter*>(tressel::ClassOf<EventDelegateParameter>(), length);
        for (int32_t i = 0; i < length; ++i)
            copy->parameters->Items()[i] = entry->parameters->Items()[i];
    }
    tressel::ListAdd(list, copy);
}

bool EventDelegate::Remove(List* list, Handler* handler)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->size; ++i)
    {
        EventDelegate* entry = list->items->Items()[i];
        // Only the first match is removed, and returning at once avoids walking on over shifted
        // slots.
        if (entry != nullptr && entry->Equals(handler))
        {
            RemoveEntryAt(list, i);
            return true;
        }
    }
    return false;
}

bool EventDelegate::Remove(List* list, EventDelegate* given)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->size; ++i)
    {
        EventDelegate* entry = list->items->Items()[i];
        if (entry != nullptr && entry->Equals(given))
        {
            RemoveEntryAt(list, i);
            return true;
        }
    }
    return false;
}

EventDelegate* EventDelegate::Assign(List* list, Handler* handler)
{
    // Unlike Add, a null list is ignored without a warning.
    if (list == nullptr)
        return nullptr;
    EventDelegate* entry = New(handler);
    ClearEntries(list);
    tressel::ListAdd(list, entry);
    return entry;
}

void EventDelegate::Assign(List* list, EventDelegate* entry)
{
    if (list == nullptr)
        return;
    ClearEntries(list);
    // The given object itself is stored, not a copy, so later changes to it show in the list. A
    // null entry is stored as well; the walks over the list skip it.
    tressel::ListAdd(list, entry);
}

bool EventDelegate::AnyValid(List* list)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->size; ++i)
    {
        EventDelegate* entry = list->items->Items()[i];
        if (entry != nullptr && entry->IsValid())
            return true;
    }
    return false;
}

// Entries appended by a callback run in the same pass, because the size is read afresh each round.
void EventDelegate::RunList(List* list)
{
    if (list == nullptr)
        return;
    int32_t index = 0;
    while (index < list->size)
    {
        EventDelegate* entry = list->items->Items()[index];
        if (entry == nullptr)
        {
            ++index;
            continue;
        }
        // The result is ignored: an entry that cannot run stays in the list unless it is one-shot.
        entry->Run();
        // The callback may have shortened the list, even to nothing, so the slot must not be read
        // before this check.
        if (index >= list->size)
            return;
        // The callback changed the list: look at the same index again.
        if (list->items->Items()[index] != entry)
            continue;
        // Removal moves the next entry into this index, so the index advances only when the entry
        // stays. It comes after the run, so a one-shot entry is still listed during its own
        // callback.
        if (entry->oneShot)
            RemoveEntryAt(list, index);
        else
            ++index;
    }
}
// Empty on purpose: a call from elsewhere makes the linker keep this object file, and with it the
// static class registrations above.
void detail::LinkEventDelegate() {}
} // namespace XUI
