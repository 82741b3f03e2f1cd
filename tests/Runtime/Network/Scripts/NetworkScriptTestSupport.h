// Shared set-up of the network suites that run scripts: the class system and the run time with
// the engine's assembly, a network manager serving on 127.0.0.1, game objects with a view and
// scripts, and bare kit peers that join it as clients and record the calls they receive.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/netkit/NetKitBitStream.h"
#include "platform/netkit/NetKitPeer.h"
#include "platform/netkit/NetKitRPC.h"

class NetworkView;

namespace NetworkScriptTests
{
struct ReceivedCall
{
    std::string name;
    std::vector<uint8_t> data;
    size_t bits = 0;
    uint64_t timestamp = 0;
};

// A kit peer that joined the server through the engine's handshake.
struct RawClient
{
    netkit::Peer peer;
    netkit::RPCRegistry rpc;
    netkit::SystemAddress server;
    netkit::SystemAddress address; // as the server sees it
    int playerIndex = -1;
    std::vector<ReceivedCall> calls;
    std::vector<std::vector<uint8_t>> packets; // everything else that arrived

    void Call(const std::string& name, const netkit::BitStream& data, const uint64_t* timestamp);
    void Send(const netkit::BitStream& data);
    void Drain();
};

// The call data's head: view identifier, the three mode bits and, for mode 3, the target.
netkit::BitStream CallHeader(const NetworkViewID& view, int mode, bool hasTarget = false, uint32_t target = 0);
// Greet's arguments: 7, "hello", (1, 2, 3) and an int array of the given count holding 4, 5.
void AppendGreetArguments(netkit::BitStream& out, int32_t count = 2);

class NetworkScriptTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    NetworkManager* StartServer();
    // A game object with a network view of the identifier, registered with the server.
    GameObject* MakeViewObject(const char* name, const NetworkViewID& id, NetworkView*& view);
    void AddScript(GameObject* holder, ScriptingClassPtr klass);
    // Owned by the test, which shuts it down at its end.
    RawClient* JoinRaw(NetworkManager* server);

    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000);
    bool PumpUntilText(const std::string& text);
    void PumpFor(int milliseconds);

    std::vector<NetworkManager*> m_Managers;
    std::vector<std::unique_ptr<RawClient>> m_Clients;
    std::vector<int32_t> m_Objects;
};
} // namespace NetworkScriptTests
