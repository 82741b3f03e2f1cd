// movra-netpeer: a headless peer of the legacy multiplayer network. It serves (--server PORT)
// or joins (--connect HOST:PORT), owns one networked cube whose transform a scenario file
// drives, and prints every engine message the network manager broadcasts as "net: ...". A
// server given --register HOST:PORT registers with that master server as "Movra World" of the
// game type "MovraDemo". With --master PORT it plays the master server instead, and with
// --tester PORT [--nat-type N] the connection tester, with --facilitator PORT the NAT facilitator
// and with --proxy PORT the proxy server, for --seconds S (default 120).
// A peer given --use-facilitator HOST:PORT keeps a connection to that facilitator: a server prints
// its GUID as "net: guid N", a client given --nat-target N instead of --connect reaches that
// server by punch-through. A peer given --use-proxy HOST:PORT goes through that proxy.
//
// Scenario lines (one command each; '#' starts a comment):
//   wait-players N [S]     serve until N players are connected (at most S seconds, default 30)
//   wait-connected [S]     join until connected to the server (at most S seconds, default 30)
//   move X Y Z             place the cube
//   orbit X Y Z R STEPS    move the cube around (X, Y, Z) on a circle of radius R in the XZ
//                          plane, one step of the full turn per frame
//   frames N               run N frames of about 16 ms
//   print                  print the cube's position as "net: position X Y Z"
//   rpc NAME MODE ARG...   call NAME on the cube's view in RPCMode MODE (4 = buffered, low bits
//                          0 server, 1 others, 2 all); each ARG is i:INT, f:FLOAT, s:TEXT,
//                          v:X,Y,Z or ia:INT,INT,...
//   instantiate GUID X Y Z instantiate the prefab of the 32-digit asset GUID (four words of 8
//                          hex digits) at (X, Y, Z) on every peer, buffered for later joiners
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Logging.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/StateDeltaPacker.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "tools/netpeer/FakeServices.h"
#include "tools/ToolCommandLine.h"

namespace
{
// Set when the engine gives up a connection attempt: a client that never joined fails.
bool g_FailedToConnect = false;

void PrintNetworkMessage(const char* message, bool hasArgument, int argument)
{
    if (std::strcmp(message, "OnFailedToConnect") == 0)
        g_FailedToConnect = true;
    if (hasArgument)
        std::printf("net: %s %d\n", message, argument);
    else
        std::printf("net: %s\n", message);
    std::fflush(stdout);
}

constexpr char kUsage[] =
    "usage: movra-netpeer (--server PORT [--register HOST:PORT] | --connect HOST:PORT) "
    "[--use-facilitator HOST:PORT [--nat-target GUID]] [--use-proxy HOST:PORT] [--scenario FILE]\n"
    "       movra-netpeer (--master PORT | --tester PORT [--nat-type N] | --facilitator PORT | --proxy PORT) "
    "[--seconds S]\n";

int Usage(const char* why)
{
    std::fprintf(stderr, "movra-netpeer: %s\n%s", why, kUsage);
    return 2;
}

bool ParsePort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool ParseHostPort(const char* value, std::string& host, uint16_t& port)
{
    const char* colon = std::strrchr(value, ':');
    if (!colon || colon == value || !ParsePort(colon + 1, port) || port == 0)
        return false;
    host.assign(value, colon);
    return true;
}

struct Peer
{
    NetworkManager* manager = nullptr;
    MasterServerInterface* master = nullptr;
    Transform* cube = nullptr;

    void Frame()
    {
        manager->UpdateNetworking();
        if (master)
            master->UpdateNetworking();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    bool WaitFor(bool (*done)(NetworkManager&, int), int argument, int seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done(*manager, argument))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
        }
        return true;
    }
};

std::vector<int32_t> ParseIntList(const std::string& text, bool& ok)
{
    std::vector<int32_t> items;
    std::stringstream list(text);
    std::string item;
    while (ok && std::getline(list, item, ','))
    {
        char* end = nullptr;
        long value = std::strtol(item.c_str(), &end, 10);
        ok = !item.empty() && *end == 0;
        items.push_back(static_cast<int32_t>(value));
    }
    return items;
}

// The call's data as the receiver's packer reads it: view id, mode bits, then the arguments.
bool WriteRPCArguments(netkit::BitStream& out, const NetworkViewID& view, int mode, std::istringstream& words)
{
    view.Write(out);
    for (int n = 2; n >= 0; --n)
        out.WriteBit(((mode >> n) & 1) != 0);
    if ((mode & 3) == 3)
        out.WriteBit(false);
    StateDeltaPacker packer(out, false);
    std::string argument;
    while (words >> argument)
    {
        std::string::size_type colon = argument.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string kind = argument.substr(0, colon);
        const std::string value = argument.substr(colon + 1);
        bool ok = true;
        if (kind == "i")
        {
            std::vector<int32_t> items = ParseIntList(value, ok);
            if (!ok || items.size() != 1)
                return false;
            packer.SerializeInt(items[0]);
        }
        else if (kind == "f")
        {
            float number = std::strtof(value.c_str(), nullptr);
            packer.SerializeFloat(number, 0.0f);
        }
        else if (kind == "s")
            netkit::StringCompressor::EncodeString(value, netkit::StringCompressor::kMaxCharacters, out);
        else if (kind == "v")
        {
            Vector3f point;
            if (std::sscanf(value.c_str(), "%f,%f,%f", &point.x, &point.y, &point.z) != 3)
                return false;
            packer.SerializeVector3(point, 0.0f);
        }
        else if (kind == "ia")
        {
            std::vector<int32_t> items = ParseIntList(value, ok);
            if (!ok)
                return false;
            int32_t count = static_cast<int32_t>(items.size());
            packer.SerializeInt(count);
            // Array items travel in their in-memory (little-endian) layout.
            out.WriteBytes(items.data(), items.size() * sizeof(int32_t));
        }
        else
            return false;
    }
    return true;
}

bool ParseGUID(const std::string& text, NetworkGUID& guid)
{
    if (text.size() != 32)
        return false;
    for (int n = 0; n < 4; ++n)
    {
        const std::string word = text.substr(static_cast<size_t>(n) * 8, 8);
        char* end = nullptr;
        guid.data[n] = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 16));
        if (*end != 0)
            return false;
    }
    return true;
}

// Network.Instantiate as the engine's managed interface sends it, from this server.
bool SendInstantiate(NetworkManager& manager, const NetworkGUID& guid, const Vector3f& position)
{
    NetworkViewID view = manager.AllocateViewID();
    if (view.IsUnassigned())
        return false;
    netkit::BitStream out;
    StateDeltaPacker packer(out, false);
    int32_t group = 0;
    packer.SerializeInt(group);
    for (uint32_t word : guid.data)
    {
        int32_t value = static_cast<int32_t>(word);
        packer.SerializeInt(value);
    }
    uint8_t wholePrefab = 255;
    packer.SerializeByte(wholePrefab);
    Vector3f at = position;
    packer.SerializeVector3(at, 0.0f);
    Quaternionf rotation(0, 0, 0, 1);
    packer.SerializeQuaternion(rotation, 0.0f);
    int32_t count = 1;
    packer.SerializeInt(count);
    packer.SerializeViewID(view);
    const uint64_t now = manager.GetTimestamp();
    manager.RelayRPC("__RPCNetworkInstantiate", kRPCAll | kRPCBuffered, NetworkViewID::GetUnassigned(), group, &now,
                     netkit::UNASSIGNED_SYSTEM_ADDRESS, out.GetData(), out.GetNumberOfBitsUsed());
    return true;
}

int RunScenario(Peer& peer, std::istream& in)
{
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        std::string::size_type hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        bool ok = true;
        if (command == "wait-players")
        {
            int count = 0;
            int seconds = 30;
            ok = static_cast<bool>(words >> count);
            if (ok && !(words >> seconds))
                seconds = 30;
            ok = ok && seconds > 0;
            if (ok && !peer.WaitFor([](NetworkManager& m, int n) { return m.GetPlayerCount() >= n; }, count, seconds))
            {
                std::fprintf(stderr, "movra-netpeer: no %d players within %d s\n", count, seconds);
                return 1;
            }
        }
        else if (command == "wait-connected")
        {
            int seconds = 30;
            if (!(words >> seconds))
                seconds = 30;
            ok = seconds > 0;
            if (ok && !peer.WaitFor([](NetworkManager& m, int) { return m.IsClient(); }, 0, seconds))
            {
                std::fprintf(stderr, "movra-netpeer: not connected within %d s\n", seconds);
                return 1;
            }
        }
        else if (command == "move")
        {
            Vector3f p;
            ok = static_cast<bool>(words >> p.x >> p.y >> p.z);
            if (ok)
                peer.cube->SetLocalPosition(p);
        }
        else if (command == "orbit")
        {
            Vector3f c;
            float radius = 0;
            int steps = 0;
            ok = static_cast<bool>(words >> c.x >> c.y >> c.z >> radius >> steps) && steps > 0;
            for (int i = 1; ok && i <= steps; ++i)
            {
                float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(steps);
                peer.cube->SetLocalPosition(Vector3f(c.x + radius * std::cos(angle), c.y, c.z + radius * std::sin(angle)));
                peer.Frame();
            }
        }
        else if (command == "frames")
        {
            int count = 0;
            ok = static_cast<bool>(words >> count) && count >= 0;
            for (int i = 0; ok && i < count; ++i)
                peer.Frame();
        }
        else if (command == "rpc")
        {
            std::string name;
            int mode = 0;
            ok = static_cast<bool>(words >> name >> mode) && mode >= 0 && mode <= 7;
            netkit::BitStream data;
            ok = ok && WriteRPCArguments(data, NetworkViewID::MakeSceneID(1), mode, words);
            if (ok)
            {
                const uint64_t now = peer.manager->GetTimestamp();
                peer.manager->RelayRPC(name.c_str(), mode, NetworkViewID::MakeSceneID(1), 0, &now,
                                       netkit::UNASSIGNED_SYSTEM_ADDRESS, data.GetData(), data.GetNumberOfBitsUsed());
            }
        }
        else if (command == "instantiate")
        {
            std::string text;
            NetworkGUID guid;
            Vector3f p;
            ok = static_cast<bool>(words >> text >> p.x >> p.y >> p.z) && ParseGUID(text, guid) &&
                 SendInstantiate(*peer.manager, guid, p);
        }
        else if (command == "print")
        {
            const Vector3f& p = peer.cube->GetLocalPosition();
            std::printf("net: position %.6f %.6f %.6f\n", p.x, p.y, p.z);
            std::fflush(stdout);
        }
        else
        {
            ok = false;
        }
        if (!ok)
        {
            std::fprintf(stderr, "movra-netpeer: scenario line %d is not understood: %s\n", lineNumber, line.c_str());
            return 2;
        }
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-netpeer", kUsage); status >= 0)
        return status;
    std::string host;
    uint16_t port = 0;
    bool serve = false;
    std::string scenarioPath;
    std::string registerHost;
    uint16_t registerPort = 0;
    uint16_t masterPort = 0;
    uint16_t testerPort = 0;
    uint16_t facilitatorPort = 0;
    uint16_t proxyPort = 0;
    std::string useFacilitatorHost;
    uint16_t useFacilitatorPort = 0;
    std::string useProxyHost;
    uint16_t useProxyPort = 0;
    bool natTargetGiven = false;
    netkit::GUID natTarget;
    int natType = 0;
    int seconds = 120;
    for (int i = 1; i < argc; ++i)
    {
        std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage(("option " + option + " needs a value").c_str());
        const char* value = argv[++i];
        if (option == "--server")
        {
            serve = true;
            if (!ParsePort(value, port) || port == 0)
                return Usage("--server needs a port from 1 to 65535");
        }
        else if (option == "--connect")
        {
            if (!ParseHostPort(value, host, port))
                return Usage("--connect needs HOST:PORT");
        }
        else if (option == "--register")
        {
            if (!ParseHostPort(value, registerHost, registerPort))
                return Usage("--register needs HOST:PORT");
        }
        else if (option == "--master")
        {
            if (!ParsePort(value, masterPort) || masterPort == 0)
                return Usage("--master needs a port from 1 to 65535");
        }
        else if (option == "--tester")
        {
            if (!ParsePort(value, testerPort) || testerPort == 0)
                return Usage("--tester needs a port from 1 to 65535");
        }
        else if (option == "--facilitator" || option == "--proxy")
        {
            uint16_t& service = option == "--facilitator" ? facilitatorPort : proxyPort;
            if (!ParsePort(value, service) || service == 0)
                return Usage((option + " needs a port from 1 to 65535").c_str());
        }
        else if (option == "--use-facilitator")
        {
            if (!ParseHostPort(value, useFacilitatorHost, useFacilitatorPort))
                return Usage("--use-facilitator needs HOST:PORT");
        }
        else if (option == "--use-proxy")
        {
            if (!ParseHostPort(value, useProxyHost, useProxyPort))
                return Usage("--use-proxy needs HOST:PORT");
        }
        else if (option == "--nat-target")
        {
            char* end = nullptr;
            natTarget.g = std::strtoull(value, &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end != 0 || natTarget == netkit::UNASSIGNED_GUID)
                return Usage("--nat-target needs the server's GUID");
            natTargetGiven = true;
        }
        else if (option == "--nat-type")
        {
            char* end = nullptr;
            natType = static_cast<int>(std::strtol(value, &end, 10));
            if (*end != 0 || natType < 0 || natType > 5)
                return Usage("--nat-type needs 0 to 5");
        }
        else if (option == "--seconds")
        {
            char* end = nullptr;
            seconds = static_cast<int>(std::strtol(value, &end, 10));
            if (*end != 0 || seconds <= 0)
                return Usage("--seconds needs a positive whole number");
        }
        else if (option == "--scenario")
            scenarioPath = value;
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (masterPort != 0)
        return netpeer::RunMasterServer(masterPort, seconds);
    if (testerPort != 0)
        return netpeer::RunConnectionTester(testerPort, seconds, natType);
    if (facilitatorPort != 0)
        return netpeer::RunFacilitator(facilitatorPort, seconds);
    if (proxyPort != 0)
        return netpeer::RunProxy(proxyPort, seconds);
    if (natTargetGiven && (serve || useFacilitatorHost.empty()))
        return Usage("--nat-target is for a client with --use-facilitator");
    if (port == 0 && !natTargetGiven)
        return Usage("give --server, --connect, --nat-target, --master, --tester, --facilitator or --proxy");
    std::ifstream scenario;
    if (!scenarioPath.empty())
    {
        scenario.open(scenarioPath);
        if (!scenario)
            return Usage(("cannot read the scenario " + scenarioPath).c_str());
    }

    StartClassSystem([] {
        RegisterSceneClasses();
        NetworkModule::RegisterClasses();
    });
    NetworkManager::SetMessageObserver(&PrintNetworkMessage);
    Peer peer;
    peer.manager = dynamic_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassId, 0, 40, kCreateObjectDefault));
    SetManagerInTable(kNetworkManager, peer.manager);

    GameObject* cube = CreateGameObject("NetCube", "Transform", nullptr);
    std::string error;
    NetworkView* view =
        dynamic_cast<NetworkView*>(AddComponentToGameObject(*cube, NetworkView::kClassId, nullptr, &error));
    if (!view)
    {
        std::fprintf(stderr, "movra-netpeer: no network view: %s\n", error.c_str());
        return 1;
    }
    peer.cube = GetTransformOf(cube);
    view->SetObserved(peer.cube);
    peer.manager->AddRegisteredView(view);
    view->SetViewID(NetworkViewID::MakeSceneID(1));
    view->AddToManager();

    if (!useFacilitatorHost.empty())
    {
        const netkit::SystemAddress facilitator = netkit::SystemAddress::Make(useFacilitatorHost, useFacilitatorPort);
        if (!facilitator.IsAssigned())
            return Usage("--use-facilitator needs an IPv4 host");
        peer.manager->SetFacilitatorAddress(facilitator);
        peer.manager->SetUseNat(serve);
    }
    if (!useProxyHost.empty())
    {
        const netkit::SystemAddress proxy = netkit::SystemAddress::Make(useProxyHost, useProxyPort);
        if (!proxy.IsAssigned())
            return Usage("--use-proxy needs an IPv4 host");
        peer.manager->SetProxyAddress(proxy);
        peer.manager->SetUseProxy(true);
    }
    int result = serve          ? peer.manager->InitializeServer(port, 8, "")
                 : natTargetGiven ? peer.manager->ConnectThroughFacilitator(natTarget, "")
                                  : peer.manager->Connect(host, port, "");
    if (serve && !useFacilitatorHost.empty() && result == 0)
    {
        std::printf("net: guid %s\n", peer.manager->GetPeer().GetMyGUID().ToString().c_str());
        std::fflush(stdout);
    }
    if (result != 0)
    {
        std::fprintf(stderr, "movra-netpeer: cannot %s port %u\n", serve ? "serve on" : "connect to",
                     static_cast<unsigned>(port));
        return 1;
    }
    if (serve && !registerHost.empty())
    {
        peer.master = dynamic_cast<MasterServerInterface*>(
            ProduceObject(MasterServerInterface::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kMasterServerInterface, peer.master);
        peer.master->SetMasterServerAddress(netkit::SystemAddress::Make(registerHost, registerPort));
        peer.master->RegisterHost("MovraDemo", "Movra World", "orbit");
        // The registration goes out once the master accepts the connection.
        for (int i = 0; i < 300 && !peer.master->IsRegistered(); ++i)
            peer.Frame();
        std::printf("net: %s with the master server\n", peer.master->IsRegistered() ? "registered" : "not registered");
        std::fflush(stdout);
    }
    const bool joining = !serve && !natTargetGiven && !host.empty();
    // Without a scenario a client's run is its connection: it waits for the answer.
    if (joining && scenarioPath.empty())
        peer.WaitFor([](NetworkManager& m, int) { return m.IsClient() || g_FailedToConnect; }, 0, 30);
    int status = scenarioPath.empty() ? 0 : RunScenario(peer, scenario);
    // A scenario may end after the server let the client go; one that never joined fails.
    if (joining && status == 0 && !peer.manager->IsClient() && (scenarioPath.empty() || g_FailedToConnect))
    {
        std::fflush(stdout);
        std::fprintf(stderr, "movra-netpeer: cannot connect to %s:%u: %s\n", host.c_str(), static_cast<unsigned>(port),
                     g_FailedToConnect ? "no server answered there" : "no answer within 30 s");
        status = 1;
    }
    // Let the last states leave before the goodbye.
    for (int i = 0; i < 5; ++i)
        peer.Frame();
    peer.manager->Disconnect(200, true);
    std::fflush(stdout);
    // The objects stay to the process exit, as the player leaves its world.
    std::_Exit(status);
}
