// movra-testserver: the test game server on 127.0.0.1, for manual runs.
//   movra-testserver [--port N] [--account NAME] [--scenario FILE] [--transform 6|7]
//                    [--fault MODE] [--text-query A|B|C] [--record FILE] [--tasks ID,...]
// The login token comes from the environment variable MOVRA_DEMO_TOKEN, never from the
// command line. Prints the port it listens on, then one line per connection event
// (accepted, logged in, rejected and why, closed and why), and runs until interrupted.
// --fault makes it misbehave on purpose: during the login (bad-challenge, oversized,
// cut-key-exchange, second-challenge, early-key-exchange, stall-login) or after it
// (cut-frame, length-int-max, length-uint-max, garbage, oversized-frame,
// key-exchange-after-login, flood: 100,000 small protocols, silence: no keep-alive
// echo, close-after:N scenario protocols).
// --record FILE writes the message octets of every type-34 protocol the client sends,
// one hex line each, as they arrive.
// --tasks ID,... plays the task scenario for those tasks: the player's task data after the
// login, then answers to the client's accept and hand-in notifications (TaskScenario.h).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/testserver/TaskScenario.h"
#include "tools/testserver/TestServer.h"
#include "tools/ToolCommandLine.h"

namespace
{
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int)
{
    g_Stop = 1;
}

std::string UsageText()
{
    return std::string("usage: movra-testserver [--port N] [--account NAME] [--scenario FILE] [--transform 6|7]\n"
                       "       [--fault MODE] [--text-query A|B|C] [--record FILE] [--tasks ID,...]\n"
                       "       (token from MOVRA_DEMO_TOKEN)\n"
                       "       MODE: ") +
           QNET::TestServer::FaultNames() + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-testserver", UsageText()); status >= 0)
        return status;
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
        {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535)
            {
                std::fprintf(stderr, "movra-testserver: the port is a number from 0 (any free port) to 65535\n");
                return 2;
            }
            options.port = int32_t(port);
        }
        else if (arg == "--tasks" && next(value))
        {
            std::string error;
            if (!ParseTaskList(value, options.tasks, error))
            {
                std::fprintf(stderr, "movra-testserver: --tasks: %s\n", error.c_str());
                return 2;
            }
        }
        else if (arg == "--record" && next(value))
            options.recordPath = value;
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
            std::string error;
            if (!ParseFault(value, options.fault, options.closeAfter, error))
            {
                std::fprintf(stderr, "movra-testserver: %s\n", error.c_str());
                return 2;
            }
        }
        else if (arg == "--text-query" && next(value))
        {
            options.textQuery = true;
            size_t a = value.find('|'), b = a == std::string::npos ? a : value.find('|', a + 1);
            options.texts[0] = value.substr(0, a);
            options.texts[1] = a == std::string::npos ? "" : value.substr(a + 1, b - a - 1);
            options.texts[2] = b == std::string::npos ? "" : value.substr(b + 1);
        }
        else if (arg.rfind("--", 0) == 0)
            return movra::tools::RefuseCommandLine("movra-testserver", arg + " needs a value");
        else
            return movra::tools::RefuseCommandLine("movra-testserver", "unexpected argument " + arg);
    }
    if (options.token.empty())
        std::fprintf(stderr, "movra-testserver: MOVRA_DEMO_TOKEN is not set: every login will be rejected\n");
    options.log = [](const std::string& line)
    {
        std::printf("movra-testserver: %s\n", line.c_str());
        std::fflush(stdout);
    };
    // Before anyone can know the port: a stop right after the first line still ends cleanly.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Server server(options);
    std::string error;
    if (!server.Start(error))
    {
        std::fprintf(stderr, "movra-testserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("movra-testserver listening on 127.0.0.1:%d\n", server.Port());
    std::fflush(stdout);
    while (!g_Stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
