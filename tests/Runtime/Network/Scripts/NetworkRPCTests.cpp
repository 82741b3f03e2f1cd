// Remote procedure calls between a network manager serving on 127.0.0.1 and bare kit peers that
// play its clients: the call modes, relaying, the buffer and its removal, delivery to script
// methods with their parameters decoded, and calls that must not run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkScriptTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Network/Scripts/NetworkScriptTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

using namespace NetworkScriptTests;

namespace
{
// Drives a real server manager with call data that the tests pack by hand, then checks which
// script methods ran, which peers got the call and what stayed in the server's buffer. Script
// methods report by adding a line to the shared list returned here, so a test reads both the
// decoded arguments and the order of runs from it. The fixture gives each test a server and one
// object, whose view has scene identifier 1 and which holds two scripts. Network traffic moves
// while a test pumps, so sends are followed by a pump before results are read.
std::vector<std::string>& Heard()
{
    // The list outlives a single test, so the fixture's SetUp empties it; otherwise a size check
    // would count lines of an earlier test.
    static std::vector<std::string> heard;
    return heard;
}

// First script on the holder. Its methods write down what they received, so a wrongly decoded
// argument shows up as different text.
struct Greeter : MovraEngine::MovraBehaviour
{
    // Coordinates are cut to whole numbers, so (1, 2, 3) prints as "1,2,3" and the expected text
    // needs no float formatting.
    void Greet(int32_t number, tressel::String* text, MovraEngine::Vector3 at, tressel::ArrayOf<int32_t>* items)
    {
        std::string line = "Greet " + std::to_string(number) + " " + tressel::StringToUtf8(text) + " " +
                           std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y)) + "," +
                           std::to_string(static_cast<int>(at.z)) + " [";
        // The comma goes before every item except the first: items 4 and 5 give "[4,5]".
        for (uint32_t n = 0; n < items->length; ++n)
            line += (n ? "," : "") + std::to_string(items->Items()[n]);
        Heard().push_back(line + "]");
    }
    // The message info is a parameter like the others here, but the test packs nothing for it:
    // sender, view and time come from the call itself.
    void Kinds(bool flag, float number, MovraEngine::NetworkPlayer player, MovraEngine::NetworkViewID id,
               MovraEngine::Quaternion turn, MovraEngine::NetworkMessageInfo info, tressel::ArrayOf<uint8_t>* bytes)
    {
        char text[256];
        // Fixed decimals keep the line comparable as text; 2.5 prints as "2.50" for the number and
        // "2.500" for the time.
        std::snprintf(text, sizeof(text), "Kinds %d %.2f %d %u/%u %.1f,%.1f,%.1f,%.1f sender=%d view=%u time=%.3f bytes=%u",
                      flag ? 1 : 0, number, player.index, id.m_ID, id.m_Type, turn.x, turn.y, turn.z, turn.w,
                      info.m_Sender.index, info.m_ViewID.m_ID, info.m_TimeStamp, bytes->length);
        Heard().push_back(text);
    }
    // Expected not to run, like Names below: a line from either would break the empty list that
    // the component order test compares with.
    void Precise(double) { Heard().push_back("Precise"); }
    void Names(tressel::ArrayOf<tressel::String*>*) { Heard().push_back("Names"); }
    void Plain() { Heard().push_back("Plain"); }
    // The first script's version fails: the second script's runs.
    void Twice(int32_t) { tressel::RaiseException("System", "InvalidOperationException", "first script refuses"); }
};

// Added after Greeter and sharing two method names with it. The "second" prefix tells which of the
// two scripts handled a call.
struct SecondGreeter : MovraEngine::MovraBehaviour
{
    void Twice(int32_t value) { Heard().push_back("second Twice " + std::to_string(value)); }
    void Plain() { Heard().push_back("second Plain"); }
};

tressel::ClassDef<Greeter, MovraEngine::MovraBehaviour> s_Greeter(
    "NetworkRPCTests.dll", "Tests", "Greeter", [](tressel::ClassBuilder<Greeter>& c) {
        c.Method<&Greeter::Greet>("Greet").Attribute<MovraEngine::RPC>();
        c.Method<&Greeter::Kinds>("Kinds").Attribute<MovraEngine::RPC>();
        c.Method<&Greeter::Precise>("Precise").Attribute<MovraEngine::RPC>();
        c.Method<&Greeter::Names>("Names").Attribute<MovraEngine::RPC>();
        // No attribute here, while SecondGreeter's method of the same name has it. The name is
        // therefore registered, and a call to it gets as far as the first script before it is
        // refused.
        c.Method<&Greeter::Plain>("Plain");
        c.Method<&Greeter::Twice>("Twice").Attribute<MovraEngine::RPC>();
    });
tressel::ClassDef<SecondGreeter, MovraEngine::MovraBehaviour> s_SecondGreeter(
    "NetworkRPCTests.dll", "Tests", "SecondGreeter", [](tressel::ClassBuilder<SecondGreeter>& c) {
        c.Method<&SecondGreeter::Twice>("Twice").Attribute<MovraEngine::RPC>();
        c.Method<&SecondGreeter::Plain>("Plain").Attribute<MovraEngine::RPC>();
    });

class NetworkRPCTest : public NetworkScriptTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it empties the console text and installs the hook
        // that the log checks read.
        NetworkScriptTest::SetUp();
        Heard().clear();
        m_Server = StartServer();
        GameObject* holder = MakeViewObject("Holder", NetworkViewID::MakeSceneID(1), m_View);
        // Component order matters: Greeter must come before SecondGreeter for the Twice and Plain
        // cases to give their expected results.
        AddScript(holder, tressel::ClassOf<Greeter>());
        AddScript(holder, tressel::ClassOf<SecondGreeter>());
    }
    NetworkManager* m_Server = nullptr;
    NetworkView* m_View = nullptr;
};

// The call data of Greet(7, "hello", (1, 2, 3), [4, 5]).
netkit::BitStream GreetData(int mode, const NetworkViewID& view = NetworkViewID::MakeSceneID(1))
{
    // No target is passed, so for mode 3 this header would carry a clear target flag.
    netkit::BitStream out = CallHeader(view, mode);
    StateDeltaPacker packer(out, false);
    // The arguments go in the order of Greet's parameters; the values follow one another with no
    // names between them.
    int32_t number = 7;
    packer.SerializeInt(number);
    netkit::StringCompressor::EncodeString("hello", 4096, out);
    Vector3f at(1, 2, 3);
    packer.SerializeVector3(at, 0);
    // An array travels as its item count followed by the raw items, here 2 and then eight bytes.
    int32_t count = 2;
    packer.SerializeInt(count);
    const int32_t items[] = {4, 5};
    out.WriteBytes(items, sizeof(items));
    return out;
}
} // namespace

TEST_F(NetworkRPCTest, ScriptMethodsWithTheAttributeAreRegisteredThroughTheHook)
{
    // Each name has to be in both places: the set of names collected from scripts and the registry
    // of the running server.
    for (const char* name : {"Greet", "Kinds", "Precise", "Names", "Twice"})
    {
        EXPECT_EQ(RegisteredScriptRPCNames().count(name), 1u) << name;
        EXPECT_TRUE(m_Server->GetRPCRegistry().IsRegistered(name)) << name;
    }
    EXPECT_EQ(RegisteredScriptRPCNames().count("Plain"), 1u) << "the second script's Plain carries the attribute";
    // No script here declares these two names, yet the server has to know them as well.
    for (const char* name : {"__RPCNetworkInstantiate", "__RPCNetworkDestroy"})
        EXPECT_TRUE(m_Server->GetRPCRegistry().IsRegistered(name)) << name;
}

TEST_F(NetworkRPCTest, OthersModeRunsOnTheServerAndIsRelayedButNotBackToTheSender)
{
    // Players are numbered in the order they join, so the last of the three, which sends the call,
    // is player 3.
    std::vector<RawClient*> clients;
    for (int n = 0; n < 3; ++n)
        clients.push_back(JoinRaw(m_Server));
    ASSERT_EQ(clients[2]->playerIndex, 3);
    // Buffered "others" (5) from player 3.
    netkit::BitStream call = GreetData(kRPCOthers | kRPCBuffered);
    // The sender's time stamp has to reach the other players unchanged, unlike in a targeted call,
    // where the server puts in its own.
    const uint64_t sentAt = 123456;
    clients[2]->Call("Greet", call, &sentAt);
    ASSERT_TRUE(PumpUntil([&] { return Heard().size() == 1; }));
    EXPECT_EQ(Heard()[0], "Greet 7 hello 1,2,3 [4,5]");
    for (int n = 0; n < 2; ++n)
    {
        ASSERT_TRUE(PumpUntil([&] { return !clients[n]->calls.empty(); })) << "player " << n + 1;
        EXPECT_EQ(clients[n]->calls[0].name, "Greet");
        // The relayed data equals the sent data byte for byte, header included, so the mode bits
        // still read 5 at the receiver.
        EXPECT_EQ(clients[n]->calls[0].data, std::vector<uint8_t>(call.GetData(), call.GetData() + call.GetNumberOfBytesUsed()));
        EXPECT_EQ(clients[n]->calls[0].timestamp, sentAt);
    }
    // That something does not arrive can only be checked by pumping for a while first.
    PumpFor(100);
    EXPECT_TRUE(clients[2]->calls.empty()) << "relayed back to its sender";
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Server->GetRPCBuffer()[0].playerIndex, 3);

    // A late joiner gets the buffered call as soon as it is initialised.
    RawClient* late = JoinRaw(m_Server);
    ASSERT_TRUE(PumpUntil([&] { return !late->calls.empty(); }));
    EXPECT_EQ(late->calls[0].name, "Greet");
    // Compares bits rather than bytes, because a byte count is rounded up and would hide a few
    // lost or added bits.
    EXPECT_EQ(late->calls[0].bits, call.GetNumberOfBitsUsed());
}

TEST_F(NetworkRPCTest, ServerAndAllModesAndTargets)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    // One row per mode: what player 2 sends, whether the server runs it, whether player 1 receives
    // it and which error is logged. Mode 3 with a clear target flag means the server itself, so
    // the last row runs there although it names no player.
    struct Case
    {
        int mode;
        bool target;
        uint32_t targetIndex;
        bool runsOnServer;
        bool reachesOne;
        const char* error;
    } cases[] = {
        {kRPCServer, false, 0, true, false, nullptr},
        {kRPCAll, false, 0, true, true, nullptr},
        {kRPCTarget, true, 1, false, true, nullptr},
        {kRPCTarget, true, 9, false, false, "Couldn't relay RPC call 'Greet' because the player 9 is not connected"},
        {kRPCTarget, false, 0, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " target " << c.targetIndex);
        // All three records are emptied for each row, since the checks below count exact numbers
        // and search the whole console text.
        Heard().clear();
        one->calls.clear();
        TestConsoleText().clear();
        // The target values are written for mode 3 alone; in the other rows CallHeader leaves them
        // out.
        netkit::BitStream call = CallHeader(NetworkViewID::MakeSceneID(1), c.mode, c.target, c.targetIndex);
        AppendGreetArguments(call);
        const uint64_t sentAt = 99;
        two->Call("Greet", call, &sentAt);
        if (c.runsOnServer)
        {
            ASSERT_TRUE(PumpUntil([&] { return Heard().size() == 1; }));
        }
        if (c.reachesOne)
        {
            ASSERT_TRUE(PumpUntil([&] { return !one->calls.empty(); }));
        }
        if (c.error)
        {
            ASSERT_TRUE(PumpUntilText(c.error));
        }
        // The waits above end at the first arrival. This extra time lets a second run or an
        // unwanted relay show up before the exact counts are checked.
        PumpFor(80);
        EXPECT_EQ(Heard().size(), c.runsOnServer ? 1u : 0u);
        EXPECT_EQ(one->calls.size(), c.reachesOne ? 1u : 0u);
        if (c.target && c.reachesOne)
        {
            // Forwarded with a clear target flag and the server's own clock as time stamp.
            netkit::BitStream forwarded(one->calls[0].data.data(), one->calls[0].data.size());
            // Reads the header back in the order CallHeader writes it: the view identifier, three
            // mode bits with the highest first, then the target flag. Mode 3 is 0, 1, 1.
            NetworkViewID id;
            ASSERT_TRUE(id.Read(forwarded));
            bool bits[4] = {};
            for (bool& bit : bits)
                ASSERT_TRUE(forwarded.ReadBit(bit));
            EXPECT_TRUE(!bits[0] && bits[1] && bits[2] && !bits[3]) << "mode 3 and a clear target flag";
            EXPECT_NE(one->calls[0].timestamp, sentAt);
        }
        // The sender gets nothing back in any row, not even for the mode that addresses everyone.
        EXPECT_TRUE(two->calls.empty());
    }
    // None of the rows sets the buffered bit, so nothing may have been kept.
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
}

TEST_F(NetworkRPCTest, ADisabledGroupDropsTheCall)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    m_Server->SetDebugLevel(1);
    // The mask belongs to the server's record of the sending player. ~1u clears bit 0 and leaves
    // the other 31 groups on.
    m_Server->FindPlayer(two->address)->receiveGroups = ~1u; // group 0 off
    // With its group on, this mode would run on the server, reach the other player and be
    // buffered, so each of the three checks below can fail on its own.
    two->Call("Greet", GreetData(kRPCAll | kRPCBuffered), nullptr);
    ASSERT_TRUE(PumpUntilText("RPC Greet is ignored since the group of the network view is disabled."));
    PumpFor(80);
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(one->calls.empty());
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
}

TEST_F(NetworkRPCTest, ScriptsAreTriedInComponentOrder)
{
    RawClient* one = JoinRaw(m_Server);
    struct Case
    {
        const char* name;
        std::vector<std::string> heard;
        const char* log;
    } cases[] = {
        // The first script throws: the second runs it.
        {"Twice", {"second Twice 7"}, "first script refuses"},
        // Without the attribute on the first script: an error, and no other script is tried.
        {"Plain", {}, "does not have the RPC attribute"},
        // No script has it.
        {"Missing", {}, "does not exist in any script attached to'Holder'"},
        // A parameter type calls cannot carry.
        {"Precise", {}, "the parameters didn't match the function declaration. 'Precise' of 'Greeter'."},
        // Arrays of strings are refused rather than copied raw.
        {"Names", {}, "the parameters didn't match the function declaration. 'Names' of 'Greeter'."},
    };
    // No script declares this name, so it is registered by hand; the case is about a name the
    // server knows but the holder's scripts lack.
    NetworkManager::RegisterRPCName("Missing");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        TestConsoleText().clear();
        netkit::BitStream call = CallHeader(NetworkViewID::MakeSceneID(1), kRPCServer);
        // One item of eight bytes, the size of a 64-bit reference. Copied raw, these bytes would
        // become a string pointer; the call has to be refused before that.
        if (std::string(c.name) == "Names")
        {
            StateDeltaPacker packer(call, false);
            int32_t count = 1;
            packer.SerializeInt(count);
            call.WriteUInt64(0x4141414141414141ull);
        }
        else
        {
            StateDeltaPacker packer(call, false);
            // Twice reads the first 7 and leaves the second unread, which does not stop it from
            // running. Precise is refused while there is still data to read, so its error comes
            // from the parameter type.
            int32_t value = 7;
            packer.SerializeInt(value);
            packer.SerializeInt(value);
        }
        one->Call(c.name, call, nullptr);
        ASSERT_TRUE(PumpUntilText(c.log)) << TestConsoleText();
        PumpFor(30);
        EXPECT_EQ(Heard(), c.heard);
    }
}

// Calls the delivery function directly, without a client, so the result and the log can be checked
// at once and no pumping is needed.
TEST_F(NetworkRPCTest, DeliveryErrorsFollowTheDebugLevel)
{
    GameObject* holder = m_View->GetGameObject();
    ASSERT_NE(holder, nullptr);
    const struct
    {
        const char* name;
        const char* log;
    } cases[] = {{"Plain", "does not have the RPC attribute"}, {"Missing", "does not exist in any script"}};
    for (int level : {-1, 0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            m_Server->SetDebugLevel(level);
            TestConsoleText().clear();
            // Arguments without a header: the view identifier is passed to InvokeRPC separately.
            netkit::BitStream call;
            StateDeltaPacker packer(call, false);
            int32_t value = 7;
            packer.SerializeInt(value);
            EXPECT_FALSE(InvokeRPC(*holder, c.name, call, netkit::SystemAddress(), NetworkViewID::MakeSceneID(1), 0.0,
                                   m_View));
            // One comparison covers both levels: at -1 the text has to be absent, at 0 present.
            // The call reports failure either way.
            EXPECT_EQ(TestConsoleText().find(c.log) != std::string::npos, level >= 0) << TestConsoleText();
        }
    EXPECT_TRUE(Heard().empty());
}

TEST_F(NetworkRPCTest, EveryParameterKindIsDecoded)
{
    RawClient* one = JoinRaw(m_Server);
    netkit::BitStream call = CallHeader(NetworkViewID::MakeSceneID(1), kRPCServer);
    // The values must follow the order of Kinds' parameters, skipping the message info, which is
    // not part of the data.
    StateDeltaPacker packer(call, false);
    uint8_t flag = 1;
    packer.SerializeBool(flag);
    float number = 2.5f;
    packer.SerializeFloat(number, 0);
    // A player travels as its plain index and arrives as a NetworkPlayer.
    int32_t player = 4;
    packer.SerializeInt(player);
    NetworkViewID id = NetworkViewID::MakeAllocatedID(321);
    packer.SerializeViewID(id);
    Quaternionf turn(0.5f, 0.5f, 0.5f, 0.5f);
    packer.SerializeQuaternion(turn, 0);
    int32_t count = 3;
    packer.SerializeInt(count);
    call.WriteBytes("abc", 3);
    // The stamp is in milliseconds and the script sees seconds: 2500 becomes 2.500.
    const uint64_t sentAt = 2500;
    one->Call("Kinds", call, &sentAt);
    ASSERT_TRUE(PumpUntil([&] { return Heard().size() == 1; })) << TestConsoleText();
    EXPECT_EQ(Heard()[0], "Kinds 1 2.50 4 321/0 0.5,0.5,0.5,0.5 sender=1 view=1 time=2.500 bytes=3");
}

TEST_F(NetworkRPCTest, CutOrOversizedCallsDoNotRun)
{
    RawClient* one = JoinRaw(m_Server);
    netkit::BitStream whole = GreetData(kRPCServer);
    // Cut inside the array's items.
    netkit::BitStream cut(whole.GetData(), whole.GetNumberOfBytesUsed() - 2);
    // An item count of 2^31.
    netkit::BitStream huge = CallHeader(NetworkViewID::MakeSceneID(1), kRPCServer);
    // As a signed number this count is -2147483648. Taken as unsigned, 2^31 items of four bytes
    // are 2^33 bytes, which is 0 in 32-bit arithmetic, so a size computed that way would look
    // harmless.
    AppendGreetArguments(huge, static_cast<int32_t>(0x80000000u));
    for (netkit::BitStream* call : {&cut, &huge})
    {
        TestConsoleText().clear();
        one->Call("Greet", *call, nullptr);
        ASSERT_TRUE(PumpUntilText("the parameters didn't match the function declaration. 'Greet' of 'Greeter'."));
    }
    PumpFor(30);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(NetworkRPCTest, RemovingBufferedCalls)
{
    RawClient* one = JoinRaw(m_Server);
    RawClient* two = JoinRaw(m_Server);
    // Leaves three buffered calls, two of player 1 around one of player 2. Server mode keeps them
    // from being relayed.
    for (RawClient* client : {one, two, one})
        client->Call("Greet", GreetData(kRPCServer | kRPCBuffered), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRPCBuffer().size() == 3; }));

    // Builds the removal message: its type, the player, the view and a mask of groups. The
    // unassigned view and the full mask leave the player as the one thing that narrows the
    // removal.
    auto removal = [](int32_t player) {
        netkit::BitStream stream;
        stream.WriteUInt8(kNetMsgRemoveRPCs);
        stream.WriteInt32(player);
        NetworkViewID::GetUnassigned().Write(stream);
        stream.WriteUInt32(0xFFFFFFFFu);
        return stream;
    };
    // Player 2 naming player 1, or every player, is refused and removes nothing.
    for (int32_t named : {one->playerIndex, -1})
    {
        TestConsoleText().clear();
        two->Send(removal(named));
        ASSERT_TRUE(PumpUntilText("Refused RPC removal for player " + std::to_string(named) + " from"));
        EXPECT_EQ(m_Server->GetRPCBuffer().size(), 3u);
    }
    // Player 1 naming itself removes its own two calls.
    one->Send(removal(one->playerIndex));
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRPCBuffer().size() == 1; }));
    // More pumping shows that the count stays at one and player 2's call is not removed late.
    PumpFor(50);
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Server->GetRPCBuffer()[0].playerIndex, two->playerIndex);
    // Brings the buffer back to one call of each player, so the removal for all players below has
    // both to act on.
    one->Call("Greet", GreetData(kRPCServer | kRPCBuffered), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRPCBuffer().size() == 2; }));

    // A mask without the calls' group removes nothing; all players, any view, every group removes all.
    m_Server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), ~1u);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 2u);
    m_Server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
    EXPECT_TRUE(m_Server->GetRPCBuffer().empty());
}

TEST_F(NetworkRPCTest, TheBufferKeepsAThousandCallsPerPlayer)
{
    RawClient* one = JoinRaw(m_Server);
    netkit::BitStream call = GreetData(kRPCServer | kRPCBuffered);
    // Fills the buffer directly up to the limit, which avoids sending a thousand calls over the
    // network.
    for (int n = 0; n < NetworkManager::kMaxBufferedRPCsPerPlayer; ++n)
        m_Server->AddRPCToBuffer("Greet", one->playerIndex, NetworkViewID::MakeSceneID(1), 0, call.GetData(),
                                 call.GetNumberOfBitsUsed());
    // One call over the limit: it still runs, but it is not stored and no older call is pushed out
    // for it.
    one->Call("Greet", call, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Heard().size() == 1; }));
    EXPECT_NE(TestConsoleText().find("was not buffered: the player has 1000 buffered calls already"), std::string::npos);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), static_cast<size_t>(NetworkManager::kMaxBufferedRPCsPerPlayer));
}
