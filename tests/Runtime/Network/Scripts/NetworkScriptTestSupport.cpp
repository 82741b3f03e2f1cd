/*
 * Lets a test play both ends of a connection on one thread: the pump functions update the server
 * managers, drain the client peers and repeat until a condition holds or time runs out. An
 * environment starts the class system and the script run time once, before the tests. Calls that
 * reach a client go through its registry into a list of records, while other packets are kept raw.
 * The fixture remembers the objects, clients and managers it makes and takes them down in that
 * order.
 */
#include "tests/Runtime/Network/Scripts/NetworkScriptTestSupport.h"

#include <chrono>
#include <thread>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace NetworkScriptTests
{
namespace
{
// Registered through a global below, so Google Test runs it once per program and owns the object.
class NetworkScriptEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The current thread is made the main thread before anything else is started.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            NetworkModule::RegisterClasses();
            // Views observe rigid bodies and legacy animations too.
            RegisterMeshClasses();
            PhysicsModule::RegisterClasses();
            RegisterAnimationClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new NetworkScriptEnvironment);

// The user data is the client that JoinRaw registered with the handler, so one function serves all
// clients.
void RecordCall(netkit::RPCParameters* parameters)
{
    RawClient& client = *static_cast<RawClient*>(parameters->userData);
    ReceivedCall call;
    call.name = parameters->functionName;
    call.bits = parameters->numberOfBitsOfData;
    // Without input the data stays empty but the bit count is still recorded. Bits are rounded up
    // to whole bytes: 35 bits take 5.
    if (parameters->input)
        call.data.assign(parameters->input, parameters->input + (call.bits + 7) / 8);
    call.timestamp = parameters->remoteTimestamp;
    client.calls.push_back(std::move(call));
}

// Each client registers a handler for these names. A test that expects clients to receive a call
// under another name has to add it here.
const char* const kRecordedNames[] = {"Greet", "Kinds", "Twice", "Plain", "__RPCNetworkInstantiate",
                                      "__RPCNetworkDestroy"};
} // namespace

// A null timestamp sends the call without one. Calls share the ordered channel 0 with Send, so
// they arrive in the order they were sent.
void RawClient::Call(const std::string& name, const netkit::BitStream& data, const uint64_t* timestamp)
{
    ASSERT_TRUE(netkit::RPCRegistry::Call(peer, name, data.GetData(), data.GetNumberOfBitsUsed(),
                                          netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, server, false,
                                          timestamp));
}

void RawClient::Send(const netkit::BitStream& data)
{
    ASSERT_TRUE(peer.Send(data, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, server, false));
}

void RawClient::Drain()
{
    while (std::unique_ptr<netkit::Packet> packet = peer.Receive())
    {
        const std::vector<uint8_t>& d = packet->data;
        // A time stamped call starts with one identifier byte and eight bytes of time, which puts
        // the call's own identifier at index 9 and needs at least ten bytes.
        const bool isCall = !d.empty() && (d[0] == netkit::ID_RPC || (d[0] == netkit::ID_TIMESTAMP && d.size() >= 10 &&
                                                                     d[9] == netkit::ID_RPC));
        if (isCall)
            rpc.Handle(d.data(), d.size(), packet->systemAddress);
        else
            packets.push_back(d);
    }
}

netkit::BitStream CallHeader(const NetworkViewID& view, int mode, bool hasTarget, uint32_t target)
{
    netkit::BitStream out;
    view.Write(out);
    // Highest bit first: mode 5 is written as 1, 0, 1.
    for (int n = 2; n >= 0; --n)
        out.WriteBit(((mode >> n) & 1) != 0);
    // Tests the low two bits only, so a buffered call to a target also gets its flag. For other
    // modes the target arguments are ignored.
    if ((mode & 3) == 3)
    {
        out.WriteBit(hasTarget);
        if (hasTarget)
            out.WriteUInt32(target);
    }
    return out;
}

void AppendGreetArguments(netkit::BitStream& out, int32_t count)
{
    StateDeltaPacker packer(out, false);
    int32_t number = 7;
    packer.SerializeInt(number);
    netkit::StringCompressor::EncodeString("hello", 4096, out);
    Vector3f at(1, 2, 3);
    packer.SerializeVector3(at, 0);
    packer.SerializeInt(count);
    // Two items are written whatever the count says, so a larger count claims more than the data
    // holds.
    const int32_t items[] = {4, 5};
    out.WriteBytes(items, sizeof(items));
}

void NetworkScriptTest::SetUp()
{
    TestConsoleText().clear();
    SetConsoleOutputHook(CaptureTestConsole);
}

void NetworkScriptTest::TearDown()
{
    // Looked up by identifier, not kept as pointers, because a test may already have destroyed an
    // object.
    for (int32_t id : m_Objects)
        if (Object* object = FindObjectByInstanceId(id))
            DestroyObjectImmediately(object);
    // Clients shut down before the managers are destroyed, while the server they are connected to
    // still exists.
    for (std::unique_ptr<RawClient>& client : m_Clients)
        client->peer.Shutdown(0);
    m_Clients.clear();
    for (NetworkManager* manager : m_Managers)
        DestroyObjectNoChecks(manager);
    // The table would otherwise still point to a destroyed manager.
    SetManagerInTable(kNetworkManager, nullptr);
    SetConsoleOutputHook(nullptr);
}

NetworkManager* NetworkScriptTest::StartServer()
{
    NetworkManager* server =
        dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
    // Remembered before the port is opened, so TearDown destroys the manager even if that fails.
    m_Managers.push_back(server);
    SetManagerInTable(kNetworkManager, server);
    EXPECT_EQ(server->InitializeServer(0, 8, "", "127.0.0.1"), 0) << "cannot open a UDP port on 127.0.0.1";
    return server;
}

GameObject* NetworkScriptTest::MakeViewObject(const char* name, const NetworkViewID& id, NetworkView*& view)
{
    GameObject* holder = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(holder->GetInstanceID());
    std::string error;
    view = dynamic_cast<NetworkView*>(AddComponentToGameObject(*holder, NetworkView::kClassId, nullptr, &error));
    EXPECT_NE(view, nullptr) << error;
    // On failure the view stays null and the holder is still returned; callers that need the view
    // have to check it.
    if (view)
        view->SetViewID(id);
    return holder;
}

// Scripts become components in the order of these calls, and delivery tries them in that order.
void NetworkScriptTest::AddScript(GameObject* holder, ScriptingClassPtr klass)
{
    auto* script =
        static_cast<MovraBehaviour*>(AddComponentToGameObject(*holder, MovraBehaviour::kClassId, nullptr, nullptr));
    ASSERT_NE(script, nullptr);
    script->CreateScriptInstance(klass, nullptr);
}

RawClient* NetworkScriptTest::JoinRaw(NetworkManager* server)
{
    m_Clients.push_back(std::make_unique<RawClient>());
    RawClient* client = m_Clients.back().get();
    // Handlers are in place before connecting, because the server may send buffered calls as soon
    // as the client is initialised.
    for (const char* name : kRecordedNames)
        client->rpc.Register(name, &RecordCall, client);
    client->server = netkit::SystemAddress::Make("127.0.0.1", server->GetPort());
    EXPECT_EQ(client->peer.Startup(1, 0, "127.0.0.1"), netkit::STARTUP_OK);
    EXPECT_EQ(client->peer.Connect("127.0.0.1", server->GetPort(), ""), netkit::CONNECTION_ATTEMPT_STARTED);
    // A peer that is merely connected is not yet a player: the list grows after the init message
    // below, and this count reveals it.
    const size_t before = server->GetPlayers().size();
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::vector<uint8_t>& p : client->packets)
            if (!p.empty() && p[0] == netkit::ID_CONNECTION_REQUEST_ACCEPTED)
                return true;
        return false;
    })) << "the server at 127.0.0.1 did not accept a kit peer";
    netkit::BitStream init;
    init.WriteUInt8(kNetMsgClientInit);
    init.WriteInt32(1);
    client->Send(init);
    EXPECT_TRUE(PumpUntil([&] { return server->GetPlayers().size() > before; }));
    if (server->GetPlayers().size() > before)
    {
        // The newest player is the last in the list, which holds as long as clients join one at a
        // time. If the wait failed, the index stays -1.
        client->playerIndex = server->GetPlayers().back().playerIndex;
        client->address = server->GetPlayers().back().address;
    }
    return client;
}

// The condition is tested after each round, so at least one round runs before success. Servers go
// before clients, which lets a client pick up an answer in the same round.
bool NetworkScriptTest::PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (NetworkManager* manager : m_Managers)
        {
            // Code that looks up the manager in the table must find the one being updated, which
            // matters once a test has several.
            SetManagerInTable(kNetworkManager, manager);
            manager->UpdateNetworking();
        }
        for (std::unique_ptr<RawClient>& client : m_Clients)
            client->Drain();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool NetworkScriptTest::PumpUntilText(const std::string& text)
{
    // Searches all text since the last clearing, so a test that waits for the same message twice
    // must clear it in between.
    return PumpUntil([&] { return TestConsoleText().find(text) != std::string::npos; });
}

void NetworkScriptTest::PumpFor(int milliseconds)
{
    // The condition is never true, so this pumps for the full time.
    PumpUntil([] { return false; }, milliseconds);
}
} // namespace NetworkScriptTests
