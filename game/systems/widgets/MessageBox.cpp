/*
 * Runs a message box with up to two C++ callbacks, and holds two binders that look up the labels
 * and sprites of fixed layouts. Callbacks live in a map outside the box, keyed by callbackSlot;
 * the setters fill it, RunAndClose reads it and OnDestroy erases the entry. While a started box
 * exists it also holds a sleep entry in IdRegistry. The binders resolve their parts in Awake and
 * raise an error on the first one missing. BoxTexts has two small text helpers.
 */
#include "game/systems/widgets/MessageBox.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "game/app/services/SleepRequests.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game::Ui
{
namespace message_box
{
using MovraEngine::GameObject;
using MovraEngine::Object;

// One entry per box; either callback may be empty, and pressing its button then just closes the
// box.
struct BoxCallbacks
{
    MessageBoxCallback first;
    MessageBoxCallback second;
};

// The managed box has no C++ destructor, so its callbacks live here from their setting
// until the box is destroyed.
std::map<int32_t, BoxCallbacks>& Callbacks()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // sources are set up.
    static std::map<int32_t, BoxCallbacks> callbacks;
    return callbacks;
}
// Starts at 1 because a callbackSlot of 0 means that the box has no entry.
int32_t s_NextSlot = 1;

bool Alive(Object* object) { return object != nullptr && Object::op_Implicit(object); }

// The component below `object` at a slash path, or null.
template <class T> T* AtPath(GameObject* object, const char* path)
{
    if (!Alive(object))
        return nullptr;
    // The path is relative to the object and does not include the object's own name.
    MovraEngine::Transform* child = object->get_transform()->Find(tressel::NewString(path));
    return Alive(child) ? child->get_gameObject()->GetComponent<T>() : nullptr;
}

// Gives "A" for "Groups/A", and the whole text when there is no slash.
std::string LastName(const char* path)
{
    const std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The required lookups: a missing part is an error naming what, where and under which object.
template <class T> T* RequireAtPath(GameObject* object, const char* path, const char* typeName)
{
    // Callers use the result without a null test, which holds because RaiseException leaves this
    // function when the part is missing.
    T* found = AtPath<T>(object, path);
    if (found == nullptr)
        tressel::RaiseException("System", "Exception", "No %s at %s under %s", typeName, LastName(path).c_str(),
                                Alive(object) ? tressel::StringToUtf8(object->get_name()).c_str() : "null");
    return found;
}

// Looks for a Transform, which stands for the child itself, so the error says "child" rather than
// a component type.
GameObject* RequireChild(GameObject* object, const char* path)
{
    MovraEngine::Transform* found = RequireAtPath<MovraEngine::Transform>(object, path, "child");
    return found->get_gameObject();
}

tressel::ClassDef<MessageBox, MovraEngine::MovraBehaviour> s_MessageBox(
    "Game.dll", "Game", "MessageBox", [](tressel::ClassBuilder<MessageBox>& c) {
        c.Field("singleButtonRow", &MessageBox::singleButtonRow);
        c.Field("doubleButtonRow", &MessageBox::doubleButtonRow);
        c.Field("tripleButtonRow", &MessageBox::tripleButtonRow);
        c.Field("messageLabel", &MessageBox::messageLabel);
        c.Field("registryId", &MessageBox::registryId, tressel::kFieldPrivate);
        c.Field("callbackSlot", &MessageBox::callbackSlot, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&MessageBox::Construct>(".ctor");
        c.Method<&MessageBox::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&MessageBox::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&MessageBox::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&MessageBox::OnFirstButton>("OnFirstButton");
        // The string is the name the method is registered under and can differ from the C++ name,
        // here as well as for CloseAlt. Renaming the C++ method must leave the string alone.
        c.Method<&MessageBox::OnFirstButtonAlt>("OnOkButton");
        c.Method<&MessageBox::OnSecondButton>("OnSecondButton");
        c.Method<&MessageBox::Close>("Close");
        c.Method<&MessageBox::CloseAlt>("OnCloseButton");
        c.Method<&MessageBox::SetText>("SetText");
        c.Method<&MessageBox::ShowSingle>("ShowSingle");
        c.Method<&MessageBox::ShowDouble>("ShowDouble");
        c.Method<&MessageBox::ShowTriple>("ShowTriple");
    });
// Implementing IEnumerator with these virtual methods is what lets StartCoroutine drive a
// DelayedCall.
tressel::ClassDef<DelayedCall> s_DelayedCall("Game.dll", "Game", "MessageBox/DelayedCall",
                                            [](tressel::ClassBuilder<DelayedCall>& c) {
                                                c.Implements<tressel::IEnumerator>();
                                                c.Field("owner", &DelayedCall::owner, tressel::kFieldPrivate);
                                                c.Field("seconds", &DelayedCall::seconds, tressel::kFieldPrivate);
                                                c.Field("step", &DelayedCall::step, tressel::kFieldPrivate);
                                                c.Field("current", &DelayedCall::current, tressel::kFieldPrivate);
                                                c.Virtual<&DelayedCall::MoveNext>("MoveNext");
                                                c.Virtual<&DelayedCall::get_Current>("get_Current");
                                                c.Virtual<&DelayedCall::Reset>("Reset");
                                            });
tressel::ClassDef<SingleChildBinder, MovraEngine::MovraBehaviour> s_SingleChildBinder(
    "Game.dll", "Game", "SingleChildBinder", [](tressel::ClassBuilder<SingleChildBinder>& c) {
        c.Field("label", &SingleChildBinder::label, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&SingleChildBinder::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&SingleChildBinder::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<PanelBinder, MovraEngine::MovraBehaviour> s_PanelBinder(
    "Game.dll", "Game", "PanelBinder", [](tressel::ClassBuilder<PanelBinder>& c) {
        // These fields are filled by Awake on each run, so they are kept out of serialization.
        constexpr uint16_t kBound = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        c.Field("root", &PanelBinder::root, kBound);
        c.Field("groupA", &PanelBinder::groupA, kBound);
        c.Field("groupB", &PanelBinder::groupB, kBound);
        c.Field("background", &PanelBinder::background, kBound);
        c.Field("groupATitle", &PanelBinder::groupATitle, kBound);
        c.Field("groupAValue", &PanelBinder::groupAValue, kBound);
        c.Field("groupBTitle", &PanelBinder::groupBTitle, kBound);
        c.Field("groupBValue", &PanelBinder::groupBValue, kBound);
        c.Field("title", &PanelBinder::title, kBound);
        c.Field("footer", &PanelBinder::footer, kBound);
        c.Method<&PanelBinder::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&PanelBinder::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&PanelBinder::Refresh>("Refresh");
        c.Method<&PanelBinder::Hide>("Hide");
    });
} // namespace message_box

// Sets no step, and MoveNext relies on a new object having step 0.
DelayedCall* DelayedCall::Create(float seconds, MessageBox* owner, Action action)
{
    auto* call = static_cast<DelayedCall*>(tressel::NewObject(tressel::ClassOf<DelayedCall>()));
    call->owner = owner;
    call->seconds = seconds;
    call->action = action;
    return call;
}

// A coroutine written as a state machine. The first call yields a wait of the given seconds, the
// second runs the action and ends the sequence, and any later call just returns false.
bool DelayedCall::MoveNext()
{
    if (step == 0)
    {
        step = 1;
        current = MovraEngine::WaitForSeconds::New(seconds);
        return true;
    }
    if (step == 1)
    {
        // Advanced before the action runs, so the action cannot be run a second time.
        step = 2;
        current = nullptr;
        if (owner != nullptr && action != nullptr)
            (owner->*action)();
    }
    return false;
}

void DelayedCall::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

void MessageBox::Construct()
{
    MovraBehaviour::Construct();
    registryId = 0;
    callbackSlot = 0;
}

void MessageBox::Start()
{
    // The id is kept because OnDestroy needs it to withdraw the request that the screen stay on.
    registryId = IdRegistry::Add();
    IdRegistry::Set(registryId, kSleepPriority, ScreenSleep::kNeverSleep);
    // The coroutine calls KeepOpen on this box once kTimerSeconds have passed.
    StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(DelayedCall::Create(kTimerSeconds, this, &MessageBox::KeepOpen)));
}

void MessageBox::OnDestroy()
{
    IdRegistry::Remove(registryId);
    // The map would otherwise keep the callbacks, and whatever they captured, after the box is
    // gone.
    if (callbackSlot != 0)
        message_box::Callbacks().erase(callbackSlot);
    callbackSlot = 0;
}

// Turns on its own row and leaves the other two as they are, as do the two methods below.
void MessageBox::ShowSingle()
{
    if (message_box::Alive(singleButtonRow))
        singleButtonRow->SetActive(true);
}

void MessageBox::ShowDouble()
{
    if (message_box::Alive(doubleButtonRow))
        doubleButtonRow->SetActive(true);
}

void MessageBox::ShowTriple()
{
    if (message_box::Alive(tripleButtonRow))
        tripleButtonRow->SetActive(true);
}

// Shared end of both buttons: picks the callback, runs it and then destroys the box's object. With
// no slot or no entry the callback stays empty and the box simply closes.
void MessageBox::RunAndClose(bool first)
{
    MessageBoxCallback callback;
    if (callbackSlot != 0)
    {
        auto found = message_box::Callbacks().find(callbackSlot);
        if (found != message_box::Callbacks().end())
            callback = first ? found->second.first : found->second.second;
    }
    // A copy runs: the callback may destroy this box (and its entry) itself.
    if (callback)
        callback();
    MovraEngine::Object::Destroy(get_gameObject());
}

void MessageBox::OnFirstButton() { RunAndClose(true); }

void MessageBox::OnSecondButton() { RunAndClose(false); }

// Closes without running either callback; their entry is erased later by OnDestroy.
void MessageBox::Close() { MovraEngine::Object::Destroy(get_gameObject()); }

void MessageBox::SetText(tressel::String* text)
{
    if (message_box::Alive(messageLabel))
        messageLabel->set_text(text);
}

// The first setter called takes a slot and the other one reuses it, so both callbacks share an
// entry. Setting again replaces the earlier callback.
void MessageBox::SetFirstCallback(MessageBoxCallback callback)
{
    if (callbackSlot == 0)
        callbackSlot = message_box::s_NextSlot++;
    message_box::Callbacks()[callbackSlot].first = std::move(callback);
}

void MessageBox::SetSecondCallback(MessageBoxCallback callback)
{
    if (callbackSlot == 0)
        callbackSlot = message_box::s_NextSlot++;
    message_box::Callbacks()[callbackSlot].second = std::move(callback);
}

// Tells whether a setter has been called, not whether the stored callbacks can be run: an empty
// one counts too.
bool MessageBox::HasCallbacks() { return callbackSlot != 0 && message_box::Callbacks().count(callbackSlot) != 0; }

// The prefab path is a fixed part of the layout; moving or renaming the label raises an error
// here.
void SingleChildBinder::Awake() { label = message_box::RequireAtPath<XUI::UILabel>(get_gameObject(), "Content/Label", "UILabel"); }

void SingleChildBinder::OnDestroy() { label = nullptr; }

// The order matters: the groups are looked up below root, and their titles and values below the
// groups, so each parent must be bound first. An error partway leaves the later fields unset.
void PanelBinder::Awake()
{
    root = message_box::RequireChild(get_gameObject(), "Panel/Root");
    groupA = message_box::RequireChild(root, "Groups/A");
    groupB = message_box::RequireChild(root, "Groups/B");
    background = message_box::RequireAtPath<XUI::UISprite>(root, "Background", "UISprite");
    groupATitle = message_box::RequireAtPath<XUI::UILabel>(groupA, "Title", "UILabel");
    groupAValue = message_box::RequireAtPath<XUI::UILabel>(groupA, "Value", "UILabel");
    groupBTitle = message_box::RequireAtPath<XUI::UILabel>(groupB, "Title", "UILabel");
    groupBValue = message_box::RequireAtPath<XUI::UILabel>(groupB, "Value", "UILabel");
    title = message_box::RequireAtPath<XUI::UILabel>(root, "Title", "UILabel");
    footer = message_box::RequireAtPath<XUI::UILabel>(root, "Footer", "UILabel");
}

void PanelBinder::OnDestroy()
{
    // Clears the references only; the objects themselves are not destroyed here.
    root = groupA = groupB = nullptr;
    background = nullptr;
    groupATitle = groupAValue = groupBTitle = groupBValue = title = footer = nullptr;
}

namespace BoxTexts
{
// Turns each backslash followed by the letter n, two characters in the text, into one real line
// break. Other text is copied unchanged.
std::string ReplaceConfigured(const std::string& text)
{
    static const std::string from = "\\n";
    static const std::string to = "\n";
    std::string out;
    size_t at = 0;
    // For a four-character text of a, backslash, n, b the hit is at 1: "a" and a line break are
    // written, at becomes 3, and the final append adds "b".
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at))
    {
        out.append(text, at, hit - at);
        out += to;
        at = hit + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// Accepts decimal digits only, with no sign or spaces. Empty, malformed and too large texts all
// give 0, so a caller cannot tell them from a real "0".
uint32_t ParseUnsigned(const std::string& text)
{
    if (text.empty())
        return 0;
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return 0;
        // The value is at most 32 bits wide before each step, so ten times it plus a digit cannot
        // overflow 64 bits. "007" gives 7 and "4294967295" is accepted, while "4294967296" gives
        // 0.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Leading zeros add no value; any text past 32 bits is not one.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<uint32_t>(value);
}
} // namespace BoxTexts

void LinkMessageBox() {}
} // namespace Game::Ui
