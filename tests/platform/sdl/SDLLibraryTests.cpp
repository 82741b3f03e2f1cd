// The SDL loader: the table of the real library, and one clear reason when the library or
// one of its functions is missing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/SDLLibrary.h"

namespace
{
// Each test starts from a loader that has not tried yet, and leaves it so.
class SDLLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { sdl::ResetForTests(nullptr); }
    void TearDown() override { sdl::ResetForTests(nullptr); }
};
}

TEST_F(SDLLibraryTest, TheRealLibraryGivesEveryFunctionOnceForAllThreads)
{
    EXPECT_EQ(sdl::IfLoaded(), nullptr);
    std::vector<const sdl::Functions*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = sdl::Load(); });
    for (std::thread& thread : threads)
        thread.join();
    std::string error;
    const sdl::Functions* table = sdl::Load(&error);
    ASSERT_NE(table, nullptr) << error;
    for (const sdl::Functions* other : seen)
        EXPECT_EQ(other, table);
    EXPECT_EQ(sdl::IfLoaded(), table);
#define MOVRA_SDL_CHECK(function) EXPECT_NE(table->function, nullptr) << "SDL_" #function;
    MOVRA_SDL_FUNCTIONS(MOVRA_SDL_CHECK)
#undef MOVRA_SDL_CHECK
    // The functions are the library's: no subsystem needs to run for a key's name.
    EXPECT_STREQ(table->GetKeyName(SDLK_RETURN), "Return");
}

TEST_F(SDLLibraryTest, AMissingLibraryOrFunctionIsOneReasonAndNoTable)
{
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"libmovra-no-such-sdl.so.0", "cannot open shared object file"},
        // A library that loads but has none of SDL's functions: the first one missing is named.
        {"libm.so.6", "undefined symbol: SDL_GetError"},
    };
    for (const auto& c : cases)
    {
        sdl::ResetForTests(c.name);
        std::string error;
        EXPECT_EQ(sdl::Load(&error), nullptr) << c.name;
        EXPECT_EQ(error.rfind(std::string("cannot load ") + c.name + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(sdl::IfLoaded(), nullptr) << c.name;
        // The outcome stays until the loader is reset; the reason is given again.
        std::string again;
        EXPECT_EQ(sdl::Load(&again), nullptr);
        EXPECT_EQ(again, error);
    }
    sdl::ResetForTests(nullptr);
    EXPECT_NE(sdl::Load(), nullptr);
}
