// movra-testserver: the test game server on 127.0.0.1, for manual runs.
//   movra-testserver [--port N] [--account NAME] [--scenario FILE] [--transform 6|7]
//                    [--fault bad-challenge|oversized|cut-key-exchange|silence|close-after:N]
//                    [--text-query A|B|C]
// The login token comes from the environment variable MOVRA_DEMO_TOKEN, never from the
// command line. Prints the port it listens on and runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/testserver/TestServer.h"

namespace
{
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int)
{
    g_Stop = 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: movra-testserver [--port N] [--account NAME] [--scenario FILE] [--transform 6|7]\n"
                         "       [--fault bad-challenge|oversized|cut-key-exchange|silence|close-after:N]\n"
                         "       [--text-query A|B|C]   (token from MOVRA_DEMO_TOKEN)\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    using namespace QNET::TestServer;
    Options options;
    if (const char* token = std::getenv("MOVRA_DEMO_TOKEN"))
        options.token = token;
    for (int k = 1; k < argc; ++k)
    {
        std::string arg = argv[k];
        auto next = [&](std::string& out) {
            if (k + 1 >= argc)
                return false;
            out = argv[++k];
            return true;
        };
        std::string value;
        if (arg == "--port" && next(value))
            options.port = std::atoi(value.c_str());
        else if (arg == "--account" && next(value))
            options.account = value;
        else if (arg == "--transform" && next(value))
            options.transform = std::atoi(value.c_str()) == 6 ? 6 : 7;
        else if (arg == "--scenario" && next(value))
        {
            std::string error;
            if (!LoadScenario(value, options.scenario, error))
            {
                std::fprintf(stderr, "movra-testserver: %s\n", error.c_str());
                return 1;
            }
        }
        else if (arg == "--fault" && next(value))
        {
            if (value == "bad-challenge")
                options.fault = Fault::BadChallenge;
            else if (value == "oversized")
                options.fault = Fault::OversizedLength;
            else if (value == "cut-key-exchange")
                options.fault = Fault::CutKeyExchange;
            else if (value == "silence")
                options.fault = Fault::Silence;
            else if (value.rfind("close-after:", 0) == 0)
            {
                options.fault = Fault::CloseAfter;
                options.closeAfter = std::atoi(value.c_str() + 12);
            }
            else
                return Usage();
        }
        else if (arg == "--text-query" && next(value))
        {
            options.textQuery = true;
            size_t a = value.find('|'), b = a == std::string::npos ? a : value.find('|', a + 1);
            options.texts[0] = value.substr(0, a);
            options.texts[1] = a == std::string::npos ? "" : value.substr(a + 1, b - a - 1);
            options.texts[2] = b == std::string::npos ? "" : value.substr(b + 1);
        }
        else
            return Usage();
    }
    Server server(options);
    std::string error;
    if (!server.Start(error))
    {
        std::fprintf(stderr, "movra-testserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("movra-testserver listening on 127.0.0.1:%d\n", server.Port());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
