#pragma once
// Every wait of a benchmark has a deadline: a server that never answers or a reply that never
// comes ends the benchmark with an error naming what it waited for, instead of spinning.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

namespace benchwait
{
// Long enough for a loaded machine, short enough that a stuck run ends.
constexpr double kDefaultSeconds = 60.0;

// Calls step until done() holds; false when the deadline passed first.
template <typename Done, typename Step>
bool Until(Done&& done, Step&& step, double seconds = kDefaultSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        step();
    }
    return true;
}

// The benchmark's error for a wait that passed its deadline.
inline void Fail(benchmark::State& state, const std::string& waitedFor, double seconds = kDefaultSeconds)
{
    const std::string message = "no " + waitedFor + " within " + std::to_string(static_cast<int>(seconds)) + " s";
    state.SkipWithError(message.c_str());
}
} // namespace benchwait
