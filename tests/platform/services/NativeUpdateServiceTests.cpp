/*
 * Checks that a text script becomes timed messages and that polling hands these out on the clock
 * of the latest request. Each usable script line gives an event and each bad one an error; the
 * events are then loaded, a request starts their clock, and polls with made-up times deliver what
 * is due.
 */
#include <gtest/gtest.h>

#include "platform/services/NativeUpdateService.h"

namespace
{
using namespace Platform::NativeUpdateService;

TEST(NativeUpdateService, ScriptLinesAndTheirClock)
{
    std::vector<std::string> errors;
    const auto events = ParseScript("# comment\n\n0.5 OnStateMessage <m><kind>4</kind></m>\r\n"
                                    "x OnStateMessage <m/>\n2 OnProgressMessage\n-1 OnStateMessage <m/>\n  3\n",
                                    &errors);
    // The kept lines are 0.5 and 2, the second with empty XML. The errors are the delay x, the
    // delay -1 and the 3 without a method.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].method, "OnStateMessage");
    EXPECT_EQ(events[0].xml, "<m><kind>4</kind></m>");
    EXPECT_EQ(events[1].xml, "");
    EXPECT_EQ(errors.size(), 3u);

    ResetForTests();
    SetScript(events);
    std::vector<std::string> sent;
    auto send = [&sent](const std::string& method, const std::string&) { sent.push_back(method); };
    EXPECT_EQ(Poll(100.0, send), 0); // nothing before a request
    Request("update", 10.0);
    EXPECT_EQ(Poll(10.4, send), 0);
    EXPECT_EQ(Poll(10.5, send), 1);
    // A later request restarts the clock for what is left, delivering nothing twice.
    Request("again", 20.0);
    // What is left has a delay of 2, counted from the new request at 20.0, so it is due at 22.0.
    EXPECT_EQ(Poll(21.9, send), 0);
    EXPECT_EQ(Poll(22.0, send), 1);
    EXPECT_EQ(Poll(99.0, send), 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"OnStateMessage", "OnProgressMessage"}));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"update", "again"}));
    ResetForTests();
}
} // namespace
