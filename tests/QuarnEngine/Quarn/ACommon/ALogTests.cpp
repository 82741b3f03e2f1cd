/*
 * Checks the text that alog_Printf hands to the installed output function, the exchange of that
 * function, and the lock counting of RecursiveMutex. The collector appends each line to one static
 * vector, so a log test that reads lines first installs it through CollectLines, which empties the
 * vector and puts the previous function back at scope exit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ALog.h"
#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"

namespace
{
std::vector<std::string>& Lines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void Collect(const char* line)
{
    Lines().push_back(line);
}

void Other(const char*) {}

// Installs the collector for one test and puts back whatever was there.
struct CollectLines
{
    CollectLines() : previous(alog_SetOutputFunc(Collect)) { Lines().clear(); }
    ~CollectLines() { alog_SetOutputFunc(previous); }
    ALogOutputFunc previous;
};
}

TEST(ALogPrintf, PrefixesByLevelAndCutsLongTexts)
{
    CollectLines collect;
    const std::string longText(3000, 'x');
    struct Case
    {
        int level;
        std::string expected;
    };
    const Case cases[] = {
        {1, "<!> value 7\n"},
        {0, "<-> value 7\n"},
        {-1, "value 7\n"},
        {5, "<!> value 7\n"},
    };
    for (const Case& c : cases)
    {
        Lines().clear();
        const int length = alog_Printf(c.level, "value %d", 7);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0], c.expected) << c.level;
        // The answered length leaves out the newline: "<!> value 7" counts 11, while 12 characters
        // are delivered.
        EXPECT_EQ(length, static_cast<int>(c.expected.size()) - 1);
    }
    for (int level : {-1, 0, 1})
    {
        Lines().clear();
        alog_Printf(level, "%s", longText.c_str());
        ASSERT_EQ(Lines().size(), 1u);
        const std::string prefix = level > 0 ? "<!> " : (level == 0 ? "<-> " : "");
        // The text is cut at 2043 characters whatever the prefix. With a prefix the line is 4 +
        // 2043 + 1 = 2048, exactly the limit; at level -1 it is only 2044.
        EXPECT_EQ(Lines()[0], prefix + std::string(2043, 'x') + "\n") << level;
        EXPECT_LE(Lines()[0].size(), 2048u);
    }
}

TEST(ALogPrintf, OutputSlotIsExchangeable)
{
    ALogOutputFunc original = alog_SetOutputFunc(nullptr);
    // Nothing installed: the line goes nowhere and its length is still answered.
    EXPECT_EQ(alog_Printf(0, "abc"), 7);
    EXPECT_EQ(alog_SetOutputFunc(Collect), nullptr);
    // Each exchange answers the function it displaced, which is what lets CollectLines restore it
    // later.
    EXPECT_EQ(alog_SetOutputFunc(Other), Collect);
    EXPECT_EQ(alog_SetOutputFunc(original), Other);
}

TEST(RecursiveMutex, RelockedOnOneThreadThenFreeForOthers)
{
    RecursiveMutex mutex;
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
    std::atomic<bool> took{false};
    {
        // Still held once: another thread must wait until the second unlock.
        std::thread other([&] {
            mutex.Lock();
            took = true;
            mutex.Unlock();
        });
        // The yield only gives the other thread a chance to run. The check holds either way,
        // because one of the two locks is still held here.
        std::this_thread::yield();
        EXPECT_FALSE(took.load());
        EXPECT_EQ(mutex.Unlock(), 0);
        other.join();
    }
    EXPECT_TRUE(took.load());
}
