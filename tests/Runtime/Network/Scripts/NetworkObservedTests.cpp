// State synchronisation of the observed kinds other than transforms: a view packs the state of
// a rigid body, a legacy animation or a script into a message, and a second view applies it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Network/Scripts/NetworkScriptTestSupport.h"

namespace NetworkObservedTests
{
using NetworkScriptTests::NetworkScriptTest;

// Passes one view's packed state straight to a second view and compares the observed components on
// both sides. Deliver makes the transfer: it packs the sender's state, skips the header and lets
// the receiver unpack the rest. The script uses one callback for both directions, and the stream
// decides whether a field is written or replaced. The script's log and kept stream are static, so
// both instances share them and SetUp resets them before each test.
struct StateScript : MovraEngine::MovraBehaviour
{
    int32_t health;
    MovraEngine::Vector3 at;
    // Set on the sending instance alone, so the stream that is kept is one used for writing.
    bool keepStream;

    static inline std::vector<std::string> s_Seen;
    static inline MovraEngine::BitStream* s_Kept = nullptr;

    void OnSerializeNetworkView(MovraEngine::BitStream* stream, MovraEngine::NetworkMessageInfo info)
    {
        // The order of these calls is the layout of the message in both directions. When reading,
        // health is replaced here, so the entry logged below shows the received value.
        stream->Serialize(health);
        stream->Serialize(at, 1e-5f);
        s_Seen.push_back(std::string(stream->get_isReading() ? "read " : "write ") + std::to_string(health) +
                         " sender " + std::to_string(info.m_Sender.index) + " view " + std::to_string(info.m_ViewID.m_ID));
        if (keepStream)
            s_Kept = stream;
    }
};

tressel::ClassDef<StateScript, MovraEngine::MovraBehaviour> s_StateScript(
    "NetworkObservedTests.dll", "Tests", "StateScript", [](tressel::ClassBuilder<StateScript>& c) {
        c.Field("health", &StateScript::health);
        c.Field("at", &StateScript::at);
        c.Field("keepStream", &StateScript::keepStream);
        c.Method<&StateScript::OnSerializeNetworkView>("OnSerializeNetworkView");
    });

class NetworkObservedTest : public NetworkScriptTest
{
protected:
    void SetUp() override
    {
        NetworkScriptTest::SetUp();
        StateScript::s_Seen.clear();
        StateScript::s_Kept = nullptr;
    }
    // Adds a component by its class id and casts it to T. A failed add or a component of another
    // type gives null and is reported with the error text.
    template <class T>
    T* Add(GameObject& holder)
    {
        std::string error;
        T* component = dynamic_cast<T*>(AddComponentToGameObject(holder, T::kClassId, nullptr, &error));
        EXPECT_NE(component, nullptr) << error;
        return component;
    }
    // The sender's initial state, read by the receiver as the manager hands it over: past the
    // time stamp, the message id and the view identifier.
    void Deliver(NetworkView& from, NetworkView& to, size_t cutToBytes = 0)
    {
        netkit::BitStream message;
        std::vector<uint8_t> sentState;
        // No base state is passed, so nothing can be left out as unchanged.
        ASSERT_TRUE(from.PackState(message, &sentState, nullptr, 0, kNetMsgInitialState));
        // A cut of 0 means the full length; another value makes the stream end early, like a
        // truncated message.
        netkit::BitStream in(message.GetData(), cutToBytes ? cutToBytes : message.GetNumberOfBytesUsed());
        // Skips 80 bits, so the view identifier starts at the eleventh byte.
        ASSERT_TRUE(in.IgnoreBits(8 + 64 + 8));
        NetworkViewID id;
        // Read to move the stream on to the state. It names the sending view; the receiving one is
        // chosen by the argument.
        ASSERT_TRUE(id.Read(in));
        // The 2 is the sender's player index, which the script test expects to find in its log.
        to.UnpackState(in, 1.5, 2, kNetMsgInitialState);
    }
};

// Sends a pose and both velocities from one body to another, first in a cut message and then in
// full. The receiver applies a message whole or not at all.
TEST_F(NetworkObservedTest, ARigidBodysPoseAndVelocitiesReachTheOtherView)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    StartServer(); // reports what the views refuse
    NetworkView *sender = nullptr, *receiver = nullptr;
    GameObject* a = MakeViewObject("SentBody", NetworkViewID::MakeSceneID(1), sender);
    GameObject* b = MakeViewObject("ReceivedBody", NetworkViewID::MakeSceneID(2), receiver);
    Rigidbody* sent = Add<Rigidbody>(*a);
    Rigidbody* received = Add<Rigidbody>(*b);
    sender->SetObserved(sent);
    receiver->SetObserved(received);
    RigidbodyStateRecord state;
    state.position = Vector3f(1, 2, 3);
    // Together with the 0.8 below this is a unit quaternion, 0.36 + 0.64 = 1, so normalising it
    // changes nothing beyond rounding.
    state.rotation[1] = 0.6f;
    state.rotation[3] = 0.8f;
    state.velocity = Vector3f(0, 0, 4);
    state.angularVelocity = Vector3f(0.5f, 0, 0);
    physics->SetRigidbodyState(*sent, state);

    // A message cut inside the velocities moves nothing.
    Deliver(*sender, *receiver, 40);
    RigidbodyStateRecord read;
    physics->GetRigidbodyState(*received, read);
    // The body is still at the origin: the part of the state that did arrive was not applied.
    EXPECT_EQ(read.position, Vector3f(0, 0, 0));
    EXPECT_NE(TestConsoleText().find("Dropped a short state message"), std::string::npos);

    Deliver(*sender, *receiver);
    physics->GetRigidbodyState(*received, read);
    EXPECT_EQ(read.position, Vector3f(1, 2, 3));
    // The rotation gets a small tolerance for rounding, while the other values, such as 0.5 and 4,
    // have exact float forms.
    EXPECT_NEAR(read.rotation[1], 0.6f, 1e-6f);
    EXPECT_NEAR(read.rotation[3], 0.8f, 1e-6f);
    EXPECT_EQ(read.velocity, Vector3f(0, 0, 4));
    EXPECT_EQ(read.angularVelocity, Vector3f(0.5f, 0, 0));
}

// Both components get the same clips in the same order, so index 1 is "Wave" on either side and
// the states can be compared by index.
TEST_F(NetworkObservedTest, LegacyAnimationStatesTravelByTheReceiversOwnCount)
{
    NetworkView *sender = nullptr, *receiver = nullptr;
    GameObject* a = MakeViewObject("SentAnimation", NetworkViewID::MakeSceneID(1), sender);
    GameObject* b = MakeViewObject("ReceivedAnimation", NetworkViewID::MakeSceneID(2), receiver);
    Animation* sent = Add<Animation>(*a);
    Animation* received = Add<Animation>(*b);
    auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    m_Objects.push_back(clip->GetInstanceID());
    sent->AddClip(clip, "Walk");
    // One clip under two names gives two states, each with its own enabled flag, weight and time.
    sent->AddClip(clip, "Wave");
    received->AddClip(clip, "Walk");
    received->AddClip(clip, "Wave");
    sender->SetObserved(sent);
    receiver->SetObserved(received);
    sent->GetStateAtIndex(1)->SetEnabled(true, 0.0);
    sent->GetStateAtIndex(1)->SetWeight(0.75f);
    sent->GetStateAtIndex(1)->SetTime(0.5f);

    Deliver(*sender, *receiver);
    // State 0 was left alone on the sender and must stay disabled, which shows that the values
    // went to the right index.
    EXPECT_FALSE(received->GetStateAtIndex(0)->IsEnabled());
    EXPECT_TRUE(received->GetStateAtIndex(1)->IsEnabled());
    EXPECT_FLOAT_EQ(received->GetStateAtIndex(1)->GetWeight(), 0.75f);
    EXPECT_DOUBLE_EQ(received->GetStateAtIndex(1)->GetTime(), 0.5);
}

// Moves a script's fields from one instance to another, packs again without a change, and last
// uses a stream after its callback has returned.
TEST_F(NetworkObservedTest, AScriptWritesAndReadsItsStateThroughTheBoundStream)
{
    NetworkView *sender = nullptr, *receiver = nullptr;
    GameObject* a = MakeViewObject("SentScript", NetworkViewID::MakeSceneID(1), sender);
    GameObject* b = MakeViewObject("ReceivedScript", NetworkViewID::MakeSceneID(2), receiver);
    AddScript(a, tressel::ClassOf<StateScript>());
    AddScript(b, tressel::ClassOf<StateScript>());
    // Index 2 is the script, since the transform and the view were added before it.
    auto* sentScript = static_cast<MovraBehaviour*>(a->GetComponentAtIndex(2));
    auto* receivedScript = static_cast<MovraBehaviour*>(b->GetComponentAtIndex(2));
    // The fields are set on the script object itself, while the view observes the component that
    // holds it.
    auto* sentState = reinterpret_cast<StateScript*>(sentScript->GetInstance());
    auto* receivedState = reinterpret_cast<StateScript*>(receivedScript->GetInstance());
    sender->SetObserved(sentScript);
    receiver->SetObserved(receivedScript);
    sentState->health = 42;
    sentState->at = MovraEngine::Vector3(1, 2, 3);
    sentState->keepStream = true;

    Deliver(*sender, *receiver);
    EXPECT_EQ(receivedState->health, 42);
    EXPECT_EQ(receivedState->at.z, 3.0f);
    // Writing carries no sender; reading names the message's sender and the receiving view.
    EXPECT_EQ(StateScript::s_Seen, std::vector<std::string>({"write 42 sender -1 view 1", "read 42 sender 2 view 2"}));

    // Nothing written changed: a delta view sends no update.
    netkit::BitStream first, second;
    std::vector<uint8_t> base, next;
    // Fills base with the state as sent. The next call compares against it, finds no difference
    // and returns false.
    ASSERT_TRUE(sender->PackState(first, &base, nullptr, 0, kNetMsgInitialState));
    EXPECT_FALSE(sender->PackState(second, &next, base.data(), static_cast<int32_t>(base.size()), kNetMsgStateUpdate));

    // A stream kept past its call is unbound.
    ASSERT_NE(StateScript::s_Kept, nullptr);
    // The kind of exception is not checked, just that using the stream raises one.
    bool raised = false;
    try
    {
        int32_t value = 0;
        StateScript::s_Kept->Serialize(value);
    }
    catch (...)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}
} // namespace NetworkObservedTests
