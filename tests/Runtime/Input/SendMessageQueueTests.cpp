#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Input/SendMessageQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
std::vector<std::string>& Received()
{
    static std::vector<std::string> log;
    return log;
}

// Runs inside a delivery, after the entry is logged. Tests store lambdas here that refer to their
// own locals, so it must be emptied between tests.
std::function<void(const ScriptMessage&)>& OnReceive()
{
    static std::function<void(const ScriptMessage&)> callback;
    return callback;
}

bool Receive(Movra::GameObject& target, const char* method, const ScriptMessage& message)
{
    // Returning false tells the queue that the object has no such method, which leads to its "does
    // not have receiver" report. Nothing is logged for it.
    if (std::string(method) == "Missing")
        return false;
    std::string entry = target.GetName();
    entry += '.';
    entry += method;
    if (message.argument.type == ScriptMessageValue::kInt)
        entry += '(' + std::to_string(message.argument.intValue) + ')';
    else if (message.argument.type == ScriptMessageValue::kString)
        entry += '(' + std::string(message.argument.text.c_str()) + ')';
    Received().push_back(entry);
    if (OnReceive())
        OnReceive()(message);
    return true;
}

ScriptMessage Message(const char* object, const char* method, int value = -1)
{
    ScriptMessage message;
    message.objectPath = ScriptMessageString(object);
    message.method = ScriptMessageString(method);
    // A negative value means no argument: the type keeps its default and the log entry has no
    // brackets. So Message("Target", "First", 1) is logged as Target.First(1).
    if (value >= 0)
    {
        message.argument.type = ScriptMessageValue::kInt;
        message.argument.intValue = value;
    }
    return message;
}

class SendMessageQueueTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        Received().clear();
        OnReceive() = nullptr;
        SetSendMessageToGameObject(&Receive);
        target = CreateGameObject("Target", "Transform", nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediately(target, true);
        SetSendMessageToGameObject(nullptr);
        OnReceive() = nullptr;
        InputTest::TearDown();
    }
    Movra::GameObject* target = nullptr;
};
}

TEST_F(SendMessageQueueTest, DeliversInOrderAndReportsFailures)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    queue.Append(Message("Target", "First", 1));
    queue.Append(Message("Nobody", "First"));
    queue.Append(Message("Target", "Missing"));
    ScriptMessage text = Message("Target", "Third");
    text.argument.type = ScriptMessageValue::kString;
    text.argument.text = ScriptMessageString("hi");
    queue.Append(text);
    SendMessage(queue);
    const std::vector<std::string> expected = {"Target.First(1)", "Target.Third(hi)"};
    EXPECT_EQ(Received(), expected);
    EXPECT_NE(Captured().find("SendMessage: object Nobody not found!\n"), std::string::npos);
    EXPECT_NE(Captured().find("SendMessage: object Target does not have receiver for function Missing!\n"),
              std::string::npos);
    EXPECT_EQ(queue.GetPendingCount(), 0u);
    SendMessage(queue);
    // The pass emptied the queue, failed messages included, so a second pass delivers nothing.
    EXPECT_EQ(Received().size(), 2u);
}

TEST_F(SendMessageQueueTest, AppendsDuringDeliveryArriveInTheSamePass)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    std::promise<void> posting;
    std::thread other;
    OnReceive() = [&](const ScriptMessage& message) {
        if (message.argument.intValue == 1)
        {
            // Appended on the delivering thread: delivered after this one, in this pass.
            queue.Append(Message("Target", "Again", 2));
            // Another thread's append waits until the pass has ended.
            other = std::thread([&queue, &posting] {
                // Signals before appending, because the append itself blocks until the pass ends.
                // Signalling afterwards would leave the delivering thread waiting for a thread
                // that waits for it.
                posting.set_value();
                queue.Append(Message("Target", "Later", 3));
            });
            // Holds the delivery until the other thread is running, so its append is attempted
            // while the pass is still under way.
            posting.get_future().wait();
        }
        else if (message.argument.intValue == 2)
        {
            // An append made by a message that was itself appended during the pass; the pass goes
            // on until nothing is left.
            queue.Append(Message("Target", "Third", 4));
        }
    };
    queue.Append(Message("Target", "Start", 1));
    SendMessage(queue);
    // Can only finish once SendMessage has returned. Joining inside the callback would hang;
    // joining here ensures that the late message is counted below.
    other.join();
    const std::vector<std::string> sameFrame = {"Target.Start(1)", "Target.Again(2)", "Target.Third(4)"};
    EXPECT_EQ(Received(), sameFrame);
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    SendMessage(queue);
    EXPECT_EQ(Received().back(), "Target.Later(3)");
    EXPECT_EQ(queue.GetPendingCount(), 0u);
}
