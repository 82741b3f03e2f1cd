// Cold start of the player: from starting the process to the end of its first present,
// headless on the demo data with one display-link frame (movra-player --frames 1), against
// starting and reaping /bin/true. Each repetition is one process; the time reported is the
// time to the first present, and the counters give the whole process's wall and CPU time.
// The paired benchmark runs a minimal EGL program (surfaceless display, ES 3.0 context, an
// 1136 x 640 clear, one pixel read back) right before each player run, so that both see the
// same machine load; its counters hold both processes' first presents and wall times.
// The peer of the same first frame replays the player's frame recording (MOVRA_FRAME_RECORD,
// made once before the pairs) with the frame replay program: the same programs compiled or
// loaded, the same textures, targets and uploads (the player's own vertex and index bytes), the
// same draws sampling the same textures, the same blits and the same present.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

#ifndef MOVRA_PLAYER_PATH
#define MOVRA_PLAYER_PATH "build/bin/movra-player"
#endif
#ifndef MOVRA_MINIMAL_EGL_PATH
#define MOVRA_MINIMAL_EGL_PATH "build/bench/movra-minimal-egl"
#endif
#ifndef MOVRA_FRAME_REPLAY_PEER_PATH
#define MOVRA_FRAME_REPLAY_PEER_PATH "build/bench/movra-frame-replay-peer"
#endif
#ifndef MOVRA_DEMO_DATA_FOLDER
#define MOVRA_DEMO_DATA_FOLDER "build/data/demo/Data"
#endif

namespace
{
double MonotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The longest a child may take: a 300-frame player run takes about 20 s on a loaded machine.
constexpr double kChildSeconds = 300.0;

struct ChildRun
{
    std::string error;       // empty when the process ran and ended with status 0
    double firstPresent = -1;  // seconds from the start, -1 when not reported
    double wall = 0;         // seconds from the start to the reaped exit
    double cpu = 0;          // user + system seconds of the process
    double peakResident = 0; // bytes, the kernel's high-water mark of the process
    std::string errText;     // what the process wrote to standard error
};

// Whether the environment entry sets the variable that the override "NAME=value" sets, or that
// "NAME" (no '=': the variable is left out) names.
bool Overrides(const std::string& overriding, const char* entry)
{
    const size_t length = overriding.find('=');
    const std::string name = overriding.substr(0, length);
    return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// Starts the program with standard output discarded and standard error read back; the
// player reports its first present there when MOVRA_FIRST_PRESENT_CLOCK is set. The extra
// entries replace the inherited ones of the same name; a bare name leaves the variable out.
ChildRun RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {})
{
    ChildRun run;
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0)
    {
        run.error = std::string("pipe: ") + strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool replaced = strncmp(*entry, "MOVRA_FIRST_PRESENT_CLOCK=", 26) == 0;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || Overrides(extra, *entry);
        if (!replaced)
            environment.push_back(*entry);
    }
    environment.push_back("MOVRA_FIRST_PRESENT_CLOCK=1");
    for (const std::string& extra : extraEnvironment)
        if (extra.find('=') != std::string::npos)
            environment.push_back(extra);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const double start = MonotonicSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    if (spawned != 0)
    {
        close(errPipe[0]);
        run.error = "cannot start " + arguments[0] + ": " + strerror(spawned);
        return run;
    }
    std::string errText;
    char buffer[4096];
    // A child that hangs is killed at the deadline, and the run says so.
    const double deadline = start + kChildSeconds;
    for (;;)
    {
        const double left = deadline - MonotonicSeconds();
        pollfd readable{errPipe[0], POLLIN, 0};
        const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left * 1000.0) + 1) : 0;
        if (ready == 0)
        {
            kill(pid, SIGKILL);
            run.error = "no exit of " + arguments[0] + " within " + std::to_string(static_cast<int>(kChildSeconds)) + " s";
            break;
        }
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t got = read(errPipe[0], buffer, sizeof(buffer));
        if (got > 0)
            errText.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(errPipe[0]);
    int status = 0;
    rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    run.wall = MonotonicSeconds() - start;
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakResident = static_cast<double>(usage.ru_maxrss) * 1024.0;
    run.errText = errText;
    if (!run.error.empty())
        return run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        run.error = arguments[0] + " failed (status " + std::to_string(status) + ")";
        return run;
    }
    const std::string marker = "first present: ";
    const size_t at = errText.find(marker);
    if (at != std::string::npos)
        run.firstPresent = strtod(errText.c_str() + at + marker.size(), nullptr) - start;
    return run;
}

// The counters are sums over the iterations, reported as averages.
void PrepareCounters(benchmark::State& state)
{
    state.counters["process_wall_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    state.counters["process_cpu_ms"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
}

void ReportRun(benchmark::State& state, const ChildRun& run, double measured)
{
    state.SetIterationTime(measured);
    state.counters["process_wall_ms"].value += run.wall * 1e3;
    state.counters["process_cpu_ms"].value += run.cpu * 1e3;
}

void BM_TrueProcess(benchmark::State& state)
{
    PrepareCounters(state);
    for (auto _ : state)
    {
        const ChildRun run = RunChild({"/bin/true"});
        if (!run.error.empty())
        {
            state.SkipWithError(run.error.c_str());
            return;
        }
        ReportRun(state, run, run.wall);
    }
}
BENCHMARK(BM_TrueProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlayerFirstPresent(benchmark::State& state)
{
    PrepareCounters(state);
    for (auto _ : state)
    {
        const ChildRun run = RunChild({MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "1"});
        if (!run.error.empty())
        {
            state.SkipWithError(run.error.c_str());
            return;
        }
        if (run.firstPresent < 0)
        {
            state.SkipWithError("the player reported no first present (MOVRA_FIRST_PRESENT_CLOCK)");
            return;
        }
        ReportRun(state, run, run.firstPresent);
    }
}
BENCHMARK(BM_PlayerFirstPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Pairs of runs, one per iteration: the minimal EGL program, then the player with the extra
// environment entries that playerEnvironment gives for the iteration's index; after(index)
// tidies up after the pair and answers an error or "".
template <typename Environment, typename After>
void RunPlayerAgainstMinimalEgl(benchmark::State& state, Environment playerEnvironment, After after)
{
    for (const char* name : {"player_wall_ms", "egl_wall_ms", "player_first_present_ms", "egl_first_present_ms"})
        state.counters[name] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    int index = 0;
    for (auto _ : state)
    {
        const ChildRun egl = RunChild({MOVRA_MINIMAL_EGL_PATH});
        const ChildRun player = RunChild({MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "1"},
                                         playerEnvironment(index));
        const std::string tidied = after(index++);
        const std::string& error = !egl.error.empty() ? egl.error : !player.error.empty() ? player.error : tidied;
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
        if (player.firstPresent < 0 || egl.firstPresent < 0)
        {
            state.SkipWithError("a program reported no first present (MOVRA_FIRST_PRESENT_CLOCK)");
            return;
        }
        state.SetIterationTime(player.wall);
        state.counters["player_wall_ms"].value += player.wall * 1e3;
        state.counters["egl_wall_ms"].value += egl.wall * 1e3;
        state.counters["player_first_present_ms"].value += player.firstPresent * 1e3;
        state.counters["egl_first_present_ms"].value += egl.firstPresent * 1e3;
    }
}

void BM_PlayerAgainstMinimalEgl(benchmark::State& state)
{
    RunPlayerAgainstMinimalEgl(
        state, [](int) { return std::vector<std::string>{}; }, [](int) { return std::string(); });
}
BENCHMARK(BM_PlayerAgainstMinimalEgl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same pair on a user's first start: each player run gets a cache folder of its own, empty,
// for both its program binaries and the driver's shader cache (which follows it when
// MESA_SHADER_CACHE_DIR is not set), so every shader is compiled and every driver variant
// generated. The paired benchmark above starts with whatever the caches hold: after its first
// repetition, what a user's second start sees.
void BM_ColdCachePlayerAgainstMinimalEgl(benchmark::State& state)
{
    char pattern[] = "/tmp/movra-cold-start-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("cannot make a cache folder");
        return;
    }
    const std::string base = pattern;
    auto folder = [&base](int index) { return base + "/" + std::to_string(index); };
    RunPlayerAgainstMinimalEgl(
        state,
        [&folder](int index) {
            return std::vector<std::string>{"XDG_CACHE_HOME=" + folder(index), "MESA_SHADER_CACHE_DIR",
                                            "MESA_SHADER_CACHE_DISABLE"};
        },
        [&folder](int index) { return RunChild({"/bin/rm", "-rf", folder(index)}).error; });
    rmdir(base.c_str());
}
BENCHMARK(BM_ColdCachePlayerAgainstMinimalEgl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A folder of the benchmark's own under /tmp, removed with what it holds when it goes.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/movra-frame-replay-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_Path.empty())
            RunChild({"/bin/rm", "-rf", m_Path});
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Records the player's run with those arguments into the folder's "frames.rec" and replays it
// once with the peer's program cache in the folder's "programs", so that the pairs that follow
// find the peer's caches as warm as the player's. Answers an error or "".
std::string RecordAndWarmPeer(const ScratchFolder& folder, const std::vector<std::string>& playerArguments)
{
    if (folder.Path().empty())
        return "cannot make a scratch folder";
    if (mkdir((folder.Path() + "/programs").c_str(), 0755) != 0)
        return "cannot make the peer's program cache folder";
    const ChildRun recorded = RunChild(playerArguments, {"MOVRA_FRAME_RECORD=" + folder.Path() + "/frames.rec"});
    if (!recorded.error.empty())
        return "recording: " + recorded.error;
    const ChildRun warm = RunChild({MOVRA_FRAME_REPLAY_PEER_PATH, folder.Path() + "/frames.rec", "--program-cache",
                                    folder.Path() + "/programs"});
    if (!warm.error.empty())
        return warm.error + ": " + warm.errText.substr(0, 300);
    return "";
}

ChildRun RunPeer(const ScratchFolder& folder)
{
    ChildRun run = RunChild({MOVRA_FRAME_REPLAY_PEER_PATH, folder.Path() + "/frames.rec", "--program-cache",
                             folder.Path() + "/programs"});
    if (!run.error.empty())
        run.error += ": " + run.errText.substr(0, 300);
    return run;
}

// The player's first present against the frame replay program's first present of the same
// recording, in pairs (the peer first); the player records nothing while measured.
void BM_PlayerAgainstFrameReplay(benchmark::State& state)
{
    for (const char* name : {"player_wall_ms", "peer_wall_ms", "player_first_present_ms", "peer_first_present_ms"})
        state.counters[name] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    const std::vector<std::string> player = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                             "--frames", "1"};
    const ScratchFolder folder;
    const std::string prepared = RecordAndWarmPeer(folder, player);
    if (!prepared.empty())
    {
        state.SkipWithError(prepared.c_str());
        return;
    }
    for (auto _ : state)
    {
        const ChildRun peer = RunPeer(folder);
        const ChildRun measured = RunChild(player, {"MOVRA_FRAME_RECORD"});
        const std::string& error = !peer.error.empty() ? peer.error : measured.error;
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
        if (measured.firstPresent < 0 || peer.firstPresent < 0)
        {
            state.SkipWithError("a program reported no first present (MOVRA_FIRST_PRESENT_CLOCK)");
            return;
        }
        state.SetIterationTime(measured.firstPresent);
        state.counters["player_wall_ms"].value += measured.wall * 1e3;
        state.counters["peer_wall_ms"].value += peer.wall * 1e3;
        state.counters["player_first_present_ms"].value += measured.firstPresent * 1e3;
        state.counters["peer_first_present_ms"].value += peer.firstPresent * 1e3;
    }
}
BENCHMARK(BM_PlayerAgainstFrameReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The memory of a scripts/run.sh run (300 demo frames at a captured 30 per second): the
// kernel's peak resident size of the player against that of the frame replay program replaying
// the same run's recording (made once before) and that of the minimal EGL program (the driver
// with a context and one target), and the player's own account at its end
// (MOVRA_MEMORY_REPORT), in megabytes.
void BM_PlayerMemory300Frames(benchmark::State& state)
{
    static const char* const kFigures[] = {"peak-resident", "resident", "resident-driver-libraries",
                                           "resident-other-files", "resident-anonymous", "engine-heaps-reserved",
                                           "managed-heap", "lua", "malloc-in-use", "new-delete", "malloc-other"};
    for (const char* figure : kFigures)
        state.counters[figure] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    state.counters["egl_peak_resident"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    state.counters["peer_peak_resident"] = benchmark::Counter(0, benchmark::Counter::kAvgIterations);
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                                "--frames", "300", "--capture-framerate", "30"};
    const ScratchFolder folder;
    const std::string prepared = RecordAndWarmPeer(folder, arguments);
    if (!prepared.empty())
    {
        state.SkipWithError(prepared.c_str());
        return;
    }
    for (auto _ : state)
    {
        const ChildRun egl = RunChild({MOVRA_MINIMAL_EGL_PATH});
        const ChildRun peer = RunPeer(folder);
        const ChildRun player = RunChild(arguments, {"MOVRA_MEMORY_REPORT=1", "MOVRA_FRAME_RECORD"});
        const std::string& error = !egl.error.empty() ? egl.error : !peer.error.empty() ? peer.error : player.error;
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
        for (const char* figure : kFigures)
        {
            const std::string marker = std::string("memory: ") + figure + " ";
            const size_t at = player.errText.find(marker);
            if (at == std::string::npos)
            {
                state.SkipWithError(("the player reported no " + marker + "(MOVRA_MEMORY_REPORT)").c_str());
                return;
            }
            state.counters[figure].value += strtod(player.errText.c_str() + at + marker.size(), nullptr) / 1048576.0;
        }
        state.counters["egl_peak_resident"].value += egl.peakResident / 1048576.0;
        state.counters["peer_peak_resident"].value += peer.peakResident / 1048576.0;
        state.SetIterationTime(player.wall);
    }
}
BENCHMARK(BM_PlayerMemory300Frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}
