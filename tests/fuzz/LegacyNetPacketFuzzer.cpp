// One packet of the legacy network to a server that has a connected client and a networked
// transform: the input is the packet's bytes, as if the client had sent them.
#include <chrono>
#include <cstdarg>
#include <thread>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Joins a server and a client network manager over loopback inside one process, then hands each
// input to the server's HandlePacket directly, without sending it over a socket. The fixture is a
// function-local static, so it is built on the first input and its connection, view and transform
// carry over to later ones. Whatever one packet changes is therefore still there for the next,
// except that a lost player is put back.
int QuietLegacyNet(int, const char*, va_list)
{
    return 0;
}

struct LegacyNetFixture
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    netkit::SystemAddress clientAddress;
    // Stays false after a failed start or connect and after a handshake that runs out of time; the
    // entry point traps on it.
    bool ready = false;

    LegacyNetFixture()
    {
        SetConsoleOutputHook(QuietLegacyNet);
        StartClassSystem([] {
            RegisterSceneClasses();
            NetworkModule::RegisterClasses();
        });
        server = dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        client = dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kNetworkManager, server);
        GameObject* cube = CreateGameObject("NetCube", "Transform", nullptr);
        std::string error;
        if (auto* view =
                dynamic_cast<NetworkView*>(AddComponentToGameObject(*cube, NetworkView::kClassId, nullptr, &error)))
        {
            view->SetObserved(GetTransformOf(cube));
            server->AddRegisteredView(view);
            view->SetViewID(NetworkViewID::MakeSceneID(1));
            view->AddToManager();
        }
        // The server must start first, because the client connects to the port read back from it.
        if (server->InitializeServer(0, 4, "", "127.0.0.1") != 0 ||
            client->Connect("127.0.0.1", server->GetPort(), "") != 0)
            return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Both managers are updated by this one thread, so neither side of the handshake would
        // progress if either call were dropped. Five seconds bounds the wait.
        while (!client->IsClient() && std::chrono::steady_clock::now() < deadline)
        {
            server->UpdateNetworking();
            client->UpdateNetworking();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (server->GetPlayerCount() == 1)
        {
            clientAddress = server->GetPlayers()[0].address;
            ready = client->IsClient();
        }
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LegacyNetFixture fixture;
    if (!fixture.ready)
        __builtin_trap(); // the loopback server could not be set up
    netkit::Packet packet;
    packet.systemAddress = fixture.clientAddress;
    packet.guid = fixture.client->GetPeer().GetMyGUID();
    packet.data.assign(data, data + size);
    // Counted in bits: a 3-byte input gives 24, and an empty one gives 0 with no data.
    packet.bitSize = size * 8;
    fixture.server->HandlePacket(packet);
    // Disconnect notifications remove the client: it comes back as the same player for the next input.
    if (fixture.server->GetPlayerCount() == 0)
    {
        netkit::Packet init;
        init.systemAddress = fixture.clientAddress;
        init.data = {0x83, 0, 0, 0, 1};
        init.bitSize = 40;
        fixture.server->HandlePacket(init);
    }
    return 0;
}
