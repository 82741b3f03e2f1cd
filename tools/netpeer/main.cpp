// movra-netpeer: a headless peer of the legacy multiplayer network. It serves (--server PORT)
// or joins (--connect HOST:PORT), owns one networked cube whose transform a scenario file
// drives, and prints every engine message the network manager broadcasts as "net: ...".
//
// Scenario lines (one command each; '#' starts a comment):
//   wait-players N [S]     serve until N players are connected (at most S seconds, default 30)
//   wait-connected [S]     join until connected to the server (at most S seconds, default 30)
//   move X Y Z             place the cube
//   orbit X Y Z R STEPS    move the cube around (X, Y, Z) on a circle of radius R in the XZ
//                          plane, one step of the full turn per frame
//   frames N               run N frames of about 16 ms
//   print                  print the cube's position as "net: position X Y Z"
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

#include "Runtime/Core/Logging.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"

namespace
{
void PrintNetworkMessage(const char* message, bool hasArgument, int argument)
{
    if (hasArgument)
        std::printf("net: %s %d\n", message, argument);
    else
        std::printf("net: %s\n", message);
    std::fflush(stdout);
}

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "movra-netpeer: %s\nusage: movra-netpeer (--server PORT | --connect HOST:PORT) [--scenario FILE]\n",
                 why);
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

struct Peer
{
    NetworkManager* manager = nullptr;
    Transform* cube = nullptr;

    void Frame()
    {
        manager->UpdateNetworking();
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
    std::string host;
    uint16_t port = 0;
    bool serve = false;
    std::string scenarioPath;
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
            const char* colon = std::strrchr(value, ':');
            if (!colon || colon == value || !ParsePort(colon + 1, port) || port == 0)
                return Usage("--connect needs HOST:PORT");
            host.assign(value, colon);
        }
        else if (option == "--scenario")
            scenarioPath = value;
        else
            return Usage(("unknown option " + option).c_str());
    }
    if (port == 0)
        return Usage("give --server or --connect");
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

    int result = serve ? peer.manager->InitializeServer(port, 8, "") : peer.manager->Connect(host, port, "");
    if (result != 0)
    {
        std::fprintf(stderr, "movra-netpeer: cannot %s port %u\n", serve ? "serve on" : "connect to",
                     static_cast<unsigned>(port));
        return 1;
    }
    int status = scenarioPath.empty() ? 0 : RunScenario(peer, scenario);
    // Let the last states leave before the goodbye.
    for (int i = 0; i < 5; ++i)
        peer.Frame();
    peer.manager->Disconnect(200, true);
    std::fflush(stdout);
    // The objects stay to the process exit, as the player leaves its world.
    std::_Exit(status);
}
