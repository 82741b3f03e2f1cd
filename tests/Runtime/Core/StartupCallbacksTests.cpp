/*
 * Runs StartupCallbackTable with callbacks that append their names to g_Calls, so the order of
 * calls can be compared as a list. Console output is diverted into g_ConsoleLines for the length
 * of each test, which lets the capacity test read the refusal message. All but the last test use a
 * table of their own; the last registers in the process-wide one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/StartupCallbacks.h"
#include "base/Logging.h"

namespace
{
std::vector<std::string> g_Calls;
std::vector<std::string> g_ConsoleLines;

int CaptureConsoleInStartupCallbacks(int, const char* format, va_list args)
{
    // The text is expanded at once, because the argument list is valid only during this call.
    g_ConsoleLines.push_back(VFormatString(format, args));
    return 0;
}

void Init1() { g_Calls.push_back("init1"); }
void Init3() { g_Calls.push_back("init3"); }
void Init5() { g_Calls.push_back("init5"); }
void Down1() { g_Calls.push_back("down1"); }
void Down3() { g_Calls.push_back("down3"); }
void Down5() { g_Calls.push_back("down5"); }
void DownOnly() { g_Calls.push_back("downOnly"); }
void Nothing() {}

class StartupCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lists are globals and outlive the fixture, so every test starts by emptying them.
        g_Calls.clear();
        g_ConsoleLines.clear();
        SetConsoleOutputHook(CaptureConsoleInStartupCallbacks);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }
};
}

TEST_F(StartupCallbacksTest, StartUpByAscendingOrderAndShutDownInReverse)
{
    StartupCallbackTable table;
    // Registered as 5, 1, 3, so that neither registration order nor its reverse would pass.
    ASSERT_TRUE(table.Register(Init5, Down5, 5));
    ASSERT_TRUE(table.Register(Init1, Down1, 1));
    ASSERT_TRUE(table.Register(Init3, Down3, 3));
    table.RunStartup();
    table.RunShutdown();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init1", "init3", "init5", "down5", "down3", "down1"}));
}

TEST_F(StartupCallbacksTest, EntryWithoutInitialiseIsSkippedAtStartButStillShutDown)
{
    StartupCallbackTable table;
    table.Register(nullptr, DownOnly, 0);
    table.Register(Init1, nullptr, 0);
    table.RunStartup();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init1"}));
    // Cleared so that the next comparison sees the shutdown calls alone.
    g_Calls.clear();
    table.RunShutdown();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"downOnly"}));
}

TEST_F(StartupCallbacksTest, EmptyTableRunsNothing)
{
    StartupCallbackTable table;
    table.RunStartup();
    table.RunShutdown();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(StartupCallbacksTest, RegistrationPastCapacityIsRefusedWithAMessage)
{
    StartupCallbackTable table;
    for (int i = 0; i < kMaxStartupCallbacks; ++i)
        ASSERT_TRUE(table.Register(Nothing, Nothing, 0)) << i;
    EXPECT_TRUE(g_ConsoleLines.empty());

    // An order of -100 would put this entry ahead of all the others, so it would show up in
    // g_Calls if it had been stored.
    EXPECT_FALSE(table.Register(Init1, Down1, -100));
    EXPECT_EQ(table.GetCount(), kMaxStartupCallbacks);
    ASSERT_EQ(g_ConsoleLines.size(), 1u);
    EXPECT_NE(g_ConsoleLines[0].find("Too many start-up callbacks"), std::string::npos);

    // The entries that fit still run, the refused one never does.
    table.RunStartup();
    table.RunShutdown();
    EXPECT_TRUE(g_Calls.empty());
}

namespace
{
// A start-up callback takes no arguments, so it reaches the table through this pointer.
StartupCallbackTable* g_GrowingTable = nullptr;
void InitRegistersAnother()
{
    g_Calls.push_back("first");
    // Runs inside RunStartup with an order equal to its own, so the new entry must land behind the
    // running one and the loop must notice the grown table.
    g_GrowingTable->Register(Init5, nullptr, 0);
}
}

TEST_F(StartupCallbacksTest, EntryAddedDuringStartUpIsAlsoStarted)
{
    StartupCallbackTable table;
    g_GrowingTable = &table;
    table.Register(InitRegistersAnother, nullptr, 0);
    table.RunStartup();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "init5"}));
}

TEST_F(StartupCallbacksTest, RegisterReturnsTheOwnerUnchanged)
{
    // The process-wide table: registration only, the player runs it.
    static int owner;
    // Other code may have registered here already, so only the difference is checked. An entry
    // with both callbacks null still counts.
    const int before = GetStartupCallbackTable().GetCount();
    EXPECT_EQ(RegisterStartupCallbacks(&owner, nullptr, nullptr, 0), &owner);
    EXPECT_EQ(GetStartupCallbackTable().GetCount(), before + 1);
}
