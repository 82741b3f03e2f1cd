// Time, Random, PlayerPrefs and QualitySettings bodies reached through the registry.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Player/PlayerPrefs.h"
#include "platform/uikit/NSUserDefaults.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

using namespace BindingTests;
using namespace EngineBindings;

namespace
{
// Finds the text anywhere within a captured entry, so a prefix or line break around the message
// does not matter. Only entries since the last ClearConsole count.
bool ConsoleHasInTimeBindings(const std::string& part)
{
    for (const std::string& line : Console())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Runs the reference generator as a separate program and reads its numbers from a pipe. The
// script's path is relative, so the tests must start in the folder that contains "tests". On
// failure the list is empty or short, and the caller has to check its size.
std::vector<uint32_t> PythonDraws(uint32_t seed, int count)
{
    const std::string command = "python3 tests/Runtime/ScriptingBindings/Engine/fixtures/xorshift128.py " +
                                std::to_string(seed) + " " + std::to_string(count);
    std::vector<uint32_t> values;
    // popen starts a shell, so it can succeed even when python3 is missing; that case shows up as
    // no numbers, not as a null pipe.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return values;
    unsigned long value = 0;
    // Stops at the end of the output or at the first text that is not a number.
    while (std::fscanf(pipe, "%lu", &value) == 1)
        values.push_back(static_cast<uint32_t>(value));
    pclose(pipe);
    return values;
}
} // namespace

class TimeBindingsTest : public EngineBindingsTest
{
};

TEST_F(TimeBindingsTest, RandomMatchesAnIndependentImplementation)
{
    // Both ends of the 32-bit seed range and one value in between.
    for (uint32_t seed : {0u, 1700000000u, 0xFFFFFFFFu})
    {
        const std::vector<uint32_t> expected = PythonDraws(seed, 10000);
        ASSERT_EQ(expected.size(), 10000u) << "python3 could not run the reference generator";
        RandomState state = SeedRandomState(seed);
        // ASSERT stops at the first difference: every draw builds on the state left by the one
        // before, so later differences would only be noise.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(NextRandom(state), expected[i]) << "seed " << seed << " draw " << i;
    }
}

TEST_F(TimeBindingsTest, RandomRangesThroughTheRegistry)
{
    // A reference to the live generator that the bindings draw from; `before` is a copy, so it
    // keeps the old state.
    RandomState& state = GetRandomState();
    const RandomState before = state;
    EXPECT_EQ(Call<int32_t>("MovraEngine.Random::RandomRangeInt", 5, 5), 5);
    EXPECT_EQ(state.w, before.w) << "an empty range draws nothing";

    // Drawing from a copy foretells the number that the binding takes next from the live state.
    RandomState copy = state;
    const uint32_t n = NextRandom(copy);
    // The upper bound is left out: n % 3 is 0 to 2, so the result is 10 to 12. With n = 7 it is 10
    // + 1 = 11.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Random::RandomRangeInt", 10, 13), static_cast<int32_t>(10 + n % 3));
    // Copied again, because the call above moved the live state on.
    copy = state;
    const uint32_t m = NextRandom(copy);
    // With the bounds reversed the range counts down from the first one: 13 - m % 3 gives 13 to 11
    // and never 10.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Random::RandomRangeInt", 13, 10), static_cast<int32_t>(13 - m % 3));

    // All 23 low bits set give exactly the first bound.
    RandomState ones{0, 0, 0, 0};
    for (int i = 0; i < 1000; ++i)
    {
        const float value = RandomRange(ones, 2.0f, 7.0f);
        EXPECT_GE(value, 2.0f);
        EXPECT_LE(value, 7.0f);
    }
    for (int i = 0; i < 100; ++i)
    {
        const float value = Call<float>("MovraEngine.Random::Range", -1.0f, 1.0f);
        EXPECT_GE(value, -1.0f);
        // Unlike the integer range, the float range may reach its second bound, hence "less or
        // equal".
        EXPECT_LE(value, 1.0f);
    }
}

TEST_F(TimeBindingsTest, TimeBounds)
{
    struct
    {
        // The fixed step is held between 0.0001 and 10: 0 and -3 are raised to 0.0001, and 50 is
        // lowered to 10.
        float fixedIn, fixedOut;
    } const fixedRows[] = {{0.02f, 0.02f}, {0.0f, 0.0001f}, {-3.0f, 0.0001f}, {50.0f, 10.0f}};
    for (const auto& row : fixedRows)
    {
        Call<void>("MovraEngine.Time::set_fixedDeltaTime", row.fixedIn);
        EXPECT_FLOAT_EQ(Call<float>("MovraEngine.Time::get_fixedDeltaTime"), row.fixedOut) << row.fixedIn;
        // The maximum step never lies below the fixed step, so raising the fixed step to 10 must
        // pull the maximum up with it.
        EXPECT_GE(Call<float>("MovraEngine.Time::get_maximumDeltaTime"), row.fixedOut);
    }
    // The last row left the fixed step at 10. Back at 0.02, it becomes the floor for the maximum,
    // which is why 0.001 reads back as 0.02.
    Call<void>("MovraEngine.Time::set_fixedDeltaTime", 0.02f);
    Call<void>("MovraEngine.Time::set_maximumDeltaTime", 0.001f);
    EXPECT_FLOAT_EQ(Call<float>("MovraEngine.Time::get_maximumDeltaTime"), 0.02f);

    struct
    {
        float scaleIn;
        float stored;
        bool logged;
    } const scaleRows[] = {{0.5f, 0.5f, false}, {100.0f, 100.0f, false}, {101.0f, 100.0f, true}, {-1.0f, 100.0f, true}};
    // Row order matters. 100 is the highest accepted scale, and the two rows after it are refused
    // with a message and leave it in place: -1 reads back as 100, where clamping would have given
    // 0.
    for (const auto& row : scaleRows)
    {
        // Emptied for each row, so a message from an earlier row is not taken for this one's.
        ClearConsole();
        Call<void>("MovraEngine.Time::set_timeScale", row.scaleIn);
        EXPECT_FLOAT_EQ(Call<float>("MovraEngine.Time::get_timeScale"), row.stored) << row.scaleIn;
        EXPECT_EQ(ConsoleHasInTimeBindings("Time.timeScale is out of range. Needs to be between 0 and 100."), row.logged);
    }
    // The time manager is shared by all tests of the process, so the scale and, below, the capture
    // rate are put back to neutral values.
    Call<void>("MovraEngine.Time::set_timeScale", 1.0f);
    Call<void>("MovraEngine.Time::set_captureFramerate", -7);
    // The capture rate is stored as given, with no lower limit.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Time::get_captureFramerate"), -7);
    Call<void>("MovraEngine.Time::set_captureFramerate", 0);
    EXPECT_GE(Call<float>("MovraEngine.Time::get_realtimeSinceStartup"), 0.0f);
}

TEST_F(TimeBindingsTest, PlayerPrefsRoundTrip)
{
    ScriptingStringPtr key = ScriptApi::NewString("Score");
    // The key is not stored yet, so the call answers with the default passed to it; once 42 is set
    // the same default is ignored.
    EXPECT_EQ(Call<int32_t>("MovraEngine.PlayerPrefs::GetInt", key, 9), 9);
    EXPECT_TRUE(Call<bool>("MovraEngine.PlayerPrefs::TrySetInt", key, 42));
    EXPECT_TRUE(Call<bool>("MovraEngine.PlayerPrefs::HasKey", key));
    EXPECT_EQ(Call<int32_t>("MovraEngine.PlayerPrefs::GetInt", key, 9), 42);
    ScriptingStringPtr name = ScriptApi::NewString("Name");
    // The doubled "Set" belongs to the registered name and must be spelled this way for the
    // lookup. The accented text checks that characters outside ASCII survive the store.
    EXPECT_TRUE(Call<bool>("MovraEngine.PlayerPrefs::TrySetSetString", name, ScriptApi::NewString("Ünïcode")));
    EXPECT_EQ(ScriptApi::StringToUtf8(
                  Call<ScriptingStringPtr>("MovraEngine.PlayerPrefs::GetString", name, ScriptApi::NewString(""))),
              "Ünïcode");
    Call<void>("MovraEngine.PlayerPrefs::DeleteKey", key);
    EXPECT_FALSE(Call<bool>("MovraEngine.PlayerPrefs::HasKey", key));
}

TEST_F(TimeBindingsTest, QualityClamps)
{
    QualitySettings& settings = *GetQualitySettings();
    const int last = settings.GetLevelCount() - 1;
    // 100 is past the last level and is lowered to it. The level is also written to the
    // preferences, where the default of -9 would reveal a missing key.
    Call<void>("MovraEngine.QualitySettings::SetQualityLevel", 100, true);
    EXPECT_EQ(Call<int32_t>("MovraEngine.QualitySettings::GetQualityLevel"), last);
    EXPECT_EQ(PlayerPrefs::GetInt("MovraGraphicsQuality", -9), last);
    Call<void>("MovraEngine.QualitySettings::set_currentLevel", 0);
    // Already at level 0, so a further decrease stays there.
    Call<void>("MovraEngine.QualitySettings::DecreaseLevel", false);
    EXPECT_EQ(Call<int32_t>("MovraEngine.QualitySettings::get_currentLevel"), 0);

    struct
    {
        // Only 1, 2 and 4 cascades are stored. 0 is raised to 1, 3 goes down to 2 and 7 goes down
        // to 4.
        int32_t in, out;
    } const cascades[] = {{3, 2}, {0, 1}, {7, 4}, {1, 1}, {2, 2}, {4, 4}};
    for (const auto& row : cascades)
    {
        Call<void>("MovraEngine.QualitySettings::set_shadowCascades", row.in);
        EXPECT_EQ(Call<int32_t>("MovraEngine.QualitySettings::get_shadowCascades"), row.out) << row.in;
    }
    struct
    {
        // Held to 0 or 1: -1 becomes 0 and 5 becomes 1.
        int32_t in, out;
    } const projections[] = {{-1, 0}, {5, 1}, {0, 0}};
    for (const auto& row : projections)
    {
        Call<void>("MovraEngine.QualitySettings::set_shadowProjection", row.in);
        EXPECT_EQ(Call<int32_t>("MovraEngine.QualitySettings::get_shadowProjection"), row.out) << row.in;
    }
    struct
    {
        // Held between -1 and 10, so -5 becomes -1 and 20 becomes 10, while 2 is kept.
        int32_t in, out;
    } const frames[] = {{20, 10}, {-5, -1}, {2, 2}};
    for (const auto& row : frames)
    {
        Call<void>("MovraEngine.QualitySettings::set_maxQueuedFrames", row.in);
        EXPECT_EQ(Call<int32_t>("MovraEngine.QualitySettings::get_maxQueuedFrames"), row.out) << row.in;
    }
    Call<void>("MovraEngine.QualitySettings::set_shadowDistance", -4.0f);
    EXPECT_EQ(Call<float>("MovraEngine.QualitySettings::get_shadowDistance"), 0.0f);
    ScriptingArrayPtr names = Call<ScriptingArrayPtr>("MovraEngine.QualitySettings::get_names");
    EXPECT_EQ(ScriptApi::ArrayLength(names), static_cast<uint32_t>(settings.GetLevelCount()));
}

// A second process writes a preference and the quality level; this one reads them back
// from the user-defaults file.
TEST_F(TimeBindingsTest, PreferencesAndQualityReachAnotherProcess)
{
    // The child starts with a copy of the running engine. What it sets stays in its own memory, so
    // the preferences file is the only way for the values to reach this process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        Call<bool>("MovraEngine.PlayerPrefs::TrySetInt", ScriptApi::NewString("Crossing"), 77);
        Call<void>("MovraEngine.QualitySettings::SetQualityLevel", 1, false);
        // _exit ends the child here without running teardown or exit handlers; the environment's
        // TearDown would otherwise delete the home folder that the parent still needs. The exit
        // code carries the result of the save: 0 for success, 3 for failure.
        _exit(PlayerPrefs::Save() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child; only after a normal exit does the status hold an exit
    // code.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // A fresh read of the file, as the next process start would make.
    NSUserDefaults reread(PlayerPrefs::GetStore().GetPath());
    // The parent's own store may have been loaded before the child wrote, so a new one on the same
    // path takes its place.
    PlayerPrefs::SetStore(&reread);
    EXPECT_EQ(Call<int32_t>("MovraEngine.PlayerPrefs::GetInt", ScriptApi::NewString("Crossing"), -1), 77);
    EXPECT_EQ(PlayerPrefs::GetInt("MovraGraphicsQuality", -1), 1);
    // The replacement lives on this function's stack and must be taken out before it goes away.
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line.
    PlayerPrefs::SetStore(nullptr);
}
