// The session a level run keeps beside it (--server with --level): its settings are checked
// before the run, each fault with one clear reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/net/NetStandIn.h"

namespace
{
// Sets or unsets one environment variable for a scope and puts the former state back in the
// destructor.
struct LevelSessionVariable
{
    LevelSessionVariable(const char* name, const char* value) : name(name)
    {
        // The old value is copied before setenv can invalidate the pointer; hadPrevious tells a
        // variable that was set but empty from one that was not set.
        if (const char* old = std::getenv(name))
            previous = old, hadPrevious = true;
        // Null removes the variable, while "" sets it empty; the cases use both for the token and
        // expect the same error.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~LevelSessionVariable()
    {
        if (hadPrevious)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive this object.
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};
} // namespace

TEST(LevelSession, SettingsAreCheckedBeforeTheRun)
{
    const struct
    {
        const char* server;
        const char* token;
        const char* timeout;
        const char* protocols;
        const char* error; // empty: accepted
    } cases[] = {
        {"127.0.0.1:4000", "t", nullptr, nullptr, ""},
        {"[::1]:4000", "t", "2.5", "60,61", ""},
        {"127.0.0.1", "t", nullptr, nullptr, "HOST:PORT"},
        {"127.0.0.1:0", "t", nullptr, nullptr, "the port must be"},
        {"127.0.0.1:4000", nullptr, nullptr, nullptr, "MOVRA_DEMO_TOKEN"},
        {"127.0.0.1:4000", "", nullptr, nullptr, "MOVRA_DEMO_TOKEN"},
        {"127.0.0.1:4000", "t", "0", nullptr, "MOVRA_LOGIN_TIMEOUT"},
        {"127.0.0.1:4000", "t", nullptr, "60,x", "MOVRA_DEMO_PROTOCOLS"},
    };
    for (const auto& c : cases)
    {
        // The three guards live for one iteration, so no case sees the settings of the one before.
        LevelSessionVariable token(Game::kDemoTokenVariable, c.token);
        LevelSessionVariable timeout(Game::kLoginTimeoutVariable, c.timeout);
        LevelSessionVariable protocols(Game::kDemoProtocolsVariable, c.protocols);
        std::string error;
        const bool accepted = Game::CheckLevelSession(c.server, error);
        EXPECT_EQ(accepted, c.error[0] == 0) << c.server << ": " << error;
        if (!accepted)
        {
            // The expected text is only a fragment of the message, enough to show which setting
            // was blamed.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.server << ": " << error;
        }
    }
}
