// The script message queue delivered to real script components: each argument kind reaches the
// method as its managed value, and misses print their lines while the rest still arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/SendMessageQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/ScriptingBindings/Input/ScriptMessageDelivery.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Plays eight hand-built messages through SendMessage into one script component and compares the
// calls that arrive with an expected transcript. The small builders make the argument values,
// Message adds a target path and a method name, and the queue keeps them in order. MessageListener
// turns a call into text through Describe and appends it to this static list, so kind, content and
// order are checked in one comparison. Delivery has to be installed and the script instance
// created before SendMessage runs.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

std::string Describe(tressel::Object* value)
{
    // Null is answered before the class is read from the object.
    if (value == nullptr)
        return "none";
    tressel::Class* klass = tressel::ObjectClass(value);
    // The class is compared exactly, so the cast of the unboxed pointer below fits the boxed
    // value.
    if (klass == tressel::ClassOf<int32_t>())
        return "int " + std::to_string(*static_cast<int32_t*>(tressel::Unbox(value)));
    // std::to_string prints six decimals, so 2.5f gives "float 2.500000".
    if (klass == tressel::ClassOf<float>())
        return "float " + std::to_string(*static_cast<float*>(tressel::Unbox(value)));
    if (klass == tressel::ClassOf<tressel::String>())
        return "text " + ScriptApi::StringToUtf8(static_cast<tressel::String*>(value));
    if (klass == ScriptApi::ArrayClass(tressel::ClassOf<tressel::Object>(), 1))
    {
        auto* array = static_cast<ScriptingArrayPtr>(value);
        std::string text = "[";
        // Elements go through Describe again, so a nested array prints its own brackets and a null
        // element prints "none".
        for (uint32_t i = 0; i < ScriptApi::ArrayLength(array); ++i)
            text += (i == 0 ? "" : ", ") + Describe(ScriptApi::ReadArrayElement(array, static_cast<int>(i)));
        return text + "]";
    }
    // An unexpected class is named, so it shows up in the failed comparison.
    return std::string("object of ") + tressel::ClassName(klass);
}

struct MessageListener : MovraEngine::MovraBehaviour
{
    void Take(tressel::Object* value) { Heard().push_back("Take " + Describe(value)); }
    void Ping() { Heard().push_back("Ping"); }
};
// The bound names must match the method strings in the messages; "Nowhere" is left out, which
// makes the case without a receiver.
tressel::ClassDef<MessageListener, MovraEngine::MovraBehaviour> s_MessageListener(
    "ScriptMessageTests.dll", "Tests", "MessageListener",
    [](tressel::ClassBuilder<MessageListener>& c) {
        c.Method<&MessageListener::Take>("Take");
        c.Method<&MessageListener::Ping>("Ping");
    });

ScriptMessageValue Int(int32_t number)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kInt;
    value.intValue = number;
    return value;
}

ScriptMessageValue Float(float number)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kFloat;
    value.floatValue = number;
    return value;
}

// Length is in bytes: of "h\xc3\xa9llo world", 6 takes one for h, two for the accented letter and
// three for llo.
ScriptMessageValue Text(const char* bytes, uint32_t length)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kString;
    value.text = ScriptMessageString(bytes, length);
    return value;
}

ScriptMessageValue ArrayOf(std::initializer_list<ScriptMessageValue> items)
{
    ScriptMessageValue value;
    value.type = ScriptMessageValue::kArray;
    // Sized before filling, because the loop writes by index.
    value.elements = ScriptMessageValueArray(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const ScriptMessageValue& item : items)
        value.elements[i++] = item;
    return value;
}

ScriptMessage Message(const char* path, const char* method, ScriptMessageValue argument = ScriptMessageValue())
{
    ScriptMessage message;
    message.objectPath = ScriptMessageString(path);
    message.method = ScriptMessageString(method);
    message.argument = argument;
    return message;
}
} // namespace

TEST(ScriptMessageDelivery, ArgumentsReachScriptMethodsAsManagedValues)
{
    InstallScriptMessageDelivery();
    GameObject* holder = CreateGameObject("MessageTarget", "Transform", nullptr);
    auto* behaviour =
        static_cast<MovraBehaviour*>(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr));
    // The component is added as a plain MovraBehaviour; this ties it to MessageListener and so
    // must come before the messages are sent.
    behaviour->CreateScriptInstance(tressel::ClassOf<MessageListener>(), nullptr);

    ScriptMessageQueue queue;
    ScriptMessageValue other;
    // Expected to carry no value: null as an array element, no argument when sent on its own.
    other.type = 9;
    queue.Append(Message("MessageTarget", "Take", Int(-7)));
    queue.Append(Message("Missing", "Take", Int(1)));
    queue.Append(Message("MessageTarget", "Take", Float(2.5f)));
    // The length counts: the bytes after it are not part of the text.
    queue.Append(Message("MessageTarget", "Take", Text("h\xc3\xa9llo world", 6)));
    queue.Append(Message("MessageTarget", "Take", ArrayOf({Int(1), Text("b", 1), ArrayOf({Float(0.5f)}), other})));
    // No argument: a call without parameters.
    queue.Append(Message("MessageTarget", "Ping", other));
    queue.Append(Message("MessageTarget", "Nowhere"));
    // Queued after both misses, so its arrival shows that delivery went on. Null with length 0
    // must become empty text, not a null argument.
    queue.Append(Message("MessageTarget", "Take", Text(nullptr, 0)));

    Heard().clear();
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);
    SendMessage(queue);
    SetConsoleOutputHook(nullptr);

    // Six entries from eight messages: the two misses leave no trace here.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Take int -7", "Take float 2.500000", "Take text h\xc3\xa9llo",
                                                 "Take [int 1, text b, [float 0.500000], none]", "Ping",
                                                 "Take text "}));
    EXPECT_EQ(TestConsoleText(), "SendMessage: object Missing not found!\n"
                                 "SendMessage: object MessageTarget does not have receiver for function Nowhere!\n");
    // Missed messages are taken off the queue too.
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    DestroyObjectImmediately(holder);
    SetSendMessageToGameObject(nullptr);
}
